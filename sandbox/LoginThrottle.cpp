/*
 * Counts login failures in a row per key and turns the count into a wait. A caller asks msToWait()
 * first, then reports the attempt through failed(), which raises the count and restarts the wait,
 * or succeeded(), which deletes the entry. These three share one mutex and look keys up by their
 * SHA-256 digest.
 */
#include "sandbox/LoginThrottle.h"

#include <QCryptographicHash>
#include <algorithm>

LoginThrottle::LoginThrottle(SandboxMsClock clock) : m_clock(std::move(clock)) {}

qint64 LoginThrottle::delayAfter(int failures) {
    if (failures < kFreeFailures) return 0;
    const int doublings = failures - kFreeFailures;
    // The third failure gives 1000 << 0 = 1000 ms and the eighth 1000 << 5 = 32000. From the ninth
    // on, 64000 or more would pass the cap, so 60000 is returned without shifting, which also
    // keeps a large count from overflowing the shift.
    return doublings >= 6 ? kMaxDelayMs : std::min(kMaxDelayMs, kFirstDelayMs << doublings);
}

std::string LoginThrottle::digest(const std::string& key) {
    return QCryptographicHash::hash(QByteArrayView(key.data(), qsizetype(key.size())),
                                    QCryptographicHash::Sha256)
        .toStdString();
}

qint64 LoginThrottle::msToWait(Kind kind, const std::string& key) const {
    std::lock_guard lock(m_mutex);
    const Table& failures = table(kind);
    const auto it = failures.find(digest(key));
    if (it == failures.end()) return 0;
    const qint64 now = m_clock();
    if (now - it->second.last >= kForgetAfterMs) return 0;
    return std::max<qint64>(0, it->second.last + delayAfter(it->second.count) - now);
}

void LoginThrottle::makeRoom(Table& failures, qint64 now) {
    std::erase_if(failures,
                  [&](const auto& item) { return now - item.second.last >= kForgetAfterMs; });
    // Goes below the limit, not just down to it, because failed() inserts one entry right
    // afterwards.
    while (failures.size() >= kMaxKeys) {
        const auto oldest = std::min_element(
            failures.begin(), failures.end(),
            [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
        failures.erase(oldest);
    }
}

void LoginThrottle::failed(Kind kind, const std::string& key) {
    std::lock_guard lock(m_mutex);
    Table& failures = table(kind);
    const qint64 now = m_clock();
    const std::string id = digest(key);
    auto it = failures.find(id);
    if (it != failures.end() && now - it->second.last >= kForgetAfterMs) {
        failures.erase(it);
        it = failures.end();
    }
    if (it == failures.end()) {
        makeRoom(failures, now);
        it = failures.emplace(id, Failures{}).first;
    }
    ++it->second.count;
    it->second.last = now;
}

void LoginThrottle::succeeded(Kind kind, const std::string& key) {
    std::lock_guard lock(m_mutex);
    table(kind).erase(digest(key));
}

size_t LoginThrottle::tracked(Kind kind) const {
    std::lock_guard lock(m_mutex);
    return table(kind).size();
}
