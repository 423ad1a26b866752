#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

#include "sandbox/SandboxConfig.h"
#include "sandbox/SandboxServer.h"

// A loopback port that was free a moment ago; nothing listens on it now.
int unusedLoopbackPort();

// Logs in through the sandbox's form as a browser would, without a window:
// the code from the redirect, or the empty text when the login failed.
QString sandboxLoginCode(int port, const SandboxConfig& config);

// Lower-case hex of that many random bytes.
QString randomHex(int bytes);

// An in-process sandbox for the window tests, with an application and account
// made up for the run and its own page as the registered redirect address.
// That port must be known before the server is made, so a free one is picked
// first; another process may take it in between, hence the retries. Every
// line the sandbox logs is kept.
struct SandboxPlatform {
    SandboxConfig config;
    std::unique_ptr<SandboxServer> server;
    mutable QMutex logMutex;
    QStringList log;

    // appSecret empty: a random one.
    bool start(const QString& appSecret = QString());
    QString root() const;
    // Settings for the window that match this platform, reached at root (a
    // proxy in front of it) or, when root is empty, at its own address.
    QMap<QString, QString> settings(const QString& root = QString()) const;
    // A fresh code, logged in through the form without the window.
    QString freshCode() const { return sandboxLoginCode(server->port(), config); }
};
