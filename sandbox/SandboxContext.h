#pragma once

#include <string>

#include "sandbox/AuthRegistry.h"
#include "sandbox/LoginThrottle.h"
#include "sandbox/StatusStore.h"

// Everything the routes share. rootUrl is set once the port is bound, before
// the first request is served, and only read afterwards.
struct SandboxContext {
    AuthRegistry auth;
    StatusStore statuses;
    LoginThrottle logins;
    std::string rootUrl;
};
