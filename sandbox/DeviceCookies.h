#pragma once

#include <optional>
#include <string>

// Cookies that mark a browser as one an account has logged in from before,
// so that a guesser's failures against the account do not lock that browser
// out. Each cookie is a random nonce and a MAC over the account and nonce
// under a key of this process: nothing is stored per cookie, and a cookie
// names one account only.
class DeviceCookies {
public:
    static constexpr const char* kName = "quillo_device";
    static constexpr int kNonceLength = 24;
    static constexpr long long kLifetimeSeconds = 30LL * 24 * 3600;

    DeviceCookies();

    // The cookie's value for a browser that has just logged in as account.
    std::string issue(const std::string& account) const;
    // The cookie's nonce when value was issued here for account.
    std::optional<std::string> verify(const std::string& value, const std::string& account) const;

    // The value of this cookie in a request's Cookie header, if any.
    static std::optional<std::string> fromHeader(const std::string& cookieHeader);
    // A Set-Cookie value for a fresh cookie.
    std::string setCookie(const std::string& account) const;

private:
    std::string mac(const std::string& account, const std::string& nonce) const;

    std::string m_key;
};
