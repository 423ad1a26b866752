#pragma once

#include <QPlainTextEdit>

class FileChooser;
class MessageSink;

// A multi-line box for answers of any size and shape. An ordinary text is
// shown as it is and the box is the plain editable box it always was. A text
// that Qt's layout cannot show without freezing the window (over a million
// characters, or a line over ten thousand) is kept whole in the box, while the
// box shows a note with its size and a first part, long lines cut in
// segments; it is read-only then, and copying a selection gives the original
// characters. The context menu copies or saves the whole text at any time.
//
// setPlainText, toPlainText and clear hide QPlainTextEdit's own: call them
// through a ResultBox pointer. toPlainText is always the whole text, exactly.
class ResultBox : public QPlainTextEdit {
    Q_OBJECT

public:
    ResultBox(FileChooser& files, MessageSink& messages, QWidget* parent);

    void setPlainText(const QString& text);
    QString toPlainText() const;
    void clear();

    // False while only a part is shown.
    bool showsWhole() const { return !m_partial; }
    // What the box shows: the whole text, or the note and the part.
    QString shownText() const { return QPlainTextEdit::toPlainText(); }

    // The context menu's actions.
    void copyWholeText();
    void saveWholeText();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    // A paste that makes the text too big or too long-lined goes through setPlainText.
    void insertFromMimeData(const QMimeData* source) override;

private:
    // The position in the whole text of a position in the shown part.
    qsizetype wholePosition(int shownPosition) const;
    void showWhole(const QString& text);
    void leavePartial();

    FileChooser& m_files;
    MessageSink& m_messages;
    bool m_partial = false;
    bool m_setting = false;
    bool m_designedReadOnly = false;
    QString m_whole;                // while partial
    int m_noteBlocks = 0;           // while partial: the note's lines come first
    QList<qsizetype> m_blockStart;  // while partial: the part's block i starts there
};
