#pragma once

#include "sandbox/SandboxMessage.h"

#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "sandbox/HttpTransport.h"
#include "sandbox/RouteTable.h"
#include "sandbox/SandboxClock.h"
#include "sandbox/SandboxConfig.h"
#include "sandbox/SandboxContext.h"
#include "sandbox/SandboxOptions.h"

// The local platform: authorization pages, token endpoint, API methods,
// pictures and documentation, on 127.0.0.1 only.
class SandboxServer {
public:
    static constexpr size_t kMaxBodyBytes = 25u * 1024 * 1024;
    // A form-encoded body, at most this large.
    static constexpr size_t kMaxFormBodyBytes = 8192;
    // A request's head: at most this large, this many header lines and this
    // long a line, and in whole within kHeadSeconds of the connection's
    // waiting for it.
    static constexpr size_t kMaxHeadBytes = 64 * 1024;
    static constexpr int kMaxHeadLines = 100;
    static constexpr size_t kMaxLineBytes = 8192;
    static constexpr int kHeadSeconds = 10;
    // A body arrives at least this fast once the grace has passed; an answer
    // is taken within the grace and the time its size takes at the other rate.
    static constexpr int kGraceSeconds = 5;
    static constexpr size_t kMinBodyBytesPerSecond = 1024;
    static constexpr size_t kMinAnswerBytesPerSecond = 64 * 1024;

    // Event loops for this many usable cores: half of them, since the
    // clients share the machine, and at most 8, which take as many publishes
    // as the one committing thread can store.
    static size_t eventLoopsFor(size_t cores);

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
    void answer(SandboxRequest& req, SandboxResponse& res, LaterAnswer& later) const;
    // What every answer gets before it goes out, and its log line.
    void finish(const SandboxRequest& req, SandboxResponse& res, bool refused) const;
    std::string refusal(HttpTransport::Refusal refusal, std::string_view received) const;
    void log(const std::string& line) const;

    SandboxContext m_context;
    RouteTable m_routes;
    std::function<void(const std::string&)> m_log;
    HttpTransport m_transport;
    std::thread m_thread;
    int m_port = -1;
};
