#include "sandbox/AnswerHead.h"

namespace AnswerHead {

const char* reason(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 415:
            return "Unsupported Media Type";
        case 416:
            return "Range Not Satisfiable";
        case 422:
            return "Unprocessable Entity";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 507:
            return "Insufficient Storage";
        default:
            return "Internal Server Error";
    }
}

std::string format(const SandboxRequest& req, SandboxResponse& res, bool closing,
                   int keepAliveSeconds) {
    if (closing) {
        if (!res.hasHeader("Connection")) res.setHeader("Connection", "close");
    } else {
        res.setHeader("Keep-Alive", "timeout=" + std::to_string(keepAliveSeconds) + ", max=5");
    }
    if (!res.hasHeader("Content-Type") && !res.body.empty())
        res.setHeader("Content-Type", "text/plain");
    if (!res.hasHeader("Content-Length"))
        res.setHeader("Content-Length", std::to_string(res.body.size()));
    if (!res.hasHeader("Accept-Ranges") && req.method == "HEAD")
        res.setHeader("Accept-Ranges", "bytes");

    std::string head;
    head.reserve(256);
    head += "HTTP/1.1 ";
    head += std::to_string(res.status);
    head += ' ';
    head += reason(res.status);
    head += "\r\n";
    for (const auto& [name, value] : res.headers) {
        head += name;
        head += ": ";
        head += value;
        head += "\r\n";
    }
    head += "\r\n";
    return head;
}

}  // namespace AnswerHead
