#pragma once

#include <boost/asio/io_context.hpp>
#include <chrono>

// One event loop: an io_context run on one thread. Once it has run
// something, the loop stays awake for a short while, looking for more,
// before it sleeps in the kernel: under a steady stream of requests the next
// comes within microseconds, and being woken for it costs the loop and its
// client more than the wait (a third more requests answered at 16 kept-alive
// connections). Idle, it sleeps.
class EventLoop {
public:
    static constexpr std::chrono::microseconds kAwakeWait{50};

    boost::asio::io_context& context() { return m_context; }
    // Until the context is stopped.
    void run();

private:
    boost::asio::io_context m_context{1};
};
