#pragma once

#include <string>

#include "sandbox/SandboxClock.h"

// How a sandbox keeps its platform and tells time for logins.
struct SandboxOptions {
    // The database file; empty keeps everything in memory, gone at exit.
    std::string databasePath;
    // Login waits are measured on this clock.
    SandboxMsClock loginClock = steadyMilliseconds;
};
