#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A plain HTTP/1.1 server on 127.0.0.1 (a free port) for tests: it keeps every
// request exactly as it arrived and answers each path with a canned reply,
// one request per connection.
class LoopbackServer {
  public:
    struct Request {
        std::string requestLine;  // e.g. "GET /a?b=1 HTTP/1.1"
        std::string method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        bool hasHeader(const std::string& name) const;
        // First header of that name (any letter case); empty when absent.
        std::string header(const std::string& name) const;
    };
    struct Reply {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers = {
            {"Content-Type", "text/plain; charset=utf-8"}};
        std::string body = "ok";
        bool stall = false;      // read the request, then never answer
        bool keepAlive = false;  // leave out "Connection: close" (the server still closes)
    };

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by target.
    std::string url(const std::string& target) const;
    // The reply for a path (the target up to "?"); other paths get the default.
    void setReply(const std::string& path, Reply reply);
    std::vector<Request> requests() const;
    Request lastRequest() const;

    // A loopback port on which nothing listens.
    static int closedPort();

  private:
    void acceptLoop();
    void handle(int fd);
    Reply replyFor(const std::string& target) const;

    int m_listenFd = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};  // written once when the server stops
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::map<std::string, Reply> m_replies;
    std::vector<std::thread> m_workers;
    std::thread m_acceptThread;
};
