/*
 * Serves reads from a buffer that starts with the bytes gathered before, and refills it from the
 * socket once it is used up. Reading and writing both try the socket first and call wait() only
 * when it would block, so a stop or a timeout surfaces as -1 from the call in progress. Bytes
 * received past what the reader took stay in the buffer; takeUnread() has to fetch them before the
 * stream goes away, or they are lost.
 */
#include "sandbox/ConnectionStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr size_t kReadChunk = 16 * 1024;

void addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    // Another address family gives an empty ip and leaves port as it was.
    ip = text;
}

}  // namespace

ConnectionStream::ConnectionStream(int fd, std::string gathered, int stopFd, int timeoutMs)
    : m_fd(fd), m_stopFd(stopFd), m_timeoutMs(timeoutMs), m_buffer(std::move(gathered)) {}

// An error or hang-up on the socket counts as ready too: the recv() or send() that follows then
// reports it. The stop descriptor is looked at first, so a stop wins even when the socket is
// ready.
bool ConnectionStream::wait(short events) const {
    pollfd fds[2] = {{m_fd, events, 0}, {m_stopFd, POLLIN, 0}};
    while (true) {
        const int n = poll(fds, 2, m_timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || fds[1].revents) return false;
        return fds[0].revents != 0;
    }
}

bool ConnectionStream::is_readable() const { return m_next < m_buffer.size() || wait(POLLIN); }

bool ConnectionStream::is_writable() const { return wait(POLLOUT); }

ssize_t ConnectionStream::read(char* ptr, size_t size) {
    if (m_next == m_buffer.size()) {
        m_next = 0;
        while (true) {
            m_buffer.resize(kReadChunk);
            const ssize_t n = recv(m_fd, m_buffer.data(), m_buffer.size(), 0);
            if (n > 0) {
                m_buffer.resize(static_cast<size_t>(n));
                break;
            }
            // Emptied before each way out, so m_next equals the size again: a later read tries the
            // socket anew and takeUnread() finds nothing.
            m_buffer.clear();
            if (n == 0) return 0;
            if (errno == EINTR) continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !wait(POLLIN)) return -1;
        }
    }
    // One call gives no more than the buffer holds: asked for 100 with 30 left, it returns 30, and
    // the next call refills.
    const size_t n = std::min(size, m_buffer.size() - m_next);
    std::memcpy(ptr, m_buffer.data() + m_next, n);
    m_next += n;
    m_consumed += n;
    return static_cast<ssize_t>(n);
}

// All of it or nothing, as a blocking socket would: the library takes a
// short write of its head lines for a finished one.
ssize_t ConnectionStream::write(const char* ptr, size_t size) {
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = send(m_fd, ptr + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if ((n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) || !wait(POLLOUT)) return -1;
    }
    return static_cast<ssize_t>(size);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}

std::string ConnectionStream::takeUnread() {
    std::string rest = m_buffer.substr(m_next);
    m_buffer.clear();
    m_next = 0;
    return rest;
}
