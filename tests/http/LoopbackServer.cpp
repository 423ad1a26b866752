/*
 * Serves canned HTTP replies on loopback from background threads. One thread accepts connections
 * and starts a worker for each, which reads a request, logs it, looks up the reply by path and
 * writes it. The log and the reply table are shared with the test's thread under one mutex. A pipe
 * polled next to each socket lets the destructor wake every blocked thread.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>
#include <cstring>
#include <stdexcept>

namespace {

int listenLoopback(int* port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname() below reads back which one it was.
    addr.sin_port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 64) != 0) {
        close(fd);
        throw std::runtime_error("bind/listen");
    }
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
}

// Waits until fd is readable or the stop pipe fires; false when stopping.
bool waitReadable(int fd, int wakeFd) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    while (true) {
        const int n = poll(fds, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        // The stop pipe is checked first, so stopping wins even when the socket has data too.
        if (n < 0 || (fds[1].revents & POLLIN)) return false;
        // Any event counts, hang-up and error included; the caller's next read or accept then
        // reports what happened.
        if (fds[0].revents) return true;
    }
}

const char* reasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            // Used for 307 in the redirect test, giving "HTTP/1.1 307 Status"; clients go by the
            // number.
            return "Status";
    }
}

}  // namespace

bool LoopbackServer::Request::hasHeader(const std::string& name) const {
    for (const auto& h : headers)
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0) return true;
    return false;
}

std::string LoopbackServer::Request::header(const std::string& name) const {
    for (const auto& h : headers)
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0) return h.second;
    return {};
}

LoopbackServer::LoopbackServer() {
    m_listenFd = listenLoopback(&m_port);
    if (pipe(m_wake) != 0) throw std::runtime_error("pipe");
    // Started last because the loop uses the listening socket and the pipe at once.
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

// The byte is never read from the pipe, so it stays readable and wakes all threads. The accept
// thread is joined first because it alone adds to m_workers, and the descriptors are closed once
// no thread polls them.
LoopbackServer::~LoopbackServer() {
    m_stopping = true;
    const char byte = 'x';
    (void)!write(m_wake[1], &byte, 1);
    m_acceptThread.join();
    for (auto& worker : m_workers) worker.join();
    close(m_listenFd);
    close(m_wake[0]);
    close(m_wake[1]);
}

std::string LoopbackServer::url(const std::string& target) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + target;
}

void LoopbackServer::setReply(const std::string& path, Reply reply) {
    std::lock_guard lock(m_mutex);
    m_replies[path] = std::move(reply);
}

// Returns a copy, so the caller can examine it without the lock while workers go on logging.
std::vector<LoopbackServer::Request> LoopbackServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

LoopbackServer::Request LoopbackServer::lastRequest() const {
    std::lock_guard lock(m_mutex);
    return m_requests.empty() ? Request{} : m_requests.back();
}

int LoopbackServer::closedPort() {
    int port = 0;
    const int fd = listenLoopback(&port);
    close(fd);  // nothing listens there any more
    return port;
}

LoopbackServer::Reply LoopbackServer::replyFor(const std::string& target) const {
    // "/loop?access_token=TOK" looks up "/loop". Without a ? find() gives npos and the whole
    // target is used.
    const std::string path = target.substr(0, target.find('?'));
    std::lock_guard lock(m_mutex);
    const auto it = m_replies.find(path);
    return it == m_replies.end() ? Reply{} : it->second;
}

void LoopbackServer::acceptLoop() {
    while (waitReadable(m_listenFd, m_wake[0])) {
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // fd is captured by value because the loop variable is gone by the time the worker runs.
        // Closing it here covers each early return in handle().
        m_workers.emplace_back([this, fd] {
            handle(fd);
            close(fd);
        });
    }
}

void LoopbackServer::handle(int fd) {
    std::string data;
    char buf[65536];
    size_t headerEnd = std::string::npos;
    // Appends whatever has arrived to data; false means the server is stopping, the client has
    // closed or the read failed.
    const auto readMore = [&] {
        if (!waitReadable(fd, m_wake[0])) return false;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        data.append(buf, static_cast<size_t>(n));
        return true;
    };
    // Searches all data so far, since the blank line may be split between two reads.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos)
        if (!readMore()) return;

    Request req;
    const std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    req.requestLine = head.substr(0, lineEnd);
    const size_t sp1 = req.requestLine.find(' ');
    // The target lies between the first and last space: in "GET /a?b=1 HTTP/1.1" these are at 3
    // and 10, giving 6 characters from 4.
    const size_t sp2 = req.requestLine.rfind(' ');
    req.method = req.requestLine.substr(0, sp1);
    req.target = req.requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    while (lineEnd != std::string::npos && lineEnd < head.size()) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line =
            head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        // For an empty value find_first_not_of() gives npos, and erase() then clears the string.
        value.erase(0, value.find_first_not_of(' '));
        req.headers.emplace_back(line.substr(0, colon), value);
    }
    const std::string length = req.header("Content-Length");
    const size_t bodyLength = length.empty() ? 0 : std::stoul(length);
    // The 4 is the blank line's CRLFCRLF. Part of the body may already have come with the headers,
    // so only the rest is awaited.
    while (data.size() < headerEnd + 4 + bodyLength)
        if (!readMore()) break;
    req.body = data.substr(headerEnd + 4, bodyLength);
    {
        // Logged before the reply goes out, so a client holding its answer finds the request in
        // the log. The block ends the lock before replyFor() takes the same mutex, which would
        // otherwise deadlock.
        std::lock_guard lock(m_mutex);
        m_requests.push_back(req);
    }

    const Reply reply = replyFor(req.target);
    if (reply.stall) {
        // Hold the connection until the client gives up or the server stops.
        while (readMore()) {
        }
        return;
    }
    std::string out =
        "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonOf(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    out += reply.keepAlive ? "\r\n" : "Connection: close\r\n\r\n";
    out += reply.body;
    size_t sent = 0;
    while (sent < out.size()) {
        // send() may take just part of the data, hence the loop. MSG_NOSIGNAL turns a client that
        // has gone into an error instead of a SIGPIPE that would kill the test process.
        const ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    shutdown(fd, SHUT_WR);
}
