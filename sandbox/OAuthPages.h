#pragma once

#include <string>

// The pages a user sees in the login browser. Every reflected value is escaped.
namespace OAuthPages {

// The login form; message (may be empty) says why it is shown again.
std::string login(const std::string& clientId, const std::string& redirectUri,
                  const std::string& account, const std::string& message);

// A refusal that does not redirect anywhere.
std::string error(const std::string& message);

// The registered redirect address's page: the authorization is done.
std::string done();

}  // namespace OAuthPages
