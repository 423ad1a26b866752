/*
 * Keeps a failure count and the time of the last failure for each account, all under one mutex. A
 * caller asks for the wait first, then reports how the password check went; a success drops the
 * entry, so counting starts again from zero.
 */
#include "sandbox/LoginThrottle.h"

#include <algorithm>

LoginThrottle::LoginThrottle(SandboxClock clock) : m_clock(std::move(clock)) {}

qint64 LoginThrottle::delayAfter(int failures) {
    if (failures <= kFreeFailures) return 0;
    // The fourth failure gives 0 doublings and 1 second, the ninth 5 and 32. From the tenth on the
    // cap is returned without shifting, so a large count cannot overflow the shift.
    const int doublings = failures - kFreeFailures - 1;
    return doublings >= 6 ? kMaxDelay : std::min<qint64>(kMaxDelay, qint64(1) << doublings);
}

qint64 LoginThrottle::secondsToWait(const std::string& account) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_failures.find(account);
    if (it == m_failures.end()) return 0;
    const qint64 now = m_clock();
    if (now - it->second.last >= kForgetAfter) return 0;
    return std::max<qint64>(0, it->second.last + delayAfter(it->second.count) - now);
}

// Call with the mutex held. It leaves at least one free place for the entry about to be added.
void LoginThrottle::forgetOld(qint64 now) {
    std::erase_if(m_failures,
                  [&](const auto& item) { return now - item.second.last >= kForgetAfter; });
    while (m_failures.size() >= kMaxAccounts) {
        const auto oldest = std::min_element(
            m_failures.begin(), m_failures.end(),
            [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
        m_failures.erase(oldest);
    }
}

void LoginThrottle::failed(const std::string& account) {
    std::lock_guard lock(m_mutex);
    const qint64 now = m_clock();
    auto it = m_failures.find(account);
    // A stale entry is removed rather than counted on, so this failure becomes the first of a new
    // row.
    if (it != m_failures.end() && now - it->second.last >= kForgetAfter) {
        m_failures.erase(it);
        it = m_failures.end();
    }
    if (it == m_failures.end()) {
        forgetOld(now);
        it = m_failures.emplace(account, Failures{}).first;
    }
    ++it->second.count;
    it->second.last = now;
}

void LoginThrottle::succeeded(const std::string& account) {
    std::lock_guard lock(m_mutex);
    m_failures.erase(account);
}

size_t LoginThrottle::trackedAccounts() const {
    std::lock_guard lock(m_mutex);
    return m_failures.size();
}
