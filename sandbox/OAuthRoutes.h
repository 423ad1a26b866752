#pragma once

#include <httplib.h>

#include "sandbox/SandboxContext.h"

// /oauth2/authorize (page and login), /oauth2/access_token, /oauth2/default.html
void installOAuthRoutes(httplib::Server& server, SandboxContext& context);
