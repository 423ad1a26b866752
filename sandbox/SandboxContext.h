#pragma once

#include <memory>
#include <string>

#include "sandbox/AuthRegistry.h"
#include "sandbox/DeviceCookies.h"
#include "sandbox/LoginThrottle.h"
#include "sandbox/SandboxConfig.h"
#include "sandbox/SandboxOptions.h"
#include "sandbox/StatusStore.h"

// Everything the routes share. rootUrl is set once the port is bound, before
// the first request is served, and only read afterwards.
struct SandboxContext {
    // Throws DatabaseError when the database cannot be opened.
    SandboxContext(SandboxConfig config, SandboxClock clock, const SandboxOptions& options);

    const SandboxConfig config;
    std::shared_ptr<SandboxDatabase> db;
    AuthRegistry auth;
    StatusStore statuses;
    LoginThrottle logins;
    DeviceCookies devices;
    std::string rootUrl;
};
