#pragma once

#include "sandbox/SandboxMessage.h"

#include <string>

// The status line and header lines of an answer, as the sandbox has always
// written them: the headers in the order of their names (case aside), with
// Content-Length, a Content-Type for a body that has none, and either
// "Connection: close" or the keep-alive time added.
namespace AnswerHead {

// Adds the headers named above to res and returns the head, blank line included.
std::string format(const SandboxRequest& req, SandboxResponse& res, bool closing,
                   int keepAliveSeconds);

// The reason phrase of a status.
const char* reason(int status);

}  // namespace AnswerHead
