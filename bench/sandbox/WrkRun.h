#pragma once

#include <string>

// One wrk run on kept-alive connections against 127.0.0.1:port with a Lua
// script, and the figures wrk reports.
struct WrkFigures {
    bool ran = false;
    double requestsPerSecond = 0;
    double p99Ms = 0;
    long long requests = 0;
    long long failed = 0;  // answers other than 2xx/3xx, and socket errors
};

WrkFigures runWrk(int port, int connections, int threads, int seconds, const std::string& script,
                  const std::string& scriptArgument);
