#include "sandbox/SandboxServer.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "sandbox/ApiErrors.h"
#include "sandbox/ApiJson.h"
#include "sandbox/ApiRoutes.h"
#include "sandbox/HtmlText.h"
#include "sandbox/LogLine.h"
#include "sandbox/OAuthPages.h"
#include "sandbox/OAuthRoutes.h"
#include "sandbox/Replies.h"
#include "sandbox/RequestInput.h"
#include "sandbox/SandboxErrors.h"
#include "sandbox/WikiPages.h"

namespace {

GatedServer::Settings gateSettings() {
    GatedServer::Settings settings;
    settings.limits.maxHeadBytes = SandboxServer::kMaxHeadBytes;
    settings.limits.maxHeaderLines = SandboxServer::kMaxHeadLines;
    settings.limits.maxBodyBytes = SandboxServer::kMaxBodyBytes;
    settings.headTimeout = std::chrono::seconds(SandboxServer::kHeadSeconds);
    // Waiting connections hold a socket each and up to about 80 KB: keep
    // within the process's descriptors and well under 100 MB.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    settings.maxWaiting = std::clamp<size_t>(files.rlim_cur > 128 ? files.rlim_cur - 128 : 64, 64,
                                             SandboxServer::kMaxWaiting);
    settings.workers = std::max(8u, std::thread::hardware_concurrency());
    settings.uploadWorkers = SandboxServer::kUploadWorkers;
    return settings;
}

const char* reason(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 408:
            return "Request Timeout";
        case 413:
            return "Payload Too Large";
        case 431:
            return "Request Header Fields Too Large";
        default:
            return "Error";
    }
}

ApiError gateRefusal(int status) {
    switch (status) {
        case 408:
            return ApiErrors::requestTimeout();
        case 413:
            return ApiErrors::payloadTooLarge();
        case 431:
            return ApiErrors::headTooLarge();
        default:
            return ApiErrors::badRequest("Content-Length不合法");
    }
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
        default:
            return ApiError(status, "bad_request", ApiErrors::kBadRequest, "请求格式错误");
    }
}

std::string indexPage() {
    return HtmlText::page(
        "Quillo 开放平台沙盒",
        {"<h1>Quillo 开放平台沙盒</h1>", "<ul>", "<li>授权页：/oauth2/authorize</li>",
         "<li>令牌：POST /oauth2/access_token</li>", "<li>接口：/2/&lt;接口&gt;.json</li>",
         "<li><a href=\"/wiki/\">接口文档</a></li>", "</ul>"});
}

}  // namespace

SandboxServer::SandboxServer(SandboxConfig config, SandboxClock clock, SandboxOptions options)
    : m_http(gateSettings(),
             [this](int status, const std::string& received) { return refusal(status, received); }),
      m_context(std::move(config), std::move(clock), options) {
    m_http.set_payload_max_length(kMaxBodyBytes);
    // The library's default adds SO_REUSEPORT, with which a second server binds
    // a port already in use and takes half its connections. Plain reuse only.
    m_http.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    installRoutes();
}

SandboxServer::~SandboxServer() { stop(); }

void SandboxServer::setLog(std::function<void(const std::string&)> log) { m_log = std::move(log); }

void SandboxServer::log(const std::string& line) const {
    if (m_log) m_log(line);
}

// The whole answer to a request the gate refused before the library saw it.
std::string SandboxServer::refusal(int status, const std::string& received) const {
    log(LogLine::fromHead(received, status));
    const std::string body =
        ApiJson::error(gateRefusal(status), LogLine::safePath(LogLine::targetOf(received)));
    return "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
           "\r\nContent-Type: application/json; charset=utf-8\r\nCache-Control: no-store\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

void SandboxServer::installRoutes() {
    m_http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (refuseLoginBodyUnread(req, res)) return httplib::Server::HandlerResponse::Handled;
        // The request object is the library's own, not const underneath.
        RequestInput::prepareBody(const_cast<httplib::Request&>(req));
        return httplib::Server::HandlerResponse::Unhandled;
    });
    m_http.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request& req, httplib::Response& res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            if (req.path.rfind("/wiki", 0) == 0) {
                Replies::html(res, res.status, WikiPages::notFound(req.path));
            } else if (req.path.rfind("/oauth2/authorize", 0) == 0) {
                Replies::html(res, res.status, OAuthPages::error("请求格式错误。"));
            } else {
                const int status = res.status;
                Replies::error(res, libraryRefusal(status), req.path);
            }
            return httplib::Server::HandlerResponse::Handled;
        }));
    m_http.set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
            Replies::error(res, libraryRefusal(500), req.path);
        });
    m_http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        log(LogLine::format(req.method, req.target, res.status));
    });

    installOAuthRoutes(m_http, m_context);
    installApiRoutes(m_http, m_context);
    m_http.Get("/", [](const httplib::Request&, httplib::Response& res) {
        Replies::html(res, 200, indexPage());
    });
    m_http.Get("/wiki/?", [](const httplib::Request&, httplib::Response& res) {
        Replies::html(res, 200, WikiPages::index());
    });
    m_http.Get(R"(/wiki/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        const ApiMethod* method = findApiMethod(req.matches[1].str());
        if (!method) return Replies::html(res, 404, WikiPages::notFound(req.path));
        Replies::html(res, 200, WikiPages::method(*method, m_context.rootUrl));
    });
}

int SandboxServer::bind(int port) {
    const int bound = port == 0 ? m_http.bind_to_any_port("127.0.0.1")
                                : (m_http.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0)
        throw ListenError("cannot listen on 127.0.0.1:" + std::to_string(port) +
                          " (is the port already in use?)");
    m_http.widenBacklog();
    m_port = bound;
    m_context.rootUrl = "http://127.0.0.1:" + std::to_string(bound);
    return bound;
}

void SandboxServer::run() { m_http.listen_after_bind(); }

int SandboxServer::start(int port) {
    const int bound = bind(port);
    m_thread = std::thread([this] { run(); });
    while (!m_http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return bound;
}

void SandboxServer::stop() {
    m_http.stop();
    if (m_thread.joinable()) m_thread.join();
    m_http.shutdownGate();
}
