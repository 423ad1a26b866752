#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "sandbox/HeadScanner.h"

// A connection between requests: its socket and what has come of the next one.
struct WaitingConnection {
    using Clock = std::chrono::steady_clock;

    WaitingConnection(int fd, HeadScanner::Limits limits) : fd(fd), scanner(limits) {}

    int fd;
    std::string received;
    HeadScanner scanner;
    Clock::time_point deadline;
    bool armed = false;     // known to the gate's epoll set
    bool draining = false;  // refused: read and dropped until the client is done
};

// Gathers the heads of requests (and small bodies) on one thread, for any
// number of connections at once, and hands on only complete ones: a client
// that is slow to send holds no worker. Each request must be in within
// headTimeout of the moment its connection began waiting for it; a client
// that sent nothing by then is closed, one that sent part of a head is
// answered 408.
class HeadGate {
public:
    using ConnectionPtr = std::shared_ptr<WaitingConnection>;
    using ReadyHandler = std::function<void(ConnectionPtr)>;
    // Returns the complete HTTP answer for a refusal with this status.
    using RefusalReply = std::function<std::string(int status, const std::string& received)>;

    HeadGate(std::chrono::milliseconds headTimeout, size_t maxWaiting, ReadyHandler ready,
             RefusalReply refusal);
    ~HeadGate();
    HeadGate(const HeadGate&) = delete;
    HeadGate& operator=(const HeadGate&) = delete;

    // Takes a connection waiting for its next request; what it received
    // already is looked at first. Any thread.
    void admit(ConnectionPtr connection);
    // Closes every waiting connection and ends the gate's thread.
    void stop();

    // Readable once stop() was called; for anyone waiting on a socket.
    int stopFd() const { return m_stopFd; }
    size_t waiting() const;

private:
    void run();
    void onReadable(int fd);
    void sweep(WaitingConnection::Clock::time_point now);
    // Called with m_mutex held.
    bool judge(ConnectionPtr& connection, bool ended);
    void refuse(WaitingConnection& connection, int status);
    void arm(WaitingConnection& connection);
    void dropLocked(int fd);
    void evictOldestLocked();

    const std::chrono::milliseconds m_headTimeout;
    const size_t m_maxWaiting;
    const ReadyHandler m_ready;
    const RefusalReply m_refusal;
    int m_epoll = -1;
    int m_stopFd = -1;
    mutable std::mutex m_mutex;
    std::unordered_map<int, ConnectionPtr> m_waiting;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};
