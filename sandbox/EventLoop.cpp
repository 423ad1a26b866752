#include "sandbox/EventLoop.h"

#include <thread>

void EventLoop::run() {
    using Clock = std::chrono::steady_clock;
    auto awakeUntil = Clock::now() + kAwakeWait;
    while (!m_context.stopped()) {
        // What is ready, without sleeping for more.
        if (m_context.poll() > 0) {
            awakeUntil = Clock::now() + kAwakeWait;
        } else if (Clock::now() >= awakeUntil) {
            m_context.run_one();
            awakeUntil = Clock::now() + kAwakeWait;
        } else {
            // A thread with work on this core goes first.
            std::this_thread::yield();
        }
    }
}
