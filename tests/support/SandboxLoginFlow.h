#pragma once

#include <string>

#include "sandbox/SandboxConfig.h"

// The login and token sequence against a running sandbox on 127.0.0.1:port,
// as a browser and the program go through it: the login form, the code from
// the redirect, then (when asked) the code's exchange at the token endpoint.
struct SandboxLoginResult {
    std::string code;
    std::string token;    // empty unless exchanged
    std::string cookie;   // the Set-Cookie of the good login, as sent
    std::string failure;  // empty on success, else the step and what came back
};

SandboxLoginResult sandboxLogin(int port, const SandboxConfig& config, bool exchange = true);

// A live access token, or the empty text when any step failed.
std::string sandboxToken(int port, const SandboxConfig& config);
