#include "sandbox/Replies.h"

#include "sandbox/ApiJson.h"

namespace Replies {

void json(SandboxResponse& res, int status, std::string body) {
    res.status = status;
    res.setHeader("Cache-Control", "no-store");
    res.setContent(std::move(body), "application/json; charset=utf-8");
}

void error(SandboxResponse& res, const ApiError& error, const std::string& requestPath) {
    json(res, error.httpStatus(), ApiJson::error(error, requestPath));
}

void html(SandboxResponse& res, int status, std::string page) {
    res.status = status;
    // No other site may frame a page, least of all the login form.
    res.setHeader("X-Frame-Options", "DENY");
    res.setHeader("Content-Security-Policy", "frame-ancestors 'none'");
    res.setContent(std::move(page), "text/html; charset=utf-8");
}

}  // namespace Replies
