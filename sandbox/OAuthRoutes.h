#pragma once

#include <httplib.h>

#include "sandbox/SandboxContext.h"

// /oauth2/authorize (page and login), /oauth2/access_token, /oauth2/default.html
void installOAuthRoutes(httplib::Server& server, SandboxContext& context);

// A login form's body, of any type, at most this large: a few short fields.
inline constexpr size_t kMaxLoginBodyBytes = 16 * 1024;

// Before the body is read: a login whose declared length is over the limit is
// answered 413 and its connection closed, its body never read. True when so.
bool refuseLoginBodyUnread(const httplib::Request& req, httplib::Response& res);
