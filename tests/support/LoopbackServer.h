#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// The one HTTP server of the tests: plain HTTP/1.1 on 127.0.0.1, a free port,
// one request per connection. It keeps every request exactly as it arrived
// (head and body, byte for byte) and answers each path from a script: a
// canned reply by default, or any bytes a script writes (see LoopbackAnswers.h
// for stalls, cut answers, endless chunks, slow drips and redirects). It
// starts in its constructor and stops, ending every connection, in its
// destructor.
class LoopbackServer {
public:
    struct Request {
        std::string head;         // request line and header lines through the blank line, as sent
        std::string requestLine;  // e.g. "GET /a?b=1 HTTP/1.1"
        std::string method;
        std::string target;  // path and query as sent
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;         // as sent (a chunked body with its framing); see keepBodyAtMost
        std::string bodyEnd;      // the last bytes of a body too long to keep whole
        long long bodyBytes = 0;  // every body byte read, kept or not

        bool hasHeader(const std::string& name) const;
        // First header of that name (any letter case); empty when absent.
        std::string header(const std::string& name) const;
        std::string path() const { return target.substr(0, target.find('?')); }
        // Head and body as they came over the wire (when the body was kept whole).
        std::string raw() const { return head + body; }
    };

    // One accepted connection, handed to a script once its request is in.
    class Connection {
    public:
        // Writes all of bytes; false once the client has gone, or when the
        // server stops while a write waits for a client that does not read.
        bool send(std::string_view bytes);
        // Keeps the connection open until the client closes it, the server
        // stops, or ms milliseconds have passed; true only in the last case.
        bool hold(int ms);
        const Request& request() const { return m_request; }
        long long bodyBytes() const { return m_request.bodyBytes; }

    private:
        friend class LoopbackServer;
        Connection(int fd, int wakeFd, const Request& request, std::atomic<long long>& sent)
            : m_fd(fd), m_wakeFd(wakeFd), m_request(request), m_sent(sent) {}
        int m_fd;
        int m_wakeFd;
        const Request& m_request;
        std::atomic<long long>& m_sent;
    };
    using Script = std::function<void(Connection&)>;

    struct Reply {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers = {
            {"Content-Type", "text/plain; charset=utf-8"}};
        std::string body = "ok";
        bool stall = false;      // read the request, then answer only after release()
        bool keepAlive = false;  // leave out "Connection: close" (the server still closes)
        std::function<void()> before = {};  // runs once the request is in, before the answer
        Script script = {};  // when set, writes the whole answer instead of the fields above
    };

    LoopbackServer();
    // Every path is answered by script. Such a server keeps 4 KiB of each end
    // of a body only, so a gigabyte upload costs it no memory.
    explicit LoopbackServer(Script script);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by target.
    std::string url(const std::string& target) const;
    std::string url(const char* target) const { return url(std::string(target)); }
    QString url(const QString& target) const;
    // "127.0.0.1:<port>", as the program names a host in its messages.
    QString hostAndPort() const;
    // A base URL template of the platform's shape here: ".../2/{0}".
    std::string baseUrlTemplate() const { return url("/2/{0}"); }

    // The reply for a path (the target up to "?"); other paths get the default.
    void setReply(const std::string& path, Reply reply);
    void setDefaultReply(Reply reply);
    void setScript(const std::string& path, Script script);
    // Lets every stalled reply go out, now and from now on.
    void release();
    // Keeps at most that many bytes of each end of a body (body and bodyEnd).
    void keepBodyAtMost(size_t bytes);

    std::vector<Request> requests() const;
    Request lastRequest() const;
    int requestCount() const;
    // Of the last request: its head without the blank line, its body's size,
    // and its first and last bytes (up to 4 KiB each).
    std::string lastHead() const;
    long long lastBodyBytes() const;
    std::string lastBodyStart() const;
    std::string lastBodyEnd() const;
    // Every byte written to clients so far (replies, scripts, "100 Continue"),
    // all connections together: a test sees a stream stop when this does.
    long long sentBytes() const { return m_sent; }

    // A loopback port on which nothing listens.
    static int closedPort();

private:
    void acceptLoop();
    void handle(int fd);
    bool readRequest(int fd, Request& request);
    Reply replyFor(const std::string& path) const;
    void answer(int fd, const Request& request, const Reply& reply);

    int m_listenFd = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};  // written once when the server stops
    std::atomic<bool> m_stopping{false};
    std::atomic<long long> m_sent{0};
    mutable std::mutex m_mutex;
    bool m_isReleased = false;
    size_t m_keep = std::string::npos;
    std::vector<Request> m_requests;
    std::map<std::string, Reply> m_replies;
    Reply m_default;
    std::vector<std::thread> m_workers;
    std::thread m_acceptThread;
};
