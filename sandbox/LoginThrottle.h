#pragma once

#include <QtGlobal>
#include <mutex>
#include <string>
#include <unordered_map>

#include "sandbox/SandboxClock.h"

// Slows password guessing down per login key: after kFreeFailures wrong
// passwords in a row, each further attempt must wait a delay that doubles
// with every failure, from kFirstDelayMs up to kMaxDelayMs. An attempt made
// too early is refused without looking at the password, so waiting costs a
// guesser and tells him nothing.
//
// Keys are kept as digests, so a long name costs no more than a short one.
// Each kind of key has a table of its own: made-up names fill only theirs
// and push out only each other, never a real account's count nor a known
// browser's. Thread-safe.
class LoginThrottle {
public:
    static constexpr int kFreeFailures = 3;
    static constexpr qint64 kFirstDelayMs = 1000;
    static constexpr qint64 kMaxDelayMs = 60000;
    // Failures this long after the last one no longer count.
    static constexpr qint64 kForgetAfterMs = 900000;
    // Keys of one kind tracked at most; past it the least recently failed goes.
    static constexpr size_t kMaxKeys = 1000;

    enum class Kind {
        Account,  // a real account, tried from a browser it has not let in before
        Browser,  // a browser holding a device cookie for the account it tries
        Unknown,  // a name that is no account
    };

    explicit LoginThrottle(SandboxMsClock clock);

    // 0 when the key may try now, or the milliseconds left to wait.
    qint64 msToWait(Kind kind, const std::string& key) const;
    void failed(Kind kind, const std::string& key);
    void succeeded(Kind kind, const std::string& key);

    size_t tracked(Kind kind) const;

    static qint64 delayAfter(int failures);

private:
    struct Failures {
        int count = 0;
        qint64 last = 0;
    };
    using Table = std::unordered_map<std::string, Failures>;

    static std::string digest(const std::string& key);
    Table& table(Kind kind) { return m_tables[static_cast<int>(kind)]; }
    const Table& table(Kind kind) const { return m_tables[static_cast<int>(kind)]; }
    void makeRoom(Table& table, qint64 now);

    const SandboxMsClock m_clock;
    mutable std::mutex m_mutex;
    Table m_tables[3];
};
