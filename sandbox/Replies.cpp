#include "sandbox/Replies.h"

#include "sandbox/ApiJson.h"

namespace Replies {

void json(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(body, "application/json; charset=utf-8");
}

void error(httplib::Response& res, const ApiError& error, const std::string& requestPath) {
    json(res, error.httpStatus(), ApiJson::error(error, requestPath));
}

void html(httplib::Response& res, int status, const std::string& page) {
    res.status = status;
    // No other site may frame a page, least of all the login form.
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Content-Security-Policy", "frame-ancestors 'none'");
    res.set_content(page, "text/html; charset=utf-8");
}

}  // namespace Replies
