#pragma once

#include <httplib.h>

#include <string>

#include "sandbox/SandboxErrors.h"

namespace Replies {

void json(httplib::Response& res, int status, std::string body);
void error(httplib::Response& res, const ApiError& error, const std::string& requestPath);
void html(httplib::Response& res, int status, std::string page);

}  // namespace Replies
