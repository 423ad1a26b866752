#pragma once

#include <httplib.h>

#include "sandbox/SandboxContext.h"

// /oauth2/authorize (page and login), /oauth2/access_token, /oauth2/default.html
void installOAuthRoutes(httplib::Server& server, SandboxContext& context);

// A login form's body, of any type, at most this large: a few short fields.
inline constexpr size_t kMaxLoginBodyBytes = 16 * 1024;
