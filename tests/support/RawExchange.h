#pragma once

#include <optional>
#include <string>

// Sends bytes to 127.0.0.1:port on a fresh connection, half-closes it when
// asked, and returns what came back before the server closed it or stopped
// answering for timeoutMs; nothing when the connection was refused.
std::optional<std::string> rawExchange(int port, const std::string& bytes, bool halfClose = true,
                                       int timeoutMs = 20000);

// A raw client connection to 127.0.0.1:port that stays open as long as the
// object lives, for a test that sends part of a request, reads an answer
// piece by piece, or leaves a server waiting.
class RawConnection {
public:
    // Each read gives up after timeoutMs without a byte.
    explicit RawConnection(int port, int timeoutMs = 20000);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return m_connected; }
    // Writes all of bytes; false when the connection is gone or never was.
    bool send(const std::string& bytes);
    // Tells the server nothing more will come; reading goes on.
    void halfClose();
    // One read: what came; empty at the end or on timeout.
    std::string readSome();
    // Everything up to the server's close (or the timeout).
    std::string readAll();
    // One whole answer, its head and its Content-Length of body, leaving what
    // follows for the next read; empty when the server closed or went quiet first.
    std::string readAnswer();
    // How many reads brought bytes.
    int reads() const { return m_reads; }

private:
    int m_fd = -1;
    bool m_connected = false;
    int m_reads = 0;
    std::string m_pending;  // received after the last answer read
};
