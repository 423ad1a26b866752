#pragma once

#include <string>

#include "sandbox/SandboxConfig.h"

// A live access token from a running sandbox, got as a browser and the
// program get it: the login form, then the code's exchange. Empty on failure.
std::string sandboxToken(int port, const SandboxConfig& config);

// A configuration for a sandbox that only a benchmark talks to.
SandboxConfig benchConfig();
