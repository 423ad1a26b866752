#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// Writes log lines to a descriptor from a thread of its own, gathered for a
// moment and written together, so that a request never waits for the
// terminal: a write and the stream's lock per line cost about as much as
// answering. A reader that stops reading (a paused terminal) holds no
// request either: past maxPending bytes, lines are counted instead of kept,
// and their number is written once the reader takes bytes again.
class LogWriter {
public:
    static constexpr size_t kMaxPending = 4u * 1024 * 1024;
    static constexpr std::chrono::milliseconds kGather{10};

    explicit LogWriter(int fd, size_t maxPending = kMaxPending);
    // Writes what is pending.
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Any thread; a newline is added.
    void line(std::string_view text);
    // Returns once every line given so far was written (or dropped).
    void flush();

private:
    void run();
    void writeAll(const std::string& bytes);

    const int m_fd;
    const size_t m_maxPending;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    std::string m_pending;
    size_t m_dropped = 0;
    unsigned long long m_given = 0, m_done = 0;  // lines, for flush()
    bool m_stopping = false;
    std::thread m_thread;
};
