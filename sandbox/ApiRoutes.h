#pragma once

#include "sandbox/RouteTable.h"

#include "sandbox/SandboxContext.h"

// /2/<method> and /2/<method>.json for every method of apiMethods(), and the
// pictures at /pic/<id>.
void installApiRoutes(RouteTable& server, SandboxContext& context);
