#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>

#include "sandbox/LogWriter.h"

namespace {

struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) read = fds[0], write = fds[1];
    }
    ~Pipe() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
    }
    // Reads everything until the writing end closes, on a thread of its own.
    void startReading() {
        reader = std::async(std::launch::async, [fd = read] {
            std::string all;
            char buffer[65536];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                all.append(buffer, size_t(n));
            return all;
        });
    }
    std::string drain() {
        ::close(write);
        write = -1;
        return reader.get();
    }
    std::future<std::string> reader;
};

std::string numbered(int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i) out += "GET /line/" + std::to_string(i) + " 200\n";
    return out;
}

TEST(LogWriter, EveryLineInOrderFromManyThreads) {
    Pipe pipe;
    ASSERT_GE(pipe.write, 0);
    pipe.startReading();
    {
        LogWriter log(pipe.write);
        auto half = std::async(std::launch::async, [&] {
            for (int i = 0; i < 5000; ++i) log.line("B " + std::to_string(i));
        });
        for (int i = 0; i < 5000; ++i) log.line("A " + std::to_string(i));
        half.get();
    }  // the destructor writes what is pending
    const std::string all = pipe.drain();
    // Each thread's lines come whole and in its own order.
    size_t nextA = 0, nextB = 0, at = 0;
    while (at < all.size()) {
        const size_t end = all.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "a line without its end";
        const std::string line = all.substr(at, end - at);
        at = end + 1;
        size_t& next = line[0] == 'A' ? nextA : nextB;
        ASSERT_EQ(line.substr(2), std::to_string(next)) << line;
        ++next;
    }
    EXPECT_EQ(nextA, 5000u);
    EXPECT_EQ(nextB, 5000u);
}

// Lines handed over by turns from two threads (a connection's request on a
// worker, its next on an event loop) come out in the order given.
TEST(LogWriter, LinesFromThreadsTakingTurnsKeepTheirTurns) {
    Pipe pipe;
    ASSERT_GE(pipe.write, 0);
    pipe.startReading();
    std::string expected;
    {
        LogWriter log(pipe.write);
        std::mutex mutex;
        std::condition_variable turned;
        int turn = 0;  // even: A's, odd: B's
        const auto take = [&](int parity, char name) {
            for (int i = 0; i < 300; ++i) {
                std::unique_lock lock(mutex);
                turned.wait(lock, [&] { return turn % 2 == parity; });
                log.line(std::string(1, name) + " " + std::to_string(i));
                ++turn;
                turned.notify_all();
            }
        };
        auto a = std::async(std::launch::async, take, 0, 'A');
        auto b = std::async(std::launch::async, take, 1, 'B');
        a.get();
        b.get();
    }
    for (int i = 0; i < 300; ++i)
        expected += "A " + std::to_string(i) + "\nB " + std::to_string(i) + "\n";
    EXPECT_EQ(pipe.drain(), expected);
}

// A reader that stops reading holds up no caller: lines past the bound are
// counted, and their number is written once the reader reads again.
TEST(LogWriter, AStalledReaderNeverBlocksTheCaller) {
    Pipe pipe;
    ASSERT_GE(pipe.write, 0);
    ::fcntl(pipe.write, F_SETPIPE_SZ, 4096);
    const size_t bound = 2048;
    LogWriter log(pipe.write, bound);
    auto giving = std::async(std::launch::async, [&] {
        for (int i = 0; i < 20000; ++i) log.line("GET /line/" + std::to_string(i) + " 200");
    });
    ASSERT_EQ(giving.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "line() waited for a reader that does not read";
    auto flushing = std::async(std::launch::async, [&] { log.flush(); });
    std::string all;
    char buffer[4096];
    while (flushing.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        pollfd readable{pipe.read, POLLIN, 0};
        if (::poll(&readable, 1, 10) != 1) continue;
        const ssize_t n = ::read(pipe.read, buffer, sizeof buffer);
        if (n > 0) all.append(buffer, size_t(n));
    }
    // What the last round wrote may still wait in the pipe.
    for (pollfd readable{pipe.read, POLLIN, 0}; ::poll(&readable, 1, 0) == 1;) {
        const ssize_t n = ::read(pipe.read, buffer, sizeof buffer);
        if (n <= 0) break;
        all.append(buffer, size_t(n));
    }
    // Every line is either written whole, in order, or counted in a notice
    // that follows the gap it leaves.
    const std::string prefix = "quillo-sandbox: ";
    const std::string notice = " log lines not shown: the output was not being read";
    size_t kept = 0, dropped = 0, notices = 0, gapAt = 0;
    long last = -1;
    bool gapOpen = false;
    for (size_t at = 0; at < all.size();) {
        const size_t end = all.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "a line without its end";
        const std::string line = all.substr(at, end - at);
        at = end + 1;
        if (line.rfind(prefix, 0) == 0) {
            ASSERT_EQ(line.substr(line.find(' ', prefix.size())), notice) << line;
            dropped += std::stoul(line.substr(prefix.size()));
            ++notices;
            gapOpen = false;
            continue;
        }
        ASSERT_EQ(line.rfind("GET /line/", 0), 0u) << line;
        const long n = std::stol(line.substr(10));
        if (n != last + 1) {
            ASSERT_FALSE(gapOpen) << "a second gap before the notice of the first, at " << gapAt;
            gapOpen = true;
            gapAt = size_t(n);
        }
        ASSERT_GT(n, last);
        last = n;
        ++kept;
    }
    EXPECT_GE(notices, 1u);
    EXPECT_GT(kept, 0u);
    EXPECT_EQ(all.substr(0, all.find('\n') + 1), numbered(0, 1));
    EXPECT_EQ(kept + dropped, 20000u);
}

}  // namespace
