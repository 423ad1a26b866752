/*
 * Passes log lines from callers to one writer thread: callers append to a shared buffer under a
 * mutex, and the thread swaps that buffer out and writes it with the lock released. Counts of
 * lines given and done let flush() tell when its lines have been dealt with.
 */
#include "sandbox/LogWriter.h"

#include <unistd.h>

#include <cerrno>

// m_thread is the last member declared, so the mutex, the conditions and the buffer exist before
// run() uses them.
LogWriter::LogWriter(int fd, size_t maxPending)
    : m_fd(fd), m_maxPending(maxPending), m_thread([this] { run(); }) {}

LogWriter::~LogWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void LogWriter::line(std::string_view text) {
    bool wasEmpty = false;
    {
        std::lock_guard lock(m_mutex);
        ++m_given;
        if (m_pending.size() + text.size() + 1 > m_maxPending) {
            ++m_dropped;
            return;
        }
        wasEmpty = m_pending.empty() && m_dropped == 0;
        m_pending.append(text).push_back('\n');
    }
    // Only the first line of a gathering wakes the writer.
    if (wasEmpty) m_wake.notify_one();
}

void LogWriter::flush() {
    std::unique_lock lock(m_mutex);
    const unsigned long long target = m_given;
    m_wake.notify_one();
    m_written.wait(lock, [&] { return m_done >= target; });
}

void LogWriter::run() {
    std::string out;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || !m_pending.empty() || m_dropped; });
        // Lines that come meanwhile go out with these.
        if (!m_stopping) m_wake.wait_for(lock, kGather, [&] { return m_stopping; });
        out.clear();
        out.swap(m_pending);
        const size_t dropped = m_dropped;
        m_dropped = 0;
        // Read under the same lock as the swap, so it covers just the lines in out and the dropped
        // ones; lines given during the write wait for the next round.
        const unsigned long long given = m_given;
        const bool stopping = m_stopping;
        lock.unlock();
        if (dropped)
            out += "quillo-sandbox: " + std::to_string(dropped) +
                   " log lines not shown: the output was not being read\n";
        writeAll(out);
        // Keep the buffer's room for the next round, within bounds.
        if (out.capacity() > m_maxPending) out = std::string();
        lock.lock();
        m_done = given;
        m_written.notify_all();
        // Tests the flag as it was before the write, and goes round again if lines came in
        // meanwhile.
        if (stopping && m_pending.empty() && !m_dropped) return;
    }
}

void LogWriter::writeAll(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a closed reader: nothing more to do
        sent += static_cast<size_t>(n);
    }
}
