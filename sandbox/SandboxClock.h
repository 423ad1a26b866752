#pragma once

#include <chrono>
#include <functional>

#include <QtGlobal>

// Seconds since the epoch; tests hand in a clock of their own to age codes.
using SandboxClock = std::function<qint64()>;

// Milliseconds, for waits shorter than a second or not a whole number of them.
using SandboxMsClock = std::function<qint64()>;

inline qint64 systemSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

inline qint64 steadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
