#pragma once

#include <httplib.h>

#include <functional>
#include <string>
#include <thread>

#include "sandbox/GatedServer.h"
#include "sandbox/SandboxClock.h"
#include "sandbox/SandboxConfig.h"
#include "sandbox/SandboxContext.h"
#include "sandbox/SandboxOptions.h"

// The local platform: authorization pages, token endpoint, API methods,
// pictures and documentation, on 127.0.0.1 only.
class SandboxServer {
public:
    static constexpr size_t kMaxBodyBytes = 25u * 1024 * 1024;
    // A request's head: at most this large and this many header lines, and
    // in whole within kHeadSeconds of the connection's waiting for it.
    static constexpr size_t kMaxHeadBytes = 64 * 1024;
    static constexpr int kMaxHeadLines = 100;
    static constexpr int kHeadSeconds = 10;
    // Connections that may wait for a head at once; past it the longest waiting goes.
    static constexpr size_t kMaxWaiting = 1000;
    // Workers for requests whose body is read after the head: uploads.
    static constexpr size_t kUploadWorkers = 4;

    // Throws DatabaseError when options name a database that cannot be opened.
    explicit SandboxServer(SandboxConfig config, SandboxClock clock = systemSeconds,
                           SandboxOptions options = {});
    ~SandboxServer();
    SandboxServer(const SandboxServer&) = delete;
    SandboxServer& operator=(const SandboxServer&) = delete;

    // One line per request: method, path (never the query) and status; see LogLine.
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
    std::string refusal(int status, const std::string& received) const;
    void log(const std::string& line) const;

    GatedServer m_http;
    SandboxContext m_context;
    std::function<void(const std::string&)> m_log;
    std::thread m_thread;
    int m_port = -1;
};
