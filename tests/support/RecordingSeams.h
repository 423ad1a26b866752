#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include "app/ExternalBrowser.h"
#include "app/FileChooser.h"
#include "app/MessageSink.h"

// Message boxes as a list: no test waits on a modal box.
class RecordingMessages : public MessageSink {
public:
    struct Message {
        QString text;
        Icon icon;
    };
    void show(const QString& text, Icon icon) override { messages.append({text, icon}); }
    QList<Message> messages;
};

// Answers every file dialog with a path set by the test.
class FixedFileChooser : public FileChooser {
public:
    struct Question {
        QString title;
        QString filter;
        QString initialDir;
    };
    QString ask(const QString& title, const QString& filter, const QString& initialDir) override {
        questions.append({title, filter, initialDir});
        return answer;
    }
    QString askSave(const QString& title, const QString& filter,
                    const QString& suggested) override {
        saveQuestions.append({title, filter, suggested});
        return saveAnswer;
    }
    QString answer;
    QList<Question> questions;
    QString saveAnswer;  // the save dialog's answer; empty: cancelled
    QList<Question> saveQuestions;
};

// Keeps what would have gone to the desktop's browser.
class RecordingBrowser : public ExternalBrowser {
public:
    QList<QUrl> opened;

protected:
    bool launch(const QUrl& url) override {
        opened.append(url);
        return true;
    }
};
