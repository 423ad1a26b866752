#include "sandbox/Replies.h"

#include "sandbox/ApiJson.h"

namespace Replies {

namespace {

// As the library's set_content, without copying the body.
void setContent(httplib::Response& res, std::string body, const char* type) {
    res.body = std::move(body);
    res.headers.erase("Content-Type");
    res.set_header("Content-Type", type);
}

}  // namespace

void json(httplib::Response& res, int status, std::string body) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    setContent(res, std::move(body), "application/json; charset=utf-8");
}

void error(httplib::Response& res, const ApiError& error, const std::string& requestPath) {
    json(res, error.httpStatus(), ApiJson::error(error, requestPath));
}

void html(httplib::Response& res, int status, std::string page) {
    res.status = status;
    // No other site may frame a page, least of all the login form.
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Content-Security-Policy", "frame-ancestors 'none'");
    setContent(res, std::move(page), "text/html; charset=utf-8");
}

}  // namespace Replies
