#pragma once

#include <QtGlobal>
#include <mutex>
#include <string>
#include <unordered_map>

#include "sandbox/SandboxClock.h"

// Slows password guessing down per account: after kFreeFailures wrong
// passwords in a row, each further attempt must wait a delay that doubles
// with every failure, up to kMaxDelay. An attempt made too early is refused
// without looking at the password, so waiting costs a guesser and tells him
// nothing. Thread-safe.
class LoginThrottle {
public:
    static constexpr int kFreeFailures = 3;
    static constexpr qint64 kMaxDelay = 60;
    // Failures this long after the last one no longer count.
    static constexpr qint64 kForgetAfter = 900;
    // Names tried beyond this push out the least recently failed.
    static constexpr size_t kMaxAccounts = 1000;

    explicit LoginThrottle(SandboxClock clock);

    // 0 when the account may try now, or the seconds left to wait.
    qint64 secondsToWait(const std::string& account) const;
    void failed(const std::string& account);
    void succeeded(const std::string& account);

    size_t trackedAccounts() const;

private:
    struct Failures {
        int count = 0;
        qint64 last = 0;
    };

    static qint64 delayAfter(int failures);
    void forgetOld(qint64 now);

    const SandboxClock m_clock;
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, Failures> m_failures;
};
