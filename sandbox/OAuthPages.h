#pragma once

#include <optional>
#include <string>

// The pages a user sees in the login browser. Every reflected value is escaped.
namespace OAuthPages {

// What the login form carries back to the server, as hidden fields.
struct AuthorizeRequest {
    std::string clientId;
    std::string redirectUri;
    std::optional<std::string> state;  // the client's, returned on the redirect
};

// This platform's own test account, shown on its login page: the sandbox is a
// local test platform and its account is no secret from its user.
struct TestAccount {
    std::string account;
    std::string password;
};

// The login form; message (may be empty) says why it is shown again.
std::string login(const AuthorizeRequest& request, const std::string& account,
                  const std::string& message, const TestAccount& testAccount);

// A refusal that does not redirect anywhere.
std::string error(const std::string& message);

// The registered redirect address's page: the authorization is done.
std::string done();

}  // namespace OAuthPages
