#pragma once

#include "app/LongTextView.h"

class FileChooser;
class MessageSink;

// A long-text view whose context menu also copies the whole text or saves it
// to a file (UTF-8): what the result and conversion boxes share.
class WholeTextBox : public LongTextView {
    Q_OBJECT

public:
    WholeTextBox(Lines lines, FileChooser& files, MessageSink& messages, QWidget* parent);

    // The context menu's actions.
    void copyWholeText();
    void saveWholeText();

protected:
    void addMenuActions(QMenu* menu) override;

private:
    FileChooser& m_files;
    MessageSink& m_messages;
};
