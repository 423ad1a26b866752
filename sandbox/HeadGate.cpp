/*
 * Runs an epoll loop on one thread that fills each waiting connection's buffer and lets its
 * scanner decide. A connection enters through admit(), sits in m_waiting while its request is
 * incomplete, and leaves through the ready handler or by being closed. m_mutex guards the table
 * and the connections in it, and is released before the ready handler runs. Each socket is armed
 * for one event at a time, so a connection that stays must be armed again.
 */
#include "sandbox/HeadGate.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

constexpr size_t kReadChunk = 16 * 1024;
// A refused client may still be sending; its bytes are read and dropped for
// this long, so that closing does not reset the connection before the
// answer is read.
constexpr auto kDrainTime = std::chrono::seconds(2);
constexpr auto kSweepInterval = std::chrono::milliseconds(100);

}  // namespace

HeadGate::HeadGate(std::chrono::milliseconds headTimeout, size_t maxWaiting, ReadyHandler ready,
                   RefusalReply refusal)
    : m_headTimeout(headTimeout),
      m_maxWaiting(maxWaiting),
      m_ready(std::move(ready)),
      m_refusal(std::move(refusal)) {
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = m_stopFd;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_stopFd, &event);
    // Started last, because run() uses both descriptors at once.
    m_thread = std::thread([this] { run(); });
}

HeadGate::~HeadGate() {
    stop();
    close(m_epoll);
    close(m_stopFd);
}

// Must not run on the gate's own thread, which it joins. The first call does the work; a later one
// returns at once.
void HeadGate::stop() {
    if (m_stopping.exchange(true)) return;
    const uint64_t one = 1;
    // Nothing here reads the count back, so m_stopFd stays readable for everyone polling it, not
    // just for the gate's loop.
    [[maybe_unused]] const ssize_t written = ::write(m_stopFd, &one, sizeof one);
    m_thread.join();
    // Taken only after the join: the thread may need this mutex to finish its current event.
    std::lock_guard lock(m_mutex);
    for (auto& [fd, connection] : m_waiting) close(fd);
    m_waiting.clear();
}

size_t HeadGate::waiting() const {
    std::lock_guard lock(m_mutex);
    return m_waiting.size();
}

// Adding fails for a descriptor already in the set, so armed picks between ADD and MOD; it stays
// true while a worker has the connection. Arming also reports bytes that arrived in the meantime.
void HeadGate::arm(WaitingConnection& connection) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    event.data.fd = connection.fd;
    epoll_ctl(m_epoll, connection.armed ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, connection.fd, &event);
    connection.armed = true;
}

void HeadGate::dropLocked(int fd) {
    m_waiting.erase(fd);
    close(fd);
}

// The connection with the earliest deadline is closed without an answer, to make room for the
// newcomer.
void HeadGate::evictOldestLocked() {
    auto oldest = m_waiting.begin();
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
        if (it->second->deadline < oldest->second->deadline) oldest = it;
    }
    if (oldest != m_waiting.end()) dropLocked(oldest->first);
}

void HeadGate::admit(ConnectionPtr connection) {
    if (m_stopping) {
        close(connection->fd);
        return;
    }
    // Set before judge(), because a refusal there replaces it with the drain deadline.
    connection->deadline = WaitingConnection::Clock::now() + m_headTimeout;
    std::unique_lock lock(m_mutex);
    if (m_stopping) {  // again, now that stop() cannot be clearing the table
        close(connection->fd);
        return;
    }
    // A client may have sent its next request along with the last one.
    if (!connection->received.empty() && !judge(connection, false)) return;
    if (connection->scanner.scan(connection->received) == HeadScanner::Verdict::Ready) {
        // Unlocked, so that the handler may itself call admit(), which takes this mutex.
        lock.unlock();
        m_ready(std::move(connection));
        return;
    }
    if (m_waiting.size() >= m_maxWaiting) evictOldestLocked();
    WaitingConnection& waiting = *connection;
    m_waiting[waiting.fd] = std::move(connection);
    arm(waiting);
}

void HeadGate::refuse(WaitingConnection& connection, int status) {
    const std::string reply = m_refusal(status, connection.received);
    // Best effort: the answer is small, and the socket's buffer takes it whole.
    [[maybe_unused]] const ssize_t sent =
        send(connection.fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // Tells the client the answer is complete, while the read side stays open for draining.
    shutdown(connection.fd, SHUT_WR);
    connection.draining = true;
    connection.received.clear();
    connection.deadline = WaitingConnection::Clock::now() + kDrainTime;
}

// Whether the connection stays with the gate (false: it was closed).
bool HeadGate::judge(ConnectionPtr& connection, bool ended) {
    switch (connection->scanner.scan(connection->received)) {
        case HeadScanner::Verdict::Ready:
            return true;  // a client may end its side once its request is sent
        case HeadScanner::Verdict::NeedMore:
            if (ended) {
                close(connection->fd);
                return false;
            }
            return true;
        case HeadScanner::Verdict::HeadTooLarge:
            refuse(*connection, 431);
            break;
        case HeadScanner::Verdict::BadFraming:
            refuse(*connection, 400);
            break;
        case HeadScanner::Verdict::BodyTooLarge:
            refuse(*connection, 413);
            break;
    }
    if (ended) {
        close(connection->fd);
        return false;
    }
    return true;
}

void HeadGate::onReadable(int fd) {
    std::unique_lock lock(m_mutex);
    const auto it = m_waiting.find(fd);
    if (it == m_waiting.end()) return;
    ConnectionPtr connection = it->second;
    WaitingConnection& c = *connection;
    bool ended = false;
    char chunk[kReadChunk];
    // Enough for the largest head and gathered body; the scanner judges the rest.
    const HeadScanner::Limits& limits = c.scanner.limits();
    // At this size the scanner can no longer say NeedMore: without a head end the buffer exceeds
    // maxHeadBytes, and with one the gathered body is in. With limits of 8 and 4, reading goes on
    // below 13 bytes.
    const size_t enough = limits.maxHeadBytes + limits.gatheredBodyBytes + 1;
    // A refused client still sending is read in turns with the others.
    size_t drainBudget = 16 * kReadChunk;
    while (c.draining ? drainBudget > 0 : c.received.size() < enough) {
        const ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            if (c.draining) {
                drainBudget -= std::min(drainBudget, static_cast<size_t>(n));
            } else {
                c.received.append(chunk, static_cast<size_t>(n));
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    // Not judged again: after a 408 the scanner remembers no refusal, and the buffer its offsets
    // refer to has been cleared.
    if (c.draining) {
        if (ended) {
            dropLocked(fd);
        } else {
            arm(c);
        }
        return;
    }
    if (!judge(connection, ended)) {
        // judge() has closed the socket already; dropLocked() would close the number twice, by
        // then perhaps another connection's.
        m_waiting.erase(fd);
        return;
    }
    if (!c.draining && c.scanner.scan(c.received) == HeadScanner::Verdict::Ready) {
        m_waiting.erase(fd);
        lock.unlock();
        m_ready(std::move(connection));
        return;
    }
    arm(c);
}

void HeadGate::sweep(WaitingConnection::Clock::time_point now) {
    std::lock_guard lock(m_mutex);
    // Collected first, since dropping a connection erases it from the table being walked.
    std::vector<int> expired;
    for (auto& [fd, connection] : m_waiting) {
        if (connection->deadline <= now) expired.push_back(fd);
    }
    for (const int fd : expired) {
        WaitingConnection& c = *m_waiting[fd];
        if (c.draining || c.received.empty()) {
            dropLocked(fd);
        } else {
            refuse(c, 408);
            arm(c);
        }
    }
}

void HeadGate::run() {
    epoll_event events[256];
    auto nextSweep = WaitingConnection::Clock::now() + kSweepInterval;
    while (!m_stopping) {
        // The 100 ms limit lets sweep() run when no socket has anything to report.
        const int n = epoll_wait(m_epoll, events, 256, 100);
        for (int i = 0; i < n; ++i) {
            if (events[i].data.fd == m_stopFd) return;
            onReadable(events[i].data.fd);
        }
        const auto now = WaitingConnection::Clock::now();
        if (now >= nextSweep) {
            sweep(now);
            nextSweep = now + kSweepInterval;
        }
    }
}
