#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/LoopbackServer.h"

// Answers no well-behaved server gives, as scripts for LoopbackServer.
namespace answers {

// The head of an answer: status line ("200 OK"), the given header lines, and the blank line.
std::string head(const std::string& status, const std::vector<std::string>& headerLines);

// A whole answer of that status, type and body; before runs once the request is in.
LoopbackServer::Reply canned(int status, std::string contentType, std::string body,
                             std::function<void()> before = {});

// Writes exactly these bytes, then closes.
LoopbackServer::Script bytes(std::string bytes);
// Closes inside the head, after "HTTP/1.1 200 OK\r\nContent-Le".
LoopbackServer::Script closeMidHead();
// Announces a body of `announced` bytes, sends `sent` of them ('x'), then closes.
LoopbackServer::Script closeMidBody(size_t announced, size_t sent);
// A chunked answer that never ends: one chunk every `everyMs` until the
// client goes or the server stops.
LoopbackServer::Script endlessChunks(std::string chunk = "tick\n", int everyMs = 50);
// A whole answer (head and body) sent `step` bytes at a time, `everyMs` apart.
LoopbackServer::Script slowDrip(std::string answer, size_t step = 1, int everyMs = 10);

// Reads the request, then answers only after LoopbackServer::release() (or never).
LoopbackServer::Reply stall();
// A redirect to location (absolute, or a path on the same server).
LoopbackServer::Reply redirect(int status, std::string location);

// Passes each request on to 127.0.0.1:port and brings its answer back
// untouched, so that the server records what a client sent to the one
// behind it. The request goes on as it came but for "Connection: close" (the
// answer ends with the connection) and no "Expect" (its body is in already).
// The body must be kept whole (no keepBodyAtMost). Nothing listening there,
// or no answer within 20 s, gives "502 Bad Gateway".
LoopbackServer::Reply forwardTo(int port);

}  // namespace answers

// The head of an answer, under the name the fault tests know.
inline std::string answerHead(const std::string& status, const std::vector<std::string>& headers) {
    return answers::head(status, headers);
}
