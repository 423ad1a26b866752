/*
 * Issues authorization codes, trades them for access tokens and tells whose token a call carries.
 * Codes and tokens live in maps in memory, which answer the lookups, and changes are also written
 * to the database, from which load() restores them. issueCode(), exchangeCode() and refresh() hold
 * m_mutex for their whole run, and the helper steps they call rely on that; the database lock is
 * taken inside it, never the other way round. A code stays after its exchange, because refresh()
 * asks for it again and its entry names the current token.
 */
#include "sandbox/AuthRegistry.h"

#include <algorithm>

#include "sandbox/ApiErrors.h"
#include "sandbox/InstanceSerial.h"
#include "sandbox/RandomText.h"

namespace {

// codes.token links a code to its current token and is empty until the exchange; ord keeps the
// order of issue.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS codes (
  code TEXT PRIMARY KEY, client_id TEXT NOT NULL, redirect_uri TEXT NOT NULL,
  issued_at INTEGER NOT NULL, exchanged_at INTEGER NOT NULL, ord INTEGER NOT NULL,
  exchanged INTEGER NOT NULL, token TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS tokens (
  token TEXT PRIMARY KEY, uid TEXT NOT NULL, expires_at INTEGER NOT NULL);
)";

}  // namespace

AuthRegistry::AuthRegistry(SandboxConfig config, std::string uid, SandboxClock clock,
                           std::shared_ptr<SandboxDatabase> db)
    : m_config(std::move(config)),
      m_uid(std::move(uid)),
      m_clock(std::move(clock)),
      m_db(std::move(db)),
      m_serial(nextInstanceSerial()) {
    // Runs without m_mutex, since no other thread can have the object yet.
    load();
}

void AuthRegistry::load() {
    std::lock_guard lock(m_db->lock());
    m_db->exec(kSchema);
    SandboxDatabase::Statement codes(*m_db,
                                     "SELECT code, client_id, redirect_uri, issued_at, "
                                     "exchanged_at, ord, exchanged, token FROM codes");
    while (codes.step()) {
        const auto order = quint64(codes.integer(5));
        m_codes[codes.text(0)] =
            CodeEntry{codes.text(1), codes.text(2),         codes.integer(3), codes.integer(4),
                      order,         codes.integer(6) != 0, codes.text(7)};
        // Continues the numbering: after orders 4 and 9 the next code gets 10, so dropOldest() can
        // still compare codes from before and after a restart.
        m_nextOrder = std::max(m_nextOrder, order + 1);
    }
    SandboxDatabase::Statement tokens(*m_db, "SELECT token, uid, expires_at FROM tokens");
    while (tokens.step()) m_tokens[tokens.text(0)] = TokenEntry{tokens.text(1), tokens.integer(2)};
}

void AuthRegistry::saveCode(const std::string& code, const CodeEntry& entry) {
    std::lock_guard lock(m_db->lock());
    SandboxDatabase::Statement(*m_db,
                               "INSERT OR REPLACE INTO codes (code, client_id, redirect_uri, "
                               "issued_at, exchanged_at, ord, exchanged, token) VALUES (?, ?, ?, "
                               "?, ?, ?, ?, ?)")
        .bind(1, code)
        .bind(2, entry.clientId)
        .bind(3, entry.redirectUri)
        .bind(4, entry.issuedAt)
        .bind(5, entry.exchangedAt)
        .bind(6, qint64(entry.order))
        .bind(7, qint64(entry.exchanged ? 1 : 0))
        .bind(8, entry.token)
        .run();
}

void AuthRegistry::eraseCode(const std::string& code) {
    std::lock_guard lock(m_db->lock());
    SandboxDatabase::Statement(*m_db, "DELETE FROM codes WHERE code = ?").bind(1, code).run();
}

void AuthRegistry::saveToken(const std::string& token, const TokenEntry& entry) {
    std::lock_guard lock(m_db->lock());
    SandboxDatabase::Statement(*m_db,
                               "INSERT OR REPLACE INTO tokens (token, uid, expires_at) VALUES (?, "
                               "?, ?)")
        .bind(1, token)
        .bind(2, entry.uid)
        .bind(3, entry.expiresAt)
        .run();
}

void AuthRegistry::eraseToken(const std::string& token) {
    std::lock_guard lock(m_db->lock());
    SandboxDatabase::Statement(*m_db, "DELETE FROM tokens WHERE token = ?").bind(1, token).run();
}

bool AuthRegistry::isRegisteredClient(const std::string& clientId) const {
    return clientId == m_config.appKey;
}

bool AuthRegistry::isRegisteredRedirect(const std::string& redirectUri) const {
    return redirectUri == m_config.redirectUri;
}

bool AuthRegistry::checkLogin(const std::string& account, const std::string& password) const {
    // Both comparisons are made before they are combined, so a wrong account doesn't skip the
    // password comparison.
    const bool accountOk = account == m_config.account;
    const bool passwordOk = RandomText::sameSecret(password, m_config.password);
    return accountOk && passwordOk;
}

std::string AuthRegistry::issueCode(const std::string& clientId, const std::string& redirectUri) {
    std::lock_guard lock(m_mutex);
    const qint64 now = m_clock();
    for (auto it = m_codes.begin(); it != m_codes.end();) {
        // Only codes never exchanged are cleared by age; an exchanged one is still needed by
        // refresh(). A code exactly kCodeLifetime old is kept, as exchangeCode() also accepts it.
        if (!it->second.exchanged && now - it->second.issuedAt > kCodeLifetime) {
            // The database goes first because it->first is gone once the map entry is erased.
            eraseCode(it->first);
            it = m_codes.erase(it);
        } else {
            ++it;
        }
    }
    while (count(false) >= kMaxPendingCodes) dropOldest(false);
    std::string code;
    do code = RandomText::alphanumeric(kCodeLength);
    while (m_codes.count(code));
    const CodeEntry entry{clientId, redirectUri, now, 0, m_nextOrder++, false, {}};
    // Saved first, so that if the write throws, the map holds no code that the database lacks.
    saveCode(code, entry);
    m_codes[code] = entry;
    return code;
}

void AuthRegistry::checkClient(const TokenRequest& request) const {
    if (!isRegisteredClient(request.clientId)) throw ApiErrors::invalidClient("client_id不存在");
    if (!RandomText::sameSecret(request.clientSecret, m_config.appSecret))
        throw ApiErrors::invalidClient("client_secret错误");
    if (!isRegisteredRedirect(request.redirectUri))
        throw ApiErrors::redirectMismatch("redirect_uri与应用登记的回调地址不一致");
}

// The reference points into m_codes, so the caller must hold m_mutex and must not erase this entry
// while using it.
AuthRegistry::CodeEntry& AuthRegistry::codeFor(const TokenRequest& request) {
    const auto it = m_codes.find(request.code);
    // Another client's code is answered just like an unknown one.
    if (it == m_codes.end() || it->second.clientId != request.clientId)
        throw ApiErrors::invalidGrant("code不存在或已失效");
    if (it->second.redirectUri != request.redirectUri)
        throw ApiErrors::redirectMismatch("redirect_uri与获取code时的不一致");
    return it->second;
}

// The caller saves the code entry afterwards.
TokenGrant AuthRegistry::newToken(CodeEntry& entry, qint64 now) {
    std::string token;
    do token = RandomText::alphanumeric(kTokenLength);
    while (m_tokens.count(token));
    const TokenEntry stored{m_uid, now + kTokenLifetime};
    saveToken(token, stored);
    m_tokens[token] = stored;
    entry.token = token;
    return TokenGrant{token, kTokenLifetime, m_uid};
}

TokenGrant AuthRegistry::exchangeCode(const TokenRequest& request) {
    std::lock_guard lock(m_mutex);
    checkClient(request);
    CodeEntry& entry = codeFor(request);
    if (entry.exchanged) throw ApiErrors::invalidGrant("code已被使用过");
    const qint64 now = m_clock();
    if (now - entry.issuedAt > kCodeLifetime) {
        eraseCode(request.code);
        m_codes.erase(request.code);
        throw ApiErrors::invalidGrant("code已过期");
    }
    // Make room first, so that the grant made below is never the one dropped.
    while (count(true) >= kMaxGrants) dropOldest(true);
    // Set only after the loop above: dropOldest(true) considers exchanged entries alone, so it
    // can't erase the one that entry refers to.
    entry.exchanged = true;
    entry.exchangedAt = now;
    const TokenGrant grant = newToken(entry, now);
    saveCode(request.code, entry);
    return grant;
}

TokenGrant AuthRegistry::refresh(const TokenRequest& request) {
    std::lock_guard lock(m_mutex);
    checkClient(request);
    CodeEntry& entry = codeFor(request);
    if (!entry.exchanged) throw ApiErrors::invalidGrant("该code尚未换取过access_token");
    const qint64 now = m_clock();
    // Counted from the exchange, which refreshing doesn't move, so refreshes don't prolong the
    // period.
    if (now - entry.exchangedAt > kRefreshLifetime)
        throw ApiErrors::invalidGrant("code换取access_token已超过30天，请重新授权");
    // The old token stops working here, so a code has at most one live token.
    forgetToken(entry.token);
    const TokenGrant grant = newToken(entry, now);
    saveCode(request.code, entry);
    return grant;
}

void AuthRegistry::forgetToken(const std::string& token) {
    eraseToken(token);
    m_tokens.erase(token);
    // Tells the threads' copies in uidForToken() that they may be out of date; one removal makes
    // all of them look again.
    m_tokensForgotten.fetch_add(1, std::memory_order_release);
}

std::optional<std::string> AuthRegistry::uidForToken(const std::string& token) const {
    // Every call of a client asks with the same token: each thread keeps the
    // last answer until a token is taken away, instead of every call taking
    // the registry's lock, which all threads would pass in turn.
    struct Known {
        quint64 registry = 0;
        quint64 forgotten = 0;
        std::string token;
        TokenEntry entry;
    };
    thread_local Known known;
    // Read before the map: if a token is taken away after this line, the copy carries the older
    // count and the next call looks again.
    const quint64 forgotten = m_tokensForgotten.load(std::memory_order_acquire);
    if (known.registry != m_serial || known.forgotten != forgotten || known.token != token) {
        std::lock_guard lock(m_mutex);
        const auto it = m_tokens.find(token);
        // Unknown tokens aren't remembered, so a token issued later is found at once and issuing
        // needs no change of the counter.
        if (it == m_tokens.end()) return std::nullopt;
        known = Known{m_serial, forgotten, token, it->second};
    }
    // Checked on each call, also for a remembered token, as expiry changes no counter. With
    // expiresAt 5000 the token works at 4999 and not at 5000. m_clock runs without the lock here,
    // so it has to bear calls from several threads.
    if (m_clock() >= known.entry.expiresAt) return std::nullopt;
    return known.entry.uid;
}

size_t AuthRegistry::count(bool exchanged) const {
    size_t n = 0;
    for (const auto& item : m_codes) n += item.second.exchanged == exchanged ? 1 : 0;
    return n;
}

void AuthRegistry::dropOldest(bool exchanged) {
    auto oldest = m_codes.end();
    for (auto it = m_codes.begin(); it != m_codes.end(); ++it) {
        // Compares order, not issuedAt, since several codes may share one clock reading. Of orders
        // 3, 5 and 8 it picks 3.
        if (it->second.exchanged == exchanged &&
            (oldest == m_codes.end() || it->second.order < oldest->second.order))
            oldest = it;
    }
    if (oldest == m_codes.end()) return;
    // Done first, because the token's text is in the entry erased below.
    if (exchanged) forgetToken(oldest->second.token);
    eraseCode(oldest->first);
    m_codes.erase(oldest);
}
