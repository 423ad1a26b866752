#pragma once

#include <cstring>
#include <string>

// The value of "--name=value" on a benchmark's command line, or the fallback.
inline std::string BenchFlag(int argc, char** argv, const char* name,
                             const std::string& fallback = std::string()) {
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
            return argv[i] + prefix.size();
    return fallback;
}
