#pragma once

#include <QFile>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/Form_Quillo.h"
#include "tests/support/RecordingSeams.h"

// The limit of a window test's wait for the screen (a window shown, maximized,
// placed): long enough for a loaded two-core machine, where 5 s was not.
constexpr int kWindowWaitMs = 60000;

// Whether the window came on screen (was exposed) within kWindowWaitMs.
inline bool waitUntilShown(QWidget* window) {
    return QTest::qWaitForWindowExposed(window, kWindowWaitMs);
}

// A window that runs from a temporary program folder with recording seams.
struct WindowHarness {
    QTemporaryDir folder;
    RecordingMessages messages;
    FixedFileChooser files;
    RecordingBrowser browser;
    std::unique_ptr<Form_Quillo> form;
    // The window's own modal message boxes and file dialogs instead of the
    // recorders, for a test that works them as the user does.
    bool ownDialogs = false;

    QString settingsPath() const { return folder.path() + QStringLiteral("/setting.ini"); }

    // The settings file the window reads; keys left out are written empty.
    bool writeSettings(const QMap<QString, QString>& values) const {
        static const char* const keys[] = {"baseUrl",    "authorizeUrl", "tokenUrl", "App_Key",
                                           "App_Secret", "redirect_uri", "code",     "access_Token",
                                           "expires",    "remind",       "uid"};
        QString text = QStringLiteral("[Quillo]\n");
        for (const char* key : keys)
            text +=
                QString::fromLatin1(key) + u'=' + values.value(QString::fromLatin1(key)) + u'\n';
        // Private, as the program leaves a file with secrets: one others may read gets a notice.
        QFile file(settingsPath());
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) > 0 &&
               file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    Form_Quillo& open() {
        form.reset();  // one window at a time, as the program has
        Form_Quillo::Options options;
        options.programFolder = folder.path();
        if (!ownDialogs) {
            options.messages = &messages;
            options.files = &files;
        }
        options.browser = &browser;
        form = std::make_unique<Form_Quillo>(options);
        return *form;
    }
};
