#pragma once

#include "app/WholeTextBox.h"

class FileChooser;
class MessageSink;

// A single-line box for texts of any length (a million characters in, nine
// million out of the conversion), kept and edited whole. The context menu
// also copies the whole text or saves it to a file.
class LongLineEdit : public WholeTextBox {
    Q_OBJECT

public:
    LongLineEdit(FileChooser& files, MessageSink& messages, QWidget* parent);

    void setText(const QString& text) { setWholeText(text); }
    QString text() const { return wholeText(); }
    void clear() { setWholeText(QString()); }
};
