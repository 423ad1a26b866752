#include "tests/support/SandboxLoginFlow.h"

#include <httplib.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

SandboxLoginResult sandboxLogin(int port, const SandboxConfig& config, bool exchange) {
    SandboxLoginResult result;
    httplib::Client cli("127.0.0.1", port);
    cli.set_read_timeout(30, 0);
    cli.set_write_timeout(30, 0);
    const auto login =
        cli.Post("/oauth2/authorize", httplib::Params{{"client_id", config.appKey},
                                                      {"response_type", "code"},
                                                      {"redirect_uri", config.redirectUri},
                                                      {"account", config.account},
                                                      {"password", config.password}});
    if (!login) {
        result.failure = "login: no answer";
        return result;
    }
    if (login->status != 302) {
        result.failure = "login: " + std::to_string(login->status) + " " + login->body;
        return result;
    }
    const std::string location = login->get_header_value("Location");
    const std::string prefix = config.redirectUri + "?code=";
    if (location.rfind(prefix, 0) != 0) {
        result.failure = "login: redirected to " + location;
        return result;
    }
    result.code = location.substr(prefix.size());
    result.cookie = login->get_header_value("Set-Cookie");
    if (!exchange) return result;
    const std::string target =
        "/oauth2/access_token?grant_type=authorization_code&code=" + result.code +
        "&client_id=" + config.appKey + "&client_secret=" + config.appSecret +
        "&redirect_uri=" + config.redirectUri;
    const auto token = cli.Post(target.c_str(), "", 0, "application/x-www-form-urlencoded");
    if (!token || token->status != 200) {
        result.failure = "token: " + (token ? std::to_string(token->status) + " " + token->body
                                            : std::string("no answer"));
        return result;
    }
    result.token = QJsonDocument::fromJson(QByteArray::fromStdString(token->body))
                       .object()
                       .value("access_token")
                       .toString()
                       .toStdString();
    if (result.token.empty()) result.failure = "token: no access_token in " + token->body;
    return result;
}

std::string sandboxToken(int port, const SandboxConfig& config) {
    return sandboxLogin(port, config).token;
}
