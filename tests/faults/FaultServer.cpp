/*
 * Runs a small HTTP server on threads of its own. The accept thread starts one worker per
 * connection; the worker reads one request, records it, runs the script to answer and closes the
 * socket. Request details pass to the test's thread through mutex-guarded strings and atomics. A
 * pipe shared by the threads ends their waits when the server is destroyed.
 */
#include "FaultServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace {

// Bytes kept from each end of a request body.
constexpr size_t kKept = 4096;

int listenLoopback(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        throw std::runtime_error("bind/listen");
    }
    // The port was left at zero for bind, so the kernel chose a free one; only getsockname tells
    // which.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
}

// Waits until fd is readable, the stop pipe fires or ms pass (-1: no limit).
// True only when fd is readable.
bool waitReadable(int fd, int wakeFd, int ms = -1) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        const int n = ::poll(fds, 2, ms);
        if (n < 0 && errno == EINTR) continue;
        // The stop pipe wins even when fd is readable too, so a busy client can't delay the end.
        if (n <= 0 || (fds[1].revents & POLLIN)) return false;
        // A hang-up or error counts as readable as well; the caller's next read then reports it.
        return fds[0].revents != 0;
    }
}

// Looks only after line breaks, which skips the request line, and ignores case. Without the header
// the result is 0, so serve() waits for no body.
long long contentLength(const std::string& head) {
    size_t at = 0;
    while ((at = head.find("\r\n", at)) != std::string::npos) {
        at += 2;
        static const char name[] = "content-length:";
        if (::strncasecmp(head.c_str() + at, name, sizeof name - 1) == 0)
            return std::stoll(head.substr(at + sizeof name - 1));
    }
    return 0;
}

}  // namespace

bool FaultServer::Connection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; SIGPIPE would
        // end the whole test process.
        const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void FaultServer::Connection::hold(int ms) {
    using Clock = std::chrono::steady_clock;
    // A fixed end time, so bytes that keep arriving, which are read and dropped, don't prolong the
    // hold.
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    char buffer[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0 || !waitReadable(m_fd, m_wakeFd, static_cast<int>(left))) return;
        if (::read(m_fd, buffer, sizeof buffer) <= 0) return;  // the client has gone
    }
}

FaultServer::FaultServer(Script script) : m_script(std::move(script)) {
    m_listenFd = listenLoopback(&m_port);
    // The pipe must exist before the thread starts, because acceptLoop() polls it at once.
    if (::pipe2(m_wake, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

FaultServer::~FaultServer() {
    // Nobody reads this byte, so the pipe stays readable and one write wakes every waiting thread.
    const char byte = 'x';
    (void)!::write(m_wake[1], &byte, 1);
    // The accept thread alone adds to m_workers, so it must end before the workers are walked.
    m_acceptThread.join();
    for (auto& worker : m_workers) worker.join();
    ::close(m_listenFd);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

QString FaultServer::url(const QString& target) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(target);
}

QString FaultServer::hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

std::string FaultServer::lastHead() const {
    std::lock_guard lock(m_mutex);
    return m_lastHead;
}

std::string FaultServer::lastBodyStart() const {
    std::lock_guard lock(m_mutex);
    return m_bodyStart;
}

std::string FaultServer::lastBodyEnd() const {
    std::lock_guard lock(m_mutex);
    return m_bodyEnd;
}

int FaultServer::closedPort() {
    int port = 0;
    ::close(listenLoopback(&port));
    return port;
}

void FaultServer::acceptLoop() {
    while (waitReadable(m_listenFd, m_wake[0])) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        m_workers.emplace_back([this, fd] {
            serve(fd);
            ::close(fd);
        });
    }
}

void FaultServer::serve(int fd) {
    std::vector<char> buffer(1 << 20);
    std::string head;
    size_t headEnd = std::string::npos;
    std::string afterHead;
    while (headEnd == std::string::npos) {
        if (!waitReadable(fd, m_wake[0])) return;
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // A client that leaves before its head is complete is not counted and gets no script.
        if (n <= 0) return;
        head.append(buffer.data(), static_cast<size_t>(n));
        headEnd = head.find("\r\n\r\n");
    }
    afterHead = head.substr(headEnd + 4);
    // Keeps the last header's line break but not the blank line: "A\r\n\r\nxy" leaves "A\r\n" here
    // and "xy" as the start of the body.
    head.resize(headEnd + 2);

    Connection connection(fd, m_wake[0]);
    const long long expected = contentLength(head);
    std::string start = afterHead.substr(0, kKept);
    std::string end;
    long long got = static_cast<long long>(afterHead.size());
    const auto keepEnd = [&](const char* data, size_t size) {
        end.append(data, size);
        // Trims only beyond twice kKept, so small reads don't shift the buffer each time; the last
        // trim comes after the loop.
        if (end.size() > 2 * kKept) end.erase(0, end.size() - kKept);
    };
    keepEnd(afterHead.data(), afterHead.size());
    while (got < expected) {
        // A body cut short still gets recorded, with the count that arrived, and the script still
        // runs.
        if (!waitReadable(fd, m_wake[0])) break;
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0) break;
        if (start.size() < kKept)
            start.append(buffer.data(), std::min(kKept - start.size(), static_cast<size_t>(n)));
        keepEnd(buffer.data(), static_cast<size_t>(n));
        got += n;
    }
    if (end.size() > kKept) end.erase(0, end.size() - kKept);
    connection.m_bodyBytes = got;
    {
        std::lock_guard lock(m_mutex);
        m_lastHead = head;
        m_bodyStart = start;
        m_bodyEnd = end;
    }
    // Everything is recorded before the script can answer, so a test that has its reply sees this
    // request's values.
    m_lastBodyBytes = got;
    ++m_requests;
    m_script(connection);
}

std::string answerHead(const std::string& status, const std::vector<std::string>& headers) {
    std::string head = "HTTP/1.1 " + status + "\r\n";
    for (const std::string& line : headers) head += line + "\r\n";
    return head + "\r\n";
}
