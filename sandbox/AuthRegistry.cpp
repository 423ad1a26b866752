/*
 * Issues and checks the OAuth codes and access tokens for one registered app and one account.
 * issueCode() stores a code, exchangeCode() trades it once for a token, refresh() uses the same
 * code to replace that token, and uidForToken() resolves tokens for API calls. A used code stays
 * in m_codes and names its current token in m_tokens, so the two maps must change together. Those
 * four methods hold m_mutex throughout; codeFor(), newToken(), count() and dropOldest() rely on
 * the caller holding it.
 */
#include "sandbox/AuthRegistry.h"

#include "sandbox/ApiErrors.h"
#include "sandbox/RandomText.h"

AuthRegistry::AuthRegistry(SandboxConfig config, std::string uid, SandboxClock clock)
    : m_config(std::move(config)), m_uid(std::move(uid)), m_clock(std::move(clock)) {}

bool AuthRegistry::isRegisteredClient(const std::string& clientId) const {
    return clientId == m_config.appKey;
}

bool AuthRegistry::isRegisteredRedirect(const std::string& redirectUri) const {
    return redirectUri == m_config.redirectUri;
}

bool AuthRegistry::checkLogin(const std::string& account, const std::string& password) const {
    // Both comparisons are made before they are joined, so a wrong account does not skip the one
    // of the password.
    const bool accountOk = account == m_config.account;
    const bool passwordOk = RandomText::sameSecret(password, m_config.password);
    return accountOk && passwordOk;
}

std::string AuthRegistry::issueCode(const std::string& clientId, const std::string& redirectUri) {
    std::lock_guard lock(m_mutex);
    const qint64 now = m_clock();
    // Only codes never exchanged are cleared by age. Exchanged ones must stay, since refresh()
    // looks them up.
    std::erase_if(m_codes, [&](const auto& item) {
        return !item.second.exchanged && now - item.second.issuedAt > kCodeLifetime;
    });
    while (count(false) >= kMaxPendingCodes) dropOldest(false);
    std::string code;
    do code = RandomText::alphanumeric(kCodeLength);
    while (m_codes.count(code));
    // The rising order number ranks codes by age even when several are issued at the same clock
    // reading.
    m_codes[code] = CodeEntry{clientId, redirectUri, now, 0, m_nextOrder++, false, {}};
    return code;
}

void AuthRegistry::checkClient(const TokenRequest& request) const {
    if (!isRegisteredClient(request.clientId)) throw ApiErrors::invalidClient("client_id不存在");
    if (!RandomText::sameSecret(request.clientSecret, m_config.appSecret))
        throw ApiErrors::invalidClient("client_secret错误");
    if (!isRegisteredRedirect(request.redirectUri))
        throw ApiErrors::redirectMismatch("redirect_uri与应用登记的回调地址不一致");
}

// An unknown code and one issued to another client get the same answer. Age and use are left to
// the callers, as exchangeCode() and refresh() need opposite states. The reference holds until the
// entry is erased.
AuthRegistry::CodeEntry& AuthRegistry::codeFor(const TokenRequest& request) {
    const auto it = m_codes.find(request.code);
    if (it == m_codes.end() || it->second.clientId != request.clientId)
        throw ApiErrors::invalidGrant("code不存在或已失效");
    if (it->second.redirectUri != request.redirectUri)
        throw ApiErrors::redirectMismatch("redirect_uri与获取code时的不一致");
    return it->second;
}

TokenGrant AuthRegistry::newToken(CodeEntry& entry, qint64 now) {
    std::string token;
    do token = RandomText::alphanumeric(kTokenLength);
    while (m_tokens.count(token));
    m_tokens[token] = TokenEntry{m_uid, now + kTokenLifetime};
    // Without this link refresh() and dropOldest() could not find the token to remove.
    entry.token = token;
    return TokenGrant{token, kTokenLifetime, m_uid};
}

TokenGrant AuthRegistry::exchangeCode(const TokenRequest& request) {
    std::lock_guard lock(m_mutex);
    checkClient(request);
    CodeEntry& entry = codeFor(request);
    // Tested before the age, so that a used code is never erased below as expired, which would
    // leave its token without an entry.
    if (entry.exchanged) throw ApiErrors::invalidGrant("code已被使用过");
    const qint64 now = m_clock();
    if (now - entry.issuedAt > kCodeLifetime) {
        // entry dangles from here on, so nothing may use it before the throw.
        m_codes.erase(request.code);
        throw ApiErrors::invalidGrant("code已过期");
    }
    // Make room first, so that the grant made below is never the one dropped.
    while (count(true) >= kMaxGrants) dropOldest(true);
    entry.exchanged = true;
    entry.exchangedAt = now;
    return newToken(entry, now);
}

TokenGrant AuthRegistry::refresh(const TokenRequest& request) {
    std::lock_guard lock(m_mutex);
    checkClient(request);
    CodeEntry& entry = codeFor(request);
    if (!entry.exchanged) throw ApiErrors::invalidGrant("该code尚未换取过access_token");
    const qint64 now = m_clock();
    // Counted from the exchange: refreshing leaves exchangedAt alone and so does not extend the
    // period.
    if (now - entry.exchangedAt > kRefreshLifetime)
        throw ApiErrors::invalidGrant("code换取access_token已超过30天，请重新授权");
    // The old token stops working at once, which keeps one token per code.
    m_tokens.erase(entry.token);
    return newToken(entry, now);
}

std::optional<std::string> AuthRegistry::uidForToken(const std::string& token) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_tokens.find(token);
    // A token is refused from the very second expiresAt is reached. Expired entries stay in the
    // map until refresh() or dropOldest() removes them.
    if (it == m_tokens.end() || m_clock() >= it->second.expiresAt) return std::nullopt;
    return it->second.uid;
}

size_t AuthRegistry::count(bool exchanged) const {
    size_t n = 0;
    for (const auto& item : m_codes) n += item.second.exchanged == exchanged ? 1 : 0;
    return n;
}

// Pending and exchanged codes have separate limits, so only the chosen group is searched. Oldest
// means issued first, not exchanged first. With none in the group nothing happens.
void AuthRegistry::dropOldest(bool exchanged) {
    auto oldest = m_codes.end();
    for (auto it = m_codes.begin(); it != m_codes.end(); ++it) {
        if (it->second.exchanged == exchanged &&
            (oldest == m_codes.end() || it->second.order < oldest->second.order))
            oldest = it;
    }
    if (oldest == m_codes.end()) return;
    if (exchanged) m_tokens.erase(oldest->second.token);
    m_codes.erase(oldest);
}
