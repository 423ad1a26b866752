#pragma once

#include <httplib.h>

#include <functional>
#include <string>
#include <thread>

#include "sandbox/SandboxClock.h"
#include "sandbox/SandboxConfig.h"
#include "sandbox/SandboxContext.h"

// The local platform: authorization pages, token endpoint, API methods,
// pictures and documentation, on 127.0.0.1 only.
class SandboxServer {
public:
    static constexpr size_t kMaxBodyBytes = 25u * 1024 * 1024;
    static constexpr int kThreads = 8;

    explicit SandboxServer(SandboxConfig config, SandboxClock clock = systemSeconds);
    ~SandboxServer();
    SandboxServer(const SandboxServer&) = delete;
    SandboxServer& operator=(const SandboxServer&) = delete;

    // One line per request: method, path (never the query) and status.
    void setLog(std::function<void(const std::string&)> log);

    // Takes 127.0.0.1:port, 0 for a free one; returns the port. Throws ListenError.
    int bind(int port);
    // Serves until stop(); call after bind().
    void run();
    // bind() and run() on a thread of its own; returns once requests are accepted.
    int start(int port = 0);
    void stop();

    int port() const { return m_port; }
    const std::string& rootUrl() const { return m_context.rootUrl; }

private:
    void installRoutes();

    httplib::Server m_http;
    SandboxContext m_context;
    std::function<void(const std::string&)> m_log;
    std::thread m_thread;
    int m_port = -1;
};
