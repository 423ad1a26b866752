/*
 * Plays the server for a single upload on a background thread. The constructor binds and listens
 * before it starts the thread, so a client can connect as soon as the object exists. serve()
 * collects the head, counts the body without storing it, and runs the pause action on its own
 * thread between two reads. The lengths are plain fields written by that thread, so they may be
 * read only after finish() has joined it.
 */
#include "tests/support/PausingReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>
#include <algorithm>
#include <stdexcept>
#include <vector>

PausingReceiver::PausingReceiver(std::uint64_t pauseAfter, std::function<void()> pause)
    : m_pauseAfter(pauseAfter), m_pause(std::move(pause)) {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_listenFd < 0 ||
        ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listenFd, 1) != 0)
        throw std::runtime_error("PausingReceiver: cannot listen");
    // The port was left at 0 for the system to choose; this reads back the chosen one.
    socklen_t len = sizeof addr;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // Started last, since serve() uses the listening socket at once.
    m_thread = std::thread([this] { serve(); });
}

PausingReceiver::~PausingReceiver() {
    ::shutdown(m_listenFd, SHUT_RDWR);  // wakes accept() if no client came
    // Joins before the listening socket is closed, so the thread never works on a closed
    // descriptor.
    finish();
    ::close(m_listenFd);
}

void PausingReceiver::finish() {
    // The joinable() check lets a test call finish() and the destructor call it again.
    if (m_thread.joinable()) m_thread.join();
}

std::string PausingReceiver::url() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/upload";
}

void PausingReceiver::serve() {
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::string head;
    std::vector<char> buffer(1 << 16);
    std::uint64_t received = 0;
    bool paused = false;
    while (true) {
        std::size_t want = buffer.size();
        const std::size_t bodyStart = head.find("\r\n\r\n");
        // Shortens the read so that it stops exactly at the pause point: with 100000 wanted and
        // 65536 received, it asks for 34464 bytes.
        if (bodyStart != std::string::npos && !paused && received < m_pauseAfter)
            want = std::min<std::uint64_t>(want, m_pauseAfter - received);
        // Checked before the end of the body, so a pause point equal to the declared length still
        // triggers the action.
        if (bodyStart != std::string::npos && !paused && received >= m_pauseAfter) {
            paused = true;
            if (m_pause) m_pause();
        }
        if (bodyStart != std::string::npos && m_declared > 0 && received >= m_declared) break;
        const ssize_t n = ::recv(fd, buffer.data(), want, 0);
        if (n <= 0) break;
        if (bodyStart != std::string::npos) {
            received += static_cast<std::uint64_t>(n);
            continue;
        }
        head.append(buffer.data(), static_cast<std::size_t>(n));
        const std::size_t end = head.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        // Body bytes that arrived together with the head count as received; 4 is the length of the
        // blank line's "\r\n\r\n".
        received = head.size() - end - 4;
        head.resize(end + 4);
        for (std::size_t at = head.find("\r\n"); at != std::string::npos;
             at = head.find("\r\n", at + 2)) {
            // Skips 2 bytes of line end, then compares 15 bytes of name; the number therefore
            // starts at offset 17, and stoull passes over leading spaces.
            if (::strncasecmp(head.c_str() + at + 2, "Content-Length:", 15) == 0)
                m_declared = std::stoull(head.substr(at + 17));
        }
    }
    m_received = received;
    if (m_declared > 0 && received == m_declared) {
        const std::string answer =
            "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
    ::close(fd);
}
