#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

// Takes one request on 127.0.0.1 (a free port) and reads its body in two
// steps: the first pauseAfter bytes, then it calls the pause action (which
// may change a file the client is still sending) and reads on until the
// declared length arrived or the client gave up. Answers 200 only to a
// body that arrived whole. Lets a test act in the middle of a transfer.
class PausingReceiver {
public:
    PausingReceiver(std::uint64_t pauseAfter, std::function<void()> pause);
    ~PausingReceiver();
    PausingReceiver(const PausingReceiver&) = delete;
    PausingReceiver& operator=(const PausingReceiver&) = delete;

    std::string url() const;
    // Waits until the request has ended on the server's side; call it after
    // the client returned or threw, before reading the lengths.
    void finish();
    std::uint64_t declaredLength() const { return m_declared; }
    std::uint64_t receivedLength() const { return m_received; }

private:
    void serve();

    int m_listenFd = -1;
    int m_port = 0;
    std::uint64_t m_pauseAfter;
    std::function<void()> m_pause;
    std::uint64_t m_declared = 0;
    std::uint64_t m_received = 0;
    std::thread m_thread;
};
