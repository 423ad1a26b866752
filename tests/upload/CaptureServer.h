#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A plain HTTP/1.1 server on 127.0.0.1 (a free port) that keeps every request
// exactly as it arrived, so tests can look at the bytes on the wire. It answers
// "100 Continue" when asked and replies with a canned answer per path.
class CaptureServer {
  public:
    struct Request {
        std::string method;
        std::string target;  // path and query as sent
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // First header of that name (any letter case); empty when absent.
        std::string header(const std::string& name) const;
    };
    struct Reply {
        int status = 200;
        std::string contentType = "text/plain; charset=utf-8";
        std::string body = "ok";
        std::function<void()> before;  // runs when the request has arrived, before the answer
    };

    CaptureServer();
    ~CaptureServer();
    CaptureServer(const CaptureServer&) = delete;
    CaptureServer& operator=(const CaptureServer&) = delete;

    int port() const { return m_port; }
    std::string url(const std::string& target) const;
    // The answer for a path (the target without its query).
    void setReply(const std::string& path, Reply reply);
    std::vector<Request> requests() const;

    // A loopback port on which nothing listens.
    static int closedPort();

  private:
    void serve();
    void handle(int fd);

    int m_listenFd = -1;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::map<std::string, Reply> m_replies;
    std::thread m_thread;
};
