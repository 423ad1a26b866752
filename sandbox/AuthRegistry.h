#pragma once

#include <QtGlobal>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "sandbox/SandboxClock.h"
#include "sandbox/SandboxConfig.h"
#include "sandbox/SandboxDatabase.h"

// What a token request names, as the token endpoint received it.
struct TokenRequest {
    std::string clientId;
    std::string clientSecret;
    std::string redirectUri;
    std::string code;
};

struct TokenGrant {
    std::string accessToken;
    qint64 expiresIn = 0;
    std::string uid;
};

// Authorization codes and access tokens of the one registered application,
// kept in the sandbox's database as they change, so that a restart keeps the
// grants. Thread-safe. Failures throw ApiError and change nothing.
class AuthRegistry {
public:
    static constexpr qint64 kCodeLifetime = 600;
    static constexpr qint64 kTokenLifetime = 2592000;
    // A refresh works this long after the code's exchange, not forever.
    static constexpr qint64 kRefreshLifetime = 2592000;
    static constexpr size_t kMaxPendingCodes = 1000;
    static constexpr size_t kMaxGrants = 1000;
    static constexpr int kCodeLength = 32;
    static constexpr int kTokenLength = 40;

    AuthRegistry(SandboxConfig config, std::string uid, SandboxClock clock,
                 std::shared_ptr<SandboxDatabase> db);

    bool isRegisteredClient(const std::string& clientId) const;
    bool isRegisteredRedirect(const std::string& redirectUri) const;
    bool checkLogin(const std::string& account, const std::string& password) const;

    // A fresh single-use code for a client and redirect address already checked.
    std::string issueCode(const std::string& clientId, const std::string& redirectUri);

    // grant_type=authorization_code: the code must be unused and unexpired.
    TokenGrant exchangeCode(const TokenRequest& request);
    // grant_type=refresh_token: the code of an earlier exchange, at most
    // kRefreshLifetime after it; the token that exchange last produced is retired.
    TokenGrant refresh(const TokenRequest& request);

    // The user a live token belongs to.
    std::optional<std::string> uidForToken(const std::string& token) const;

private:
    struct CodeEntry {
        std::string clientId;
        std::string redirectUri;
        qint64 issuedAt = 0;
        qint64 exchangedAt = 0;
        quint64 order = 0;
        bool exchanged = false;
        std::string token;  // current token once exchanged
    };
    struct TokenEntry {
        std::string uid;
        qint64 expiresAt = 0;
    };

    void checkClient(const TokenRequest& request) const;
    CodeEntry& codeFor(const TokenRequest& request);
    TokenGrant newToken(CodeEntry& entry, qint64 now);
    void dropOldest(bool exchanged);
    size_t count(bool exchanged) const;
    void load();
    void saveCode(const std::string& code, const CodeEntry& entry);
    void eraseCode(const std::string& code);
    void saveToken(const std::string& token, const TokenEntry& entry);
    void eraseToken(const std::string& token);
    // Takes a token away, in the database and from what threads remember.
    void forgetToken(const std::string& token);

    const SandboxConfig m_config;
    const std::string m_uid;
    const SandboxClock m_clock;
    std::shared_ptr<SandboxDatabase> m_db;
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, CodeEntry> m_codes;
    std::unordered_map<std::string, TokenEntry> m_tokens;
    quint64 m_nextOrder = 0;
    // Tokens taken away so far; with the serial, tells a thread's last
    // answer (see uidForToken) whether it still holds.
    std::atomic<quint64> m_tokensForgotten{0};
    const quint64 m_serial;
};
