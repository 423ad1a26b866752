#pragma once

#include <QApplication>
#include <QTest>

#include "app/BrowserEngineStart.h"

// A QtTest main for tests with real browser views, started as the program
// starts them.
#define QUILLO_APP_TEST_MAIN(TestClass)           \
    int main(int argc, char* argv[]) {            \
        BrowserEngineStart::beforeApplication();  \
        QApplication app(argc, argv);             \
        BrowserEngineStart::chooseSceneBackend(); \
        TestClass test;                           \
        return QTest::qExec(&test, argc, argv);   \
    }
