#include "tests/support/SandboxPlatform.h"

#include <QMutexLocker>
#include <QRandomGenerator>
#include <stdexcept>

#include "sandbox/SandboxErrors.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/SandboxLoginFlow.h"

int unusedLoopbackPort() {
    try {
        // Failure becomes 0, which start() counts as a spent attempt rather than an error.
        return LoopbackServer::closedPort();
    } catch (const std::exception&) {
        return 0;
    }
}

QString sandboxLoginCode(int port, const SandboxConfig& config) {
    return QString::fromStdString(sandboxLogin(port, config, false).code);
}

QString randomHex(int bytes) {
    QByteArray raw(bytes, '\0');
    // bounded(256) yields 0 to 255, and toHex writes two digits a byte: 16 bytes give 32
    // characters.
    for (char& c : raw) c = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

bool SandboxPlatform::start(const QString& appSecret) {
    for (int attempt = 0; attempt < 5 && !server; ++attempt) {
        const int port = unusedLoopbackPort();
        if (port <= 0) continue;
// GCC 12 at -O3 sees a "3" + std::string&& as a memcpy that may overlap
// (-Wrestrict, a known false positive of its string inlining); nothing overlaps.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
        // The upper bound is exclusive and both bounds have nine digits, so the key has ten digits
        // and starts with 3.
        config.appKey =
            "3" + std::to_string(QRandomGenerator::global()->bounded(100000000, 999999999));
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        config.appSecret = (appSecret.isEmpty() ? randomHex(16) : appSecret).toStdString();
        // The redirect address contains the port, so it is rebuilt on each attempt before the
        // server is made.
        config.redirectUri = "http://127.0.0.1:" + std::to_string(port) + "/oauth2/default.html";
        config.account = "tester@quillo.local";
        config.password = randomHex(6).toStdString();
        auto candidate = std::make_unique<SandboxServer>(config);
        // The callback holds this, so the platform must stay where it is while the server can log.
        // Code that reads log while the server runs needs logMutex too.
        candidate->setLog([this](const std::string& line) {
            QMutexLocker lock(&logMutex);
            log << QString::fromStdString(line);
        });
        try {
            candidate->start(port);
            // Ownership moves after start() has returned. On a ListenError the candidate is
            // dropped, server stays null and the loop tries another port; other exceptions leave
            // the method.
            server = std::move(candidate);
        } catch (const ListenError&) {
        }
    }
    return server != nullptr;
}

QString SandboxPlatform::root() const { return QString::fromStdString(server->rootUrl()); }

QMap<QString, QString> SandboxPlatform::settings(const QString& root) const {
    // The parameter hides the method of the same name, hence this->root().
    const QString at = root.isEmpty() ? this->root() : root;
    // "{0}" stays in the text as a placeholder. The redirect address comes from config even when
    // root names a proxy, because it must equal the one the server was given.
    return {{"baseUrl", at + "/2/{0}"},
            {"authorizeUrl", at + "/oauth2/authorize"},
            {"tokenUrl", at + "/oauth2/access_token"},
            {"App_Key", QString::fromStdString(config.appKey)},
            {"App_Secret", QString::fromStdString(config.appSecret)},
            {"redirect_uri", QString::fromStdString(config.redirectUri)}};
}
