#include "tests/support/LoopbackServer.h"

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
#include <cstdlib>
#include <stdexcept>

namespace {

// Both what the Script constructor keeps of each end of a body and the most that lastBodyStart and
// lastBodyEnd return.
constexpr size_t kEndBytes = 4096;

int listenLoopback(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes the kernel pick a free port, which getsockname reads back below.
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        throw std::runtime_error("bind/listen");
    }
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
        // The pipe is checked before fd, so a stop wins even when the client has sent data too.
        if (n <= 0 || (fds[1].revents & POLLIN)) return false;
        // A hang-up or an error counts as well, so it is the caller's read that finds out the
        // client has gone.
        return fds[0].revents != 0;
    }
}

// Writes all of bytes and counts them in sent; false once the client has
// gone, or when the stop pipe fires while the client is not reading.
bool sendAll(int fd, int wakeFd, std::string_view bytes, std::atomic<long long>& sent) {
    while (!bytes.empty()) {
        // MSG_DONTWAIT keeps send from blocking where the stop pipe could not wake it.
        // MSG_NOSIGNAL makes a vanished client an error instead of a SIGPIPE, which would end the
        // process.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        pollfd fds[2] = {{fd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return false;
        if (fds[1].revents & POLLIN) return false;
    }
    return true;
}

const char* reasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 413:
            return "Payload Too Large";
        case 500:
            return "Internal Server Error";
        // Other codes still get some text: 418 goes out as "418 Status".
        default:
            return "Status";
    }
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    const auto e = s.find_last_not_of(" \t");
    // A blank value has no first character to keep, and substr at npos would throw.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Needs req.head to end with the blank line, whose four bytes are cut off first. "GET /a HTTP/1.1"
// has its spaces at 3 and 6, so the method is "GET" and the target is the two characters from 4.
// Header lines without a colon are skipped.
void parseHead(LoopbackServer::Request& req) {
    const std::string head = req.head.substr(0, req.head.size() - 4);
    size_t lineEnd = head.find("\r\n");
    req.requestLine = head.substr(0, lineEnd);
    const size_t sp1 = req.requestLine.find(' ');
    const size_t sp2 = req.requestLine.rfind(' ');
    req.method = req.requestLine.substr(0, sp1);
    if (sp1 != std::string::npos && sp2 > sp1)
        req.target = req.requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line =
            head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            req.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
    }
}

// Keeps the first `keep` bytes of a body in body and, once it is longer, its
// last `keep` bytes in bodyEnd.
class BodyKeeper {
public:
    BodyKeeper(LoopbackServer::Request& req, size_t keep) : m_req(req), m_keep(keep) {}
    // With a keep of 4, "abcdefghij" in one call leaves "abcd" in body and, as 10 is over 8,
    // "ghij" in m_tail. Letting the tail grow to twice the limit spares an erase on every small
    // read. A keep of npos means no limit and must return early, since 2 * m_keep would wrap
    // around.
    void add(const char* data, size_t size) {
        m_req.bodyBytes += static_cast<long long>(size);
        if (m_keep == std::string::npos) {
            m_req.body.append(data, size);
            return;
        }
        const size_t head = std::min(size, m_keep - std::min(m_keep, m_req.body.size()));
        m_req.body.append(data, head);
        m_tail.append(data, size);
        if (m_tail.size() > 2 * m_keep) m_tail.erase(0, m_tail.size() - m_keep);
    }
    // Call once, after the last add. A body within the limit leaves bodyEnd empty, as body has it
    // whole. The two ends of a longer one may overlap: "abcdef" with a keep of 4 gives "abcd" and
    // "cdef".
    void finish() {
        if (m_keep == std::string::npos || m_req.bodyBytes <= static_cast<long long>(m_keep))
            return;
        if (m_tail.size() > m_keep) m_tail.erase(0, m_tail.size() - m_keep);
        m_req.bodyEnd = std::move(m_tail);
    }

private:
    LoopbackServer::Request& m_req;
    size_t m_keep;
    std::string m_tail;
};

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

bool LoopbackServer::Connection::send(std::string_view bytes) {
    return sendAll(m_fd, m_wakeFd, bytes, m_sent);
}

// True when the time is up, false when the client closes or the server stops. What the client
// sends meanwhile is read and thrown away, or poll would keep returning at once.
bool LoopbackServer::Connection::hold(int ms) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    char buffer[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return true;
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        const int n = ::poll(fds, 2, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (fds[1].revents & POLLIN)) return false;
        if (n == 0) return true;
        if (::read(m_fd, buffer, sizeof buffer) <= 0) return false;  // the client has gone
    }
}

LoopbackServer::LoopbackServer() {
    m_listenFd = listenLoopback(&m_port);
    if (::pipe2(m_wake, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    // Started last, because the loop uses both the listening socket and the pipe.
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

LoopbackServer::LoopbackServer(Script script) : LoopbackServer() {
    // The accept thread is already running here, so the default reply and the limit need the lock.
    std::lock_guard lock(m_mutex);
    m_default.script = std::move(script);
    m_keep = kEndBytes;
}

LoopbackServer::~LoopbackServer() {
    // Set before the byte is written: a stalled worker woken by the pipe reads m_stopping to tell
    // a stop from a timeout.
    m_stopping = true;
    const char byte = 'x';
    (void)!::write(m_wake[1], &byte, 1);
    // Only the accept thread adds to m_workers, so it must end before the list is walked. The
    // workers poll the pipe, which is therefore closed after them.
    m_acceptThread.join();
    for (auto& worker : m_workers) worker.join();
    ::close(m_listenFd);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

std::string LoopbackServer::url(const std::string& target) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + target;
}

QString LoopbackServer::url(const QString& target) const {
    // The target goes in last, so a "%20" in it is not taken for a place marker.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(target);
}

QString LoopbackServer::hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

void LoopbackServer::setReply(const std::string& path, Reply reply) {
    std::lock_guard lock(m_mutex);
    m_replies[path] = std::move(reply);
}

void LoopbackServer::setDefaultReply(Reply reply) {
    std::lock_guard lock(m_mutex);
    m_default = std::move(reply);
}

void LoopbackServer::setScript(const std::string& path, Script script) {
    Reply reply;
    reply.script = std::move(script);
    setReply(path, std::move(reply));
}

void LoopbackServer::release() {
    std::lock_guard lock(m_mutex);
    // Nothing here sets this back, so later stalls are answered at once too.
    m_isReleased = true;
}

void LoopbackServer::keepBodyAtMost(size_t bytes) {
    std::lock_guard lock(m_mutex);
    m_keep = bytes;
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

LoopbackServer::Request LoopbackServer::lastRequest() const {
    std::lock_guard lock(m_mutex);
    return m_requests.empty() ? Request{} : m_requests.back();
}

int LoopbackServer::requestCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_requests.size());
}

std::string LoopbackServer::lastHead() const {
    const Request last = lastRequest();
    // Cuts the blank line's two bytes, so the last header line keeps its own "\r\n".
    return last.head.size() >= 2 ? last.head.substr(0, last.head.size() - 2) : std::string();
}

long long LoopbackServer::lastBodyBytes() const { return lastRequest().bodyBytes; }

std::string LoopbackServer::lastBodyStart() const {
    return lastRequest().body.substr(0, kEndBytes);
}

std::string LoopbackServer::lastBodyEnd() const {
    const Request last = lastRequest();
    // An empty bodyEnd means the body fitted within the limit, so its end is taken from body.
    const std::string& end = last.bodyEnd.empty() ? last.body : last.bodyEnd;
    return end.size() > kEndBytes ? end.substr(end.size() - kEndBytes) : end;
}

int LoopbackServer::closedPort() {
    // The kernel picks a free port and the socket is closed at once, so connecting there fails
    // unless something else takes the port meanwhile.
    int port = 0;
    ::close(listenLoopback(&port));  // nothing listens there any more
    return port;
}

// Returns a copy, so a worker can use its reply without the lock while a test sets another. The
// path must match exactly.
LoopbackServer::Reply LoopbackServer::replyFor(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_replies.find(path);
    return it == m_replies.end() ? m_default : it->second;
}

void LoopbackServer::acceptLoop() {
    while (waitReadable(m_listenFd, m_wake[0])) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Finished workers stay in the list until the destructor joins them.
        m_workers.emplace_back([this, fd] {
            handle(fd);
            ::close(fd);
        });
    }
}

// False when no whole head arrived, and handle then records nothing. A body broken off early still
// gives true, so the request is recorded with the bytes that came.
bool LoopbackServer::readRequest(int fd, Request& req) {
    std::vector<char> buffer(1 << 16);
    std::string data;
    size_t headEnd = std::string::npos;
    const auto readSome = [&]() -> ssize_t {
        if (!waitReadable(fd, m_wake[0])) return -1;
        return ::read(fd, buffer.data(), buffer.size());
    };
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = readSome();
        if (n <= 0) return false;
        data.append(buffer.data(), static_cast<size_t>(n));
    }
    req.head = data.substr(0, headEnd + 4);
    // What remains is body that came in with the head; both branches below count it before reading
    // more.
    data.erase(0, headEnd + 4);
    parseHead(req);
    // A client that sends this header may hold its body back until it gets the interim answer.
    if (strcasecmp(req.header("Expect").c_str(), "100-continue") == 0)
        sendAll(fd, m_wake[0], "HTTP/1.1 100 Continue\r\n\r\n", m_sent);

    size_t keep;
    {
        std::lock_guard lock(m_mutex);
        keep = m_keep;
    }
    BodyKeeper body(req, keep);
    if (strcasecmp(req.header("Transfer-Encoding").c_str(), "chunked") == 0) {
        // Kept with its framing; read up to the last chunk's empty line.
        std::string seen = "\r\n" + data;
        body.add(data.data(), data.size());
        // The "\r\n" put in front lets an empty body, "0\r\n\r\n", match too. The pattern is 7
        // bytes long, so keeping 16 is enough to join one split between reads.
        while (seen.find("\r\n0\r\n\r\n") == std::string::npos) {
            const ssize_t n = readSome();
            if (n <= 0) break;
            body.add(buffer.data(), static_cast<size_t>(n));
            seen.append(buffer.data(), static_cast<size_t>(n));
            if (seen.size() > 16) seen.erase(0, seen.size() - 16);
        }
    } else {
        const std::string length = req.header("Content-Length");
        const long long want = length.empty() ? 0 : std::strtoll(length.c_str(), nullptr, 10);
        // Bytes past the announced length are left out, and a negative length counts as 0.
        body.add(data.data(), std::min(data.size(), static_cast<size_t>(std::max(want, 0LL))));
        while (req.bodyBytes < want) {
            const ssize_t n = readSome();
            if (n <= 0) break;
            body.add(buffer.data(),
                     std::min(static_cast<size_t>(n), static_cast<size_t>(want - req.bodyBytes)));
        }
    }
    body.finish();
    return true;
}

void LoopbackServer::handle(int fd) {
    Request req;
    if (!readRequest(fd, req)) return;
    {
        std::lock_guard lock(m_mutex);
        // Recorded before the reply runs, so a before hook or a script already finds this request
        // in requests(). The lock is free again by then, so they may call the server.
        m_requests.push_back(req);
    }
    const Reply reply = replyFor(req.path());
    if (reply.before) reply.before();
    if (reply.stall) {
        // Hold the connection until released, the client gives up or the server stops.
        char buffer[4096];
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (m_isReleased) break;
            }
            // release() does not touch the pipe, so the flag is looked at every 20 ms. False here
            // means a timeout or a stop.
            if (waitReadable(fd, m_wake[0], 20)) {
                if (::read(fd, buffer, sizeof buffer) <= 0) return;
            } else if (m_stopping) {
                return;
            }
        }
    }
    answer(fd, req, reply);
}

void LoopbackServer::answer(int fd, const Request& req, const Reply& reply) {
    // A script writes the whole answer itself; the reply's status, headers and body are not used.
    if (reply.script) {
        Connection connection(fd, m_wake[0], req, m_sent);
        reply.script(connection);
        return;
    }
    std::string out =
        "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonOf(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    // keepAlive only leaves this header out; the connection is closed after one answer either way.
    out += reply.keepAlive ? "\r\n" : "Connection: close\r\n\r\n";
    out += reply.body;
    sendAll(fd, m_wake[0], out, m_sent);
    ::shutdown(fd, SHUT_WR);
}
