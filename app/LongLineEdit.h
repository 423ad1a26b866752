#pragma once

#include <QLineEdit>

class FileChooser;
class MessageSink;

// A single-line box for texts of any length. QLineEdit lays out and paints its
// whole text on every repaint (a cursor blink too): a million characters stall
// the window for a tenth of a second each time. Up to 32,767 characters this is
// a plain QLineEdit. A longer text, set or pasted, is kept whole in the box
// while the box shows a note with its size and the text's first part,
// read-only: an edit (typing, pasting, deleting) then replaces the whole text,
// and copying everything selected copies the whole text. The context menu
// copies or saves the whole text at any time.
//
// setText, text and clear hide QLineEdit's own: call them through a
// LongLineEdit pointer. text() is always the whole text, exactly.
class LongLineEdit : public QLineEdit {
    Q_OBJECT

public:
    LongLineEdit(FileChooser& files, MessageSink& messages, QWidget* parent);

    void setText(const QString& text);
    QString text() const;
    void clear();

    bool showsWhole() const { return !m_partial; }
    QString shownText() const { return QLineEdit::text(); }

    void copyWholeText();
    void saveWholeText();
    // Paste as the box's own paste does, a long clipboard text included.
    void pasteText(const QString& pasted);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;  // the middle button's paste

private:
    void leavePartial();
    bool allShownSelected() const;

    FileChooser& m_files;
    MessageSink& m_messages;
    bool m_partial = false;
    bool m_setting = false;
    bool m_designedReadOnly = false;
    QString m_whole;  // while partial
};
