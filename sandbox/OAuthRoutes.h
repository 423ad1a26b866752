#pragma once

#include "sandbox/RouteTable.h"

#include "sandbox/SandboxContext.h"

// /oauth2/authorize (page and login), /oauth2/access_token, /oauth2/default.html
void installOAuthRoutes(RouteTable& server, SandboxContext& context);

// A login form's body, of any type, at most this large: a few short fields.
inline constexpr size_t kMaxLoginBodyBytes = 16 * 1024;

// From a request's head: the most its body may hold when it is a login, so
// that a larger one is refused before it is read; 0 for any other request.
size_t loginBodyLimit(const SandboxRequest& head);
