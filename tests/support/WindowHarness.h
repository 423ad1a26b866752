#pragma once

#include <QTemporaryDir>
#include <memory>

#include "app/Form_Quillo.h"
#include "tests/support/RecordingSeams.h"

// A window that runs from a temporary program folder with recording seams.
struct WindowHarness {
    QTemporaryDir folder;
    RecordingMessages messages;
    FixedFileChooser files;
    RecordingBrowser browser;
    std::unique_ptr<Form_Quillo> form;

    QString settingsPath() const { return folder.path() + QStringLiteral("/setting.ini"); }

    Form_Quillo& open() {
        form.reset();  // one window at a time, as the program has
        Form_Quillo::Options options;
        options.programFolder = folder.path();
        options.messages = &messages;
        options.files = &files;
        options.browser = &browser;
        form = std::make_unique<Form_Quillo>(options);
        return *form;
    }
};
