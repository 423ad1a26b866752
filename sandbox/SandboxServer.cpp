/*
 * Runs the sandbox's HTTP service on the loopback address. The transport gives each request it
 * accepts to answer(), which sends it through the route table and ends in finish(), at once or
 * after a route that took the answer has filled it. A request the transport turns down goes to
 * refusal(), which writes the raw reply itself. Routes share one context, and bind() must set its
 * root URL before requests are served. start() combines bind() and run() on a thread that stop()
 * later joins.
 */
#include "sandbox/SandboxServer.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "sandbox/AnswerHead.h"
#include "sandbox/ApiErrors.h"
#include "sandbox/ApiJson.h"
#include "sandbox/ApiRoutes.h"
#include "sandbox/AtOnceRequests.h"
#include "sandbox/HtmlText.h"
#include "sandbox/LogLine.h"
#include "sandbox/OAuthPages.h"
#include "sandbox/OAuthRoutes.h"
#include "sandbox/Replies.h"
#include "sandbox/RequestInput.h"
#include "sandbox/SandboxErrors.h"
#include "sandbox/UsableCores.h"
#include "sandbox/WikiPages.h"

namespace {

using Refusal = HttpTransport::Refusal;

HttpTransport::Settings transportSettings() {
    HttpTransport::Settings settings;
    settings.limits.maxHeadBytes = SandboxServer::kMaxHeadBytes;
    settings.limits.maxHeaderLines = SandboxServer::kMaxHeadLines;
    settings.limits.maxLineBytes = SandboxServer::kMaxLineBytes;
    settings.limits.maxBodyBytes = SandboxServer::kMaxBodyBytes;
    settings.headTimeout = std::chrono::seconds(SandboxServer::kHeadSeconds);
    settings.grace = std::chrono::seconds(SandboxServer::kGraceSeconds);
    settings.minBodyBytesPerSecond = SandboxServer::kMinBodyBytesPerSecond;
    settings.minAnswerBytesPerSecond = SandboxServer::kMinAnswerBytesPerSecond;
    const size_t cores = usableCores();
    settings.eventLoops = SandboxServer::eventLoopsFor(cores);
    // Reads that wait on nothing are answered on the event loops; the
    // workers take writes, which wait for their commit: the more of them
    // wait together, the more one commit serves.
    settings.workers = std::clamp<size_t>(cores, 4, 16);
    settings.answersAtOnce = AtOnceRequests::answersAtOnce;
    // A login is a few short fields: its body is refused before it is read.
    settings.bodyLimit = loginBodyLimit;
    return settings;
}

// An answer for a request the library refused before any route saw it
// (malformed, too large), or for a path that no route takes.
ApiError libraryRefusal(int status) {
    switch (status) {
        case 413:
            return ApiErrors::payloadTooLarge();
        case 414:
            return ApiErrors::uriTooLong();
        case 404:
            return ApiErrors::notFound();
        case 500:
            return ApiErrors::serverError();
        // Any other status keeps its own number but carries the general bad-request code, so a 405
        // would still be sent as 405.
        default:
            return ApiError(status, "bad_request", ApiErrors::kBadRequest, "请求格式错误");
    }
}

// Refusals with a message of their own are picked out here; the rest are reduced to their HTTP
// status and share libraryRefusal()'s wording.
ApiError transportRefusal(Refusal refusal) {
    switch (refusal) {
        case Refusal::BadLength:
            return ApiErrors::badRequest("Content-Length不合法");
        case Refusal::BadCoding:
            return ApiErrors::badRequest("Transfer-Encoding不合法");
        case Refusal::HeadTooLarge:
            return ApiErrors::headTooLarge();
        case Refusal::HeadTimeout:
            return ApiErrors::requestTimeout();
        case Refusal::BodyTimeout:
            return ApiErrors::bodyTooSlow();
        default:
            return libraryRefusal(HttpTransport::statusOf(refusal));
    }
}

bool isForm(const SandboxRequest& req) {
    // Only the start is compared, so a value with parameters, such as a charset after the media
    // type, still counts as a form.
    return req.header("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0;
}

std::string indexPage() {
    return HtmlText::page(
        "Quillo 开放平台沙盒",
        {"<h1>Quillo 开放平台沙盒</h1>", "<ul>", "<li>授权页：/oauth2/authorize</li>",
         "<li>令牌：POST /oauth2/access_token</li>", "<li>接口：/2/&lt;接口&gt;.json</li>",
         "<li><a href=\"/wiki/\">接口文档</a></li>", "</ul>"});
}

// The page for an error answer that a route left without a body.
void errorPage(const SandboxRequest& req, SandboxResponse& res) {
    // The path decides the format: documentation and authorization pages are read in a browser and
    // get HTML, everything else gets the API's JSON error.
    if (req.path.rfind("/wiki", 0) == 0) {
        Replies::html(res, res.status, WikiPages::notFound(req.path));
    } else if (req.path.rfind("/oauth2/authorize", 0) == 0) {
        Replies::html(res, res.status, OAuthPages::error("请求格式错误。"));
    } else {
        const int status = res.status;
        Replies::error(res, libraryRefusal(status), req.path);
    }
}

}  // namespace

size_t SandboxServer::eventLoopsFor(size_t cores) {
    // Adding one rounds the half up: 5 cores give 3 loops. The clamp turns 0 cores into 1 loop and
    // 32 cores into 8.
    return std::clamp<size_t>((cores + 1) / 2, 1, 8);
}

SandboxServer::SandboxServer(SandboxConfig config, SandboxClock clock, SandboxOptions options)
    : m_context(std::move(config), std::move(clock), options),
      m_transport(
          transportSettings(),
          [this](SandboxRequest& req, SandboxResponse& res, LaterAnswer& later) {
              answer(req, res, later);
          },
          [this](Refusal refusal, std::string_view received) {
              return this->refusal(refusal, received);
          }) {
    // The transport already exists here but is not listening until bind(), so no request can meet
    // a half-filled route table.
    installRoutes();
}

// The serving thread uses the members through this, so it has to end before they are destroyed;
// destroying a thread that is still joinable would also terminate the process.
SandboxServer::~SandboxServer() { stop(); }

// Whichever thread answers reads m_log without a lock, so it has to be set before serving begins.
void SandboxServer::setLog(std::function<void(const std::string&)> log) { m_log = std::move(log); }

void SandboxServer::log(const std::string& line) const {
    if (m_log) m_log(line);
}

// The whole answer to a request refused before any route saw it.
std::string SandboxServer::refusal(Refusal refusal, std::string_view received) const {
    // No response object exists at this stage, so status line, headers and body are put together
    // by hand. Content-Length counts the bytes of the UTF-8 body, not its characters, and the
    // connection is closed afterwards.
    const int status = HttpTransport::statusOf(refusal);
    log(LogLine::fromHead(received, status));
    const std::string body =
        ApiJson::error(transportRefusal(refusal), LogLine::safePath(LogLine::targetOf(received)));
    return "HTTP/1.1 " + std::to_string(status) + " " + AnswerHead::reason(status) +
           "\r\nContent-Type: application/json; charset=utf-8\r\nCache-Control: no-store\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// On a worker, or on an event loop for a request answered at once: the answer
// to one request, now or, for a route that takes it, later; and its log line.
void SandboxServer::answer(SandboxRequest& req, SandboxResponse& res, LaterAnswer& later) const {
    bool refused = false;
    // Checked before dispatch, so no route sees an oversized form: 8192 bytes pass, 8193 give 413.
    // Other content types are bound only by the transport's limits.
    if (isForm(req) && req.body.size() > kMaxFormBodyBytes) {
        res.status = 413;
        refused = true;
    } else {
        try {
            switch (m_routes.dispatch(req, res, later)) {
                case RouteTable::Outcome::Handled:
                    break;
                case RouteTable::Outcome::NoRoute:
                    // An unknown path leaves refused false, so unlike an unknown method it does
                    // not make finish() close the connection.
                    res.status = 404;
                    break;
                case RouteTable::Outcome::UnknownMethod:
                    res.status = 400;
                    refused = true;
                    break;
            }
        } catch (...) {
            // A taken answer is its taker's to fill, even after a failure here.
            if (!later.taken()) {
                // Starting from a fresh response drops any headers or partial body the route had
                // set before it threw.
                res = SandboxResponse();
                Replies::error(res, libraryRefusal(500), req.path);
            }
        }
    }
    if (later.taken()) {
        // The lambda keeps references, so req and res must live until the taker has answered.
        // Returning here keeps finish() from running twice for one request.
        later.then([this, &req, &res] { finish(req, res, false); });
        return;
    }
    finish(req, res, refused);
}

void SandboxServer::finish(const SandboxRequest& req, SandboxResponse& res, bool refused) const {
    // A status of -1 means that no route set one, which counts as success.
    if (res.status == -1) res.status = 200;
    // An error body written by the route is kept; only an empty one is filled in.
    if (res.status >= 400 && res.body.empty()) errorPage(req, res);
    // A request refused as a whole ends its connection.
    if (refused) res.setHeader("Connection", "close");
    log(LogLine::format(req.method, req.target, res.status));
}

void SandboxServer::installRoutes() {
    // Routes are installed before bind() knows the port, so handlers must read rootUrl from the
    // context when a request comes and not copy it here.
    installOAuthRoutes(m_routes, m_context);
    installApiRoutes(m_routes, m_context);
    m_routes.Get("/", [](const SandboxRequest&, SandboxResponse& res) {
        Replies::html(res, 200, indexPage());
    });
    for (const char* index : {"/wiki", "/wiki/"}) {
        m_routes.Get(index, [](const SandboxRequest&, SandboxResponse& res) {
            Replies::html(res, 200, WikiPages::index());
        });
    }
    m_routes.Get("/wiki/{any}",
                 RouteTable::PartHandler([this](const SandboxRequest& req, const std::string& name,
                                                SandboxResponse& res) {
                     const ApiMethod* method = findApiMethod(name);
                     // An unknown name still matches this route, so the 404 page is written here
                     // and not by errorPage().
                     if (!method) return Replies::html(res, 404, WikiPages::notFound(req.path));
                     Replies::html(res, 200, WikiPages::method(*method, m_context.rootUrl));
                 }));
}

int SandboxServer::bind(int port) {
    const int bound = m_transport.bind("127.0.0.1", port);
    if (bound <= 0)
        throw ListenError("cannot listen on 127.0.0.1:" + std::to_string(port) +
                          " (is the port already in use?)");
    m_port = bound;
    // Built from the port actually taken, since port may be 0. Handlers read it without a lock,
    // which is why it is set before run().
    m_context.rootUrl = "http://127.0.0.1:" + std::to_string(bound);
    return bound;
}

void SandboxServer::run() { m_transport.run(); }

int SandboxServer::start(int port) {
    // Binding on the caller's thread lets ListenError reach the caller; thrown inside the new
    // thread it would end the process.
    const int bound = bind(port);
    m_thread = std::thread([this] { run(); });
    while (!m_transport.isRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return bound;
}

void SandboxServer::stop() {
    // The transport is stopped first, because join() waits for run() to return. After a join the
    // thread is no longer joinable, so the destructor's call following an explicit stop() skips
    // it.
    m_transport.stop();
    if (m_thread.joinable()) m_thread.join();
}
