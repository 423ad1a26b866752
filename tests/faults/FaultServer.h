#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// A loopback server (127.0.0.1, a free port) for answers no well-behaved
// server gives. It reads each request's head, reads and counts its body
// without keeping it (so a gigabyte costs no memory), then hands the
// connection to a script that writes whatever bytes it likes and may hold the
// connection open. The connection closes when the script returns.
class FaultServer {
public:
    class Connection {
    public:
        Connection(int fd, int wakeFd) : m_fd(fd), m_wakeFd(wakeFd) {}
        // Writes all of bytes; false once the client has gone.
        bool send(std::string_view bytes);
        // Keeps the connection open until the client closes it, the server
        // stops, or ms milliseconds have passed.
        void hold(int ms);
        long long bodyBytes() const { return m_bodyBytes; }

    private:
        friend class FaultServer;
        int m_fd;
        int m_wakeFd;
        long long m_bodyBytes = 0;
    };
    using Script = std::function<void(Connection&)>;

    explicit FaultServer(Script script);
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by target.
    QString url(const QString& target) const;
    QString hostAndPort() const;

    int requestCount() const { return m_requests; }
    std::string lastHead() const;
    long long lastBodyBytes() const { return m_lastBodyBytes; }
    // The last request's body: its first and last bytes (up to 4 KiB each).
    std::string lastBodyStart() const;
    std::string lastBodyEnd() const;

    // A loopback port on which nothing listens.
    static int closedPort();

private:
    void acceptLoop();
    void serve(int fd);

    Script m_script;
    int m_listenFd = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<int> m_requests{0};
    std::atomic<long long> m_lastBodyBytes{0};
    mutable std::mutex m_mutex;
    std::string m_lastHead;
    std::string m_bodyStart;
    std::string m_bodyEnd;
    std::vector<std::thread> m_workers;
    std::thread m_acceptThread;
};

// The head of an answer: status line, the given header lines, and the blank line.
std::string answerHead(const std::string& status, const std::vector<std::string>& headers);
