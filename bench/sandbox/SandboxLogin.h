#pragma once

#include "sandbox/SandboxConfig.h"
#include "tests/support/SandboxLoginFlow.h"

// A configuration for a sandbox that only a benchmark talks to.
SandboxConfig benchConfig();
