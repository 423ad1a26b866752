/*
 * Logs in to a sandbox on this machine and returns an access token, and supplies the settings a
 * benchmark can start that sandbox with. The login form's answer carries a code, which a second
 * request trades for the token, so the sandbox must already be listening.
 */
#include "SandboxLogin.h"

#include <httplib.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

std::string sandboxToken(int port, const SandboxConfig& config) {
    httplib::Client cli("127.0.0.1", port);
    const httplib::Params form{{"client_id", config.appKey},
                               {"response_type", "code"},
                               {"redirect_uri", config.redirectUri},
                               {"account", config.account},
                               {"password", config.password}};
    const auto login = cli.Post("/oauth2/authorize", form);
    // Success is a redirect here. The client does not follow redirects by default, so Location can
    // still be read.
    if (!login || login->status != 302) return {};
    const std::string location = login->get_header_value("Location");
    // Everything after the mark is taken as the code, so it has to be the last parameter:
    // "?code=abc" gives "abc".
    const size_t mark = location.find("code=");
    if (mark == std::string::npos) return {};
    const std::string target =
        "/oauth2/access_token?grant_type=authorization_code&code=" + location.substr(mark + 5) +
        "&client_id=" + config.appKey + "&client_secret=" + config.appSecret +
        "&redirect_uri=" + config.redirectUri;
    const auto token = cli.Post(target.c_str(), "", 0, "application/x-www-form-urlencoded");
    if (!token || token->status != 200) return {};
    // A body that is not JSON or has no such string also ends as empty text.
    return QJsonDocument::fromJson(QByteArray::fromStdString(token->body))
        .object()
        .value("access_token")
        .toString()
        .toStdString();
}

SandboxConfig benchConfig() {
    return SandboxConfig{"5550001111", "b3nchs3cr3tb3nchs3cr3tb3nchs3cr3",
                         "http://127.0.0.1:8460/oauth2/default.html", "bench@quillo.local",
                         "bench-pw"};
}
