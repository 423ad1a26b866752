#pragma once

#include <boost/asio/io_context.hpp>
#include <chrono>

// One event loop: an io_context run on one thread. Once it has run
// something, the loop stays awake for a short while, looking for more,
// before it sleeps in the kernel: under a steady stream of requests the next
// comes within microseconds, and waking a sleeping thread for it costs more
// than the wait (tens of microseconds here, and more for the client waiting
// on the answer). Idle, it sleeps as before.
class EventLoop {
public:
    static constexpr std::chrono::microseconds kAwakeWait{50};

    boost::asio::io_context& context() { return m_context; }
    // Until the context is stopped.
    void run();

private:
    boost::asio::io_context m_context{1};
};
