#pragma once

#include <QSignalSpy>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "app/BrowserControl.h"

// Reads a view's document from the isolated world, which runs whether or
// not the page's own scripts may.
inline QVariant evaluate(BrowserControl* view, const QString& script) {
    QVariant result;
    bool done = false;
    view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                [&](const QVariant& value) {
                                    result = value;
                                    done = true;
                                });
    if (!QTest::qWaitFor([&] { return done; }, 10000)) return QVariant();
    return result;
}

// Waits until the view is no longer loading and its document is complete.
inline bool waitUntilLoaded(BrowserControl* view, int timeoutMs = 15000) {
    return QTest::qWaitFor(
        [&] {
            return evaluate(view, QStringLiteral("document.readyState")).toString() ==
                   QLatin1String("complete");
        },
        timeoutMs);
}
