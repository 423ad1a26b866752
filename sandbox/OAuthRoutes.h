#pragma once

#include "sandbox/RouteTable.h"

#include "sandbox/SandboxContext.h"

// /oauth2/authorize (page and login), /oauth2/access_token, /oauth2/default.html
void installOAuthRoutes(RouteTable& server, SandboxContext& context);
