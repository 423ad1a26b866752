#pragma once

#include "app/WholeTextBox.h"
#include "explorer/Twips.h"

class FileChooser;
class MessageSink;

// A multi-line box for answers of any size and shape, shown whole and exactly
// as they came. Editable as any text box; the context menu also copies the
// whole text or saves it to a file.
class ResultBox : public WholeTextBox {
    Q_OBJECT

public:
    ResultBox(FileChooser& files, MessageSink& messages, QWidget* parent);

    // A result box as the tabs place them: no wrapping, both scroll bars.
    static ResultBox* makeDesigned(QWidget* container, const char* name, const TwipsRect& at,
                                   FileChooser& files, MessageSink& messages);

    void setPlainText(const QString& text) { setWholeText(text); }
    QString toPlainText() const { return wholeText(); }
    void clear() { setWholeText(QString()); }
};
