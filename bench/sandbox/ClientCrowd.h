#pragma once

#include <chrono>
#include <string>

// Many clients connecting to 127.0.0.1:port at once, each sending one
// request and reading its answer up to the server's close.
struct CrowdResult {
    size_t clients = 0;
    size_t answered200 = 0;
    double seconds = 0;
};

CrowdResult connectAtOnce(int port, size_t clients, const std::string& request,
                          std::chrono::seconds limit);
