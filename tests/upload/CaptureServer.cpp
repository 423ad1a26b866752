/*
 * Answers HTTP requests for upload tests from one background thread. The constructor binds and
 * listens before it starts that thread, so a client may connect as soon as the object exists.
 * Connections are taken one at a time: handle reads a request, looks up the reply for its path,
 * records the request and only then answers. A test that has its answer in hand therefore finds
 * the request in requests(). The replies and the recorded requests are shared with the test's
 * thread under m_mutex.
 */
#include "CaptureServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace {

int loopbackSocket() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; portOf reads the number back after the bind.
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    return fd;
}

int portOf(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

// send may take only part of the data, so the loop goes on from what was accepted. MSG_NOSIGNAL
// turns a peer that has hung up into an error return; a SIGPIPE would end the whole test process.
bool sendAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    const auto e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

std::string CaptureServer::Request::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    return {};
}

CaptureServer::CaptureServer() {
    m_listenFd = loopbackSocket();
    if (::listen(m_listenFd, 16) != 0) throw std::runtime_error("listen failed");
    m_port = portOf(m_listenFd);
    m_thread = std::thread([this] { serve(); });
}

CaptureServer::~CaptureServer() {
    ::shutdown(m_listenFd, SHUT_RDWR);  // wakes the blocked accept
    // The thread is joined before the descriptor is closed, so serve never calls accept on a
    // number that has been closed or reused.
    m_thread.join();
    ::close(m_listenFd);
}

std::string CaptureServer::url(const std::string& target) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + target;
}

void CaptureServer::setReply(const std::string& path, Reply reply) {
    std::lock_guard lock(m_mutex);
    m_replies[path] = std::move(reply);
}

std::vector<CaptureServer::Request> CaptureServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// The socket is bound to get a free number but never listens, and it is closed before the return,
// so the port is not reserved for the caller.
int CaptureServer::closedPort() {
    const int fd = loopbackSocket();
    const int port = portOf(fd);
    ::close(fd);
    return port;
}

void CaptureServer::serve() {
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        handle(fd);
        ::close(fd);
    }
}

void CaptureServer::handle(int fd) {
    std::string data;
    char buf[65536];
    size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        data.append(buf, static_cast<size_t>(n));
    }
    Request req;
    const std::string head = data.substr(0, headEnd);
    // One recv can bring the start of the body along with the head. Those bytes stay in data and
    // count towards Content-Length below.
    data.erase(0, headEnd + 4);
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const auto sp1 = requestLine.find(' ');
    // The target lies between the first and the last space: in "POST /a?b HTTP/1.1" these are at 4
    // and 9, which gives 4 characters from 5, "/a?b".
    const auto sp2 = requestLine.rfind(' ');
    req.method = requestLine.substr(0, sp1);
    req.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd - start);
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            req.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
    }
    // A client that sent Expect may hold its body back until this answer, so it must go out before
    // the body is awaited.
    if (strcasecmp(req.header("Expect").c_str(), "100-continue") == 0)
        sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    const std::string length = req.header("Content-Length");
    const size_t want = length.empty() ? 0 : std::strtoull(length.c_str(), nullptr, 10);
    while (data.size() < want) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // When the peer stops early, the request is still recorded, with the shorter body.
        if (n <= 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    req.body = std::move(data);

    Reply reply;
    {
        // The reply is copied under the lock and used after it is released, so a before callback
        // can call setReply or requests() without a deadlock. A path with no stored reply gets the
        // defaults, status 200 and "ok".
        std::lock_guard lock(m_mutex);
        const std::string path = req.target.substr(0, req.target.find('?'));
        if (auto it = m_replies.find(path); it != m_replies.end()) reply = it->second;
        m_requests.push_back(std::move(req));
    }
    if (reply.before) reply.before();
    sendAll(fd, "HTTP/1.1 " + std::to_string(reply.status) + " Canned\r\nContent-Type: " +
                    reply.contentType + "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                    "\r\nConnection: close\r\n\r\n" + reply.body);
}
