#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "app/BrowserControl.h"
#include "sandbox/SandboxConfig.h"
#include "tests/support/SandboxPlatform.h"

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
