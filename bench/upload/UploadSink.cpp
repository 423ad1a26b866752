/*
 * Serves one request per connection on a thread of its own, one connection after another. The
 * socket is listening before the thread starts, so a client may connect as soon as the constructor
 * returns. serve passes each connection to handle, which counts the body and leaves the count in
 * m_lastBody, an atomic because other threads read it.
 */
#include "UploadSink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

bool sendAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // send may take only part of the data, hence the loop; MSG_NOSIGNAL turns a vanished peer
        // into an error return instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Value of a header in a request head, any letter case; empty when absent.
std::string headerValue(const std::string& head, const char* name) {
    // The leading line break ties the name to the start of a line, so "X-Content-Length:" does not
    // pass for "Content-Length:".
    const std::string key = std::string("\r\n") + name + ":";
    for (size_t pos = head.find("\r\n"); pos != std::string::npos;
         pos = head.find("\r\n", pos + 2)) {
        if (strncasecmp(head.c_str() + pos, key.c_str(), key.size()) != 0) continue;
        size_t start = pos + key.size();
        while (start < head.size() && head[start] == ' ') ++start;
        const size_t end = head.find("\r\n", start);
        return head.substr(start, end - start);
    }
    return {};
}

}  // namespace

UploadSink::UploadSink() {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(m_listenFd, 16) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { serve(); });
}

UploadSink::~UploadSink() {
    ::shutdown(m_listenFd, SHUT_RDWR);
    // The shutdown makes the waiting accept4 fail, which ends serve; closing the descriptor only
    // after the join keeps its number from being reused while the thread still needs it.
    m_thread.join();
    ::close(m_listenFd);
}

void UploadSink::serve() {
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        handle(fd);
        ::close(fd);
    }
}

void UploadSink::handle(int fd) {
    std::vector<char> buf(1 << 20);
    std::string head;
    size_t headEnd;
    while ((headEnd = head.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
        if (n <= 0) return;
        head.append(buf.data(), static_cast<size_t>(n));
    }
    // The last recv may already hold body bytes: 1000 bytes read with headEnd at 196 leave 800.
    std::uint64_t got = head.size() - headEnd - 4;
    head.resize(headEnd + 2);
    // The client may hold its body back until this reply, and that wait would count as its upload
    // time.
    if (strcasecmp(headerValue(head, "Expect").c_str(), "100-continue") == 0)
        sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    const std::uint64_t want =
        std::strtoull(headerValue(head, "Content-Length").c_str(), nullptr, 10);
    while (got < want) {
        const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
        if (n <= 0) break;
        got += static_cast<std::uint64_t>(n);
    }
    // Stored before the answer goes out, so a client that has its answer finds its own count here.
    m_lastBody = got;
    const std::string body = std::to_string(got);
    sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}
