#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "app/BrowserControl.h"
#include "sandbox/SandboxConfig.h"

// Types the account and password into the sandbox's login form shown in the
// view and submits it, from the page's own world, as the user's keyboard and
// click would. False when the form is not there or the page did not answer.
inline bool submitSandboxLogin(BrowserControl* view, const SandboxConfig& config,
                               int timeoutMs = 20000) {
    const QString args =
        QString::fromUtf8(QJsonDocument(QJsonArray{QString::fromStdString(config.account),
                                                   QString::fromStdString(config.password)})
                              .toJson(QJsonDocument::Compact));
    const QString script = QStringLiteral(
                               "(function (account, password) {"
                               " var form = document.querySelector('form');"
                               " if (!form || !form.elements['account']) return false;"
                               " form.elements['account'].value = account;"
                               " form.elements['password'].value = password;"
                               " document.getElementById('grant').click();"
                               " return true; }).apply(null, ") +
                           args + QStringLiteral(")");
    QVariant result;
    bool done = false;
    view->page()->runJavaScript(script, QWebEngineScript::MainWorld, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    return QTest::qWaitFor([&] { return done; }, timeoutMs) && result.toBool();
}

// A loopback port that was free a moment ago; nothing listens on it now.
inline int unusedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

// Logs in through the sandbox's form as a browser would, without a window:
// the code from the redirect, or the empty text when the login failed.
inline QString sandboxLoginCode(int port, const SandboxConfig& config) {
    httplib::Client cli("127.0.0.1", port);
    const auto res =
        cli.Post("/oauth2/authorize", httplib::Params{{"client_id", config.appKey},
                                                      {"response_type", "code"},
                                                      {"redirect_uri", config.redirectUri},
                                                      {"account", config.account},
                                                      {"password", config.password}});
    if (!res || res->status != 302) return {};
    const std::string prefix = config.redirectUri + "?code=";
    const std::string location = res->get_header_value("Location");
    return location.rfind(prefix, 0) == 0 ? QString::fromStdString(location.substr(prefix.size()))
                                          : QString();
}
