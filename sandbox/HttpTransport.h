#pragma once

#include "sandbox/SandboxMessage.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "sandbox/HeadScanner.h"
#include "sandbox/LaterAnswer.h"

// HTTP/1.1 on a few event loops: every connection costs a socket and its
// buffers for its whole life, never a thread. A request's head must arrive
// whole within headTimeout of the moment its connection began waiting for
// it; its body must arrive at minBodyBytesPerSecond once grace has passed;
// its answer must be taken whole within grace and the time its size takes
// at minAnswerBytesPerSecond (a client's socket buffers take megabytes that
// it never reads, so the answer's progress earns no time). A request that
// breaks a limit or misses a deadline
// is refused (answered, where nothing of an answer went out yet, and its
// connection closed); a complete request is always answered. Answers are
// made by the responder on a small pool of workers, so a handler that waits
// holds up no connection but its own (those that never wait may be answered
// on the event loop, and those that wait on another thread's work may
// finish later), and are written by the event loops.
// Past maxConnections, new connections wait in the kernel's backlog.
class HttpTransport {
public:
    struct Settings {
        HeadScanner::Limits limits;
        std::chrono::milliseconds headTimeout{10000};
        std::chrono::milliseconds grace{5000};
        size_t minBodyBytesPerSecond = 1024;
        size_t minAnswerBytesPerSecond = 64 * 1024;
        // How long a closing connection's late bytes are read and dropped,
        // so that closing does not reset it before its answer is read.
        std::chrono::milliseconds drainTime{2000};
        size_t eventLoops = 2;
        size_t workers = 4;
        size_t maxConnections = 0;  // 0: as many as the descriptor limit allows
        // From a request's head: the most its body may hold, below the
        // general limit (0: the general limit). A body announced larger is
        // refused before it is read, a chunked one as soon as it grows past.
        std::function<size_t(const SandboxRequest& head)> bodyLimit;
        // From a whole request: whether its answer is made at once, without
        // waiting on anything, so that it is made on the event loop rather
        // than handed to a worker and back (two thread wake-ups, about what
        // such a handler costs). Unset: every request goes to a worker.
        std::function<bool(const SandboxRequest& req)> answersAtOnce;
    };

    // Why a request is refused before any handler sees it.
    enum class Refusal {
        BadLength,      // 400: Content-Length not one plain number, or with a coding
        BadCoding,      // 400: a Transfer-Encoding other than chunked
        BadRequest,     // 400: a head or chunked body that does not parse, an unknown version
        TargetTooLong,  // 414
        HeadTooLarge,   // 431
        BodyTooLarge,   // 413
        HeadTimeout,    // 408
        BodyTimeout,    // 408
    };
    static int statusOf(Refusal refusal);

    // Fills res for req (method, target, path, version, headers, body and
    // addresses set), before it returns or, once it took later, when it
    // resumes it. Runs on a worker, or on the event loop for a request that
    // answersAtOnce accepts. An answer with "Connection: close" ends its
    // connection.
    using Responder =
        std::function<void(SandboxRequest& req, SandboxResponse& res, LaterAnswer& later)>;
    // The whole HTTP answer for a refusal; received: the request's bytes so
    // far, its request line first. Runs on an event loop.
    using RefusalReply = std::function<std::string(Refusal refusal, std::string_view received)>;

    HttpTransport(Settings settings, Responder responder, RefusalReply refusal);
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // Listens on address:port (0: a free one); the port, or -1.
    int bind(const std::string& address, int port);
    // Serves on this thread and eventLoops - 1 others until stop(); after bind().
    void run();
    bool isRunning() const;
    // Ends run(), closes every connection; waits for handlers under way and
    // for answers taken to finish later. Any thread.
    void stop();

    size_t openConnections() const;
    size_t maxConnections() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
