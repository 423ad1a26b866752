/*
 * Declares the helpers that fill in a response as JSON, as an API error or as an HTML page.
 */
#pragma once

#include "sandbox/SandboxMessage.h"

#include <string>

#include "sandbox/SandboxErrors.h"

namespace Replies {

void json(SandboxResponse& res, int status, std::string body);
void error(SandboxResponse& res, const ApiError& error, const std::string& requestPath);
void html(SandboxResponse& res, int status, std::string page);

}  // namespace Replies
