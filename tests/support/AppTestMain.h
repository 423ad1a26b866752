#pragma once

#include <unistd.h>
#include <QApplication>
#include <QTest>

// A QtTest main for tests with real browser views: the engine's sandbox
// cannot start as root, which CI is.
#define QUILLO_APP_TEST_MAIN(TestClass)                                  \
    int main(int argc, char* argv[]) {                                   \
        if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);      \
        QApplication app(argc, argv);                                    \
        TestClass test;                                                  \
        return QTest::qExec(&test, argc, argv);                          \
    }
