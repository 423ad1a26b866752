/*
 * Builds the answers that tests give LoopbackServer: ready-made Reply values, and scripts that
 * write raw bytes to the client at their own pace. A script owns a copy of its text, since it runs
 * later on a worker thread and may run for many connections. It ends an answer by returning,
 * because LoopbackServer then closes the connection. The loops also return as soon as send or hold
 * reports that the client has gone or the server is stopping.
 */
#include "tests/support/LoopbackAnswers.h"

#include <strings.h>

#include <cstdio>
#include <initializer_list>
#include <utility>

#include "tests/support/RawExchange.h"

namespace answers {

std::string head(const std::string& status, const std::vector<std::string>& headerLines) {
    std::string text = "HTTP/1.1 " + status + "\r\n";
    for (const std::string& line : headerLines) text += line + "\r\n";
    return text + "\r\n";
}

LoopbackServer::Reply canned(int status, std::string contentType, std::string body,
                             std::function<void()> before) {
    LoopbackServer::Reply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", std::move(contentType)}};
    reply.body = std::move(body);
    reply.before = std::move(before);
    return reply;
}

LoopbackServer::Script bytes(std::string bytes) {
    return [bytes = std::move(bytes)](LoopbackServer::Connection& c) { c.send(bytes); };
}

LoopbackServer::Script closeMidHead() { return bytes("HTTP/1.1 200 OK\r\nContent-Le"); }

LoopbackServer::Script closeMidBody(size_t announced, size_t sent) {
    return bytes(head("200 OK", {"Content-Type: text/plain",
                                 "Content-Length: " + std::to_string(announced)}) +
                 std::string(sent, 'x'));
}

LoopbackServer::Script endlessChunks(std::string chunk, int everyMs) {
    return [chunk = std::move(chunk), everyMs](LoopbackServer::Connection& c) {
        char size[32];
        // The size line is the chunk's length in hex: "tick\n" goes out as "5\r\ntick\n\r\n". An
        // empty chunk would become "0\r\n\r\n", which ends a chunked body.
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        const std::string framed = size + chunk + "\r\n";
        if (!c.send(head("200 OK", {"Content-Type: text/plain", "Transfer-Encoding: chunked"})))
            return;
        while (c.send(framed) && c.hold(everyMs)) {
        }
    };
}

LoopbackServer::Script slowDrip(std::string answer, size_t step, int everyMs) {
    return [answer = std::move(answer), step, everyMs](LoopbackServer::Connection& c) {
        // Five bytes with a step of 2 go as 2, 2 and 1 with two pauses, none after the last piece.
        // The step must be above 0, or at would not move.
        for (size_t at = 0; at < answer.size(); at += step) {
            if (!c.send(std::string_view(answer).substr(at, step))) return;
            if (at + step < answer.size() && !c.hold(everyMs)) return;
        }
    };
}

LoopbackServer::Reply stall() {
    LoopbackServer::Reply reply;
    reply.stall = true;
    return reply;
}

LoopbackServer::Reply redirect(int status, std::string location) {
    LoopbackServer::Reply reply;
    reply.status = status;
    reply.headers = {{"Location", std::move(location)}};
    reply.body = "moved";
    return reply;
}

namespace {

// The request's head without the header lines named, with "Connection: close".
std::string headClosing(const std::string& head, std::initializer_list<const char*> dropped) {
    std::string out;
    size_t at = 0;
    // Stops at the blank line, where end equals at: in "GET / HTTP/1.1\r\nHost: a\r\n\r\n" the
    // lines start at 0 and 16, and the loop ends at 25.
    for (size_t end; (end = head.find("\r\n", at)) != std::string::npos && end > at; at = end + 2) {
        const std::string line = head.substr(at, end - at);
        const std::string name = line.substr(0, line.find(':'));
        bool drop = false;
        for (const char* d : dropped) drop = drop || strcasecmp(name.c_str(), d) == 0;
        // The line at 0 is the request line, which must stay whatever it holds.
        if (!drop || at == 0) out += line + "\r\n";
    }
    return out + "Connection: close\r\n\r\n";
}

}  // namespace

LoopbackServer::Reply forwardTo(int port) {
    LoopbackServer::Reply reply;
    reply.script = [port](LoopbackServer::Connection& c) {
        // This runs on the connection's own worker thread, so waiting for the other server holds
        // up this client alone.
        const LoopbackServer::Request& req = c.request();
        const auto answer = rawExchange(
            port, headClosing(req.head, {"Connection", "Expect", "Keep-Alive"}) + req.body, false);
        if (answer && !answer->empty())
            c.send(*answer);
        else
            c.send(head("502 Bad Gateway", {"Content-Length: 0", "Connection: close"}));
    };
    return reply;
}

}  // namespace answers
