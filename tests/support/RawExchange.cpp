#include "tests/support/RawExchange.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <utility>

std::optional<std::string> rawExchange(int port, const std::string& bytes, bool halfClose,
                                       int timeoutMs) {
    RawConnection connection(port, timeoutMs);
    if (!connection.connected()) return std::nullopt;
    // The result is ignored on purpose of reading on: a server may answer and close before it has
    // taken all the bytes.
    connection.send(bytes);
    if (halfClose) connection.halfClose();
    return connection.readAll();
}

RawConnection::RawConnection(int port, int timeoutMs) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // Splits milliseconds into seconds and microseconds: 300 becomes 0 s and 300000 us.
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}

RawConnection::~RawConnection() {
    if (m_fd >= 0) ::close(m_fd);
}

bool RawConnection::send(const std::string& bytes) {
    if (!m_connected) return false;
    size_t sent = 0;
    while (sent < bytes.size()) {
        // The kernel may take only part of the bytes, hence the loop; MSG_NOSIGNAL turns a write
        // to a closed connection into an error instead of a SIGPIPE.
        const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

void RawConnection::halfClose() {
    if (m_connected) ::shutdown(m_fd, SHUT_WR);
}

std::string RawConnection::readSome() {
    if (!m_pending.empty()) return std::exchange(m_pending, std::string());
    if (!m_connected) return {};
    char buffer[65536];
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (n <= 0) return {};
    ++m_reads;
    return std::string(buffer, static_cast<size_t>(n));
}

std::string RawConnection::readAll() {
    std::string all;
    for (std::string piece = readSome(); !piece.empty(); piece = readSome()) all += piece;
    return all;
}

std::string RawConnection::readAnswer() {
    std::string received = std::exchange(m_pending, std::string());
    while (true) {
        const size_t headEnd = received.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            size_t length = 0;
            std::string lower = received.substr(0, headEnd);
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const size_t field = lower.find("\r\ncontent-length:");
            if (field != std::string::npos)
                length = std::strtoull(lower.c_str() + field + 17, nullptr, 10);
            const size_t end = headEnd + 4 + length;
            if (received.size() >= end) {
                m_pending = received.substr(end);
                return received.substr(0, end);
            }
        }
        const std::string piece = readSome();
        if (piece.empty()) return {};
        received += piece;
    }
}
