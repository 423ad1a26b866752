#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>

#include "app/LongText.h"

class LongTextFind;
class QMenu;

// A text box for texts of any size: its model is the whole text, exactly as
// given (CR, CRLF, U+00A0, U+2028, U+2029 and all), and it lays out only the
// lines and columns on screen, so a 100 MB answer or a million-character line
// costs what a screenful costs. Every edit acts on the whole text with undo;
// copy gives exactly the characters selected. A multi-line box without a
// horizontal scroll bar wraps its lines at its width (up to 20,000
// characters of text; a longer text is not wrapped); otherwise lines are not
// wrapped and the horizontal scroll moves by characters. Ctrl+F finds in the whole text.
// Tab and Shift+Tab move the focus on; Ctrl+Tab types a tab character.
class LongTextView : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum class Lines { Many, One };
    LongTextView(Lines lines, QWidget* parent);
    ~LongTextView() override;

    // The whole text; setting it forgets the undo history. A text of many
    // megabytes is indexed on a worker thread while the window keeps painting.
    void setWholeText(const QString& text);
    const QString& wholeText() const { return m_text.text(); }

    Lines lines() const { return m_lines; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    qsizetype cursorPosition() const { return m_cursor; }
    qsizetype selectionStart() const { return std::min(m_anchor, m_cursor); }
    qsizetype selectionEnd() const { return std::max(m_anchor, m_cursor); }
    bool hasSelection() const { return m_anchor != m_cursor; }
    QString selectedText() const;
    // Puts the cursor at `position`, the anchor at `anchor` (-1: no selection),
    // and brings the cursor into view.
    void select(qsizetype anchor, qsizetype position);
    // The first line and the first column shown.
    qsizetype firstShownLine() const;
    qsizetype firstShownColumn() const;

    void copy();
    void cut();
    void paste();
    void selectAll();
    void undo();
    void redo();
    // Pastes or types at the cursor, replacing the selection.
    void insertText(const QString& text);

    // The position under a point of the viewport, and where a character is
    // drawn in it (a null rectangle when it is not on screen).
    qsizetype positionAt(const QPoint& point) const;
    QRect characterRect(qsizetype position) const;

    // Find: Ctrl+F shows the find row; next and previous search the whole text.
    void showFind();
    bool findNext(const QString& needle, bool forward);

signals:
    void textChanged();

protected:
    // The standard edit actions; subclasses add theirs.
    virtual void addMenuActions(QMenu* menu);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // What is shown row by row: the lines, or the wrapped rows of the lines.
    void rebuildRows();
    qsizetype rowCount() const;
    qsizetype rowStart(qsizetype row) const;
    qsizetype rowEnd(qsizetype row) const;
    qsizetype rowLength(qsizetype row) const { return rowEnd(row) - rowStart(row); }
    qsizetype rowOf(qsizetype position) const;
    bool softEnd(qsizetype row) const;  // the row goes on in the next one
    void edited(qsizetype cursor);
    void moveTo(qsizetype position, bool keepAnchor);
    void ensureCursorVisible();
    void updateScrollBars();
    qsizetype visibleLines() const;
    int lineTop(qsizetype line) const;
    int textTop() const;
    // The shown piece of a line: from the first shown column, enough to fill the width.
    std::pair<qsizetype, qsizetype> shownPiece(qsizetype line) const;
    qreal xOf(qsizetype line, qsizetype position) const;
    void restartBlink();
    void tellCursor();  // to a screen reader

    Lines m_lines;
    LongText m_text;
    qsizetype m_cursor = 0;
    qsizetype m_anchor = 0;
    qsizetype m_column = -1;  // wanted column for up and down
    bool m_readOnly = false;
    QString m_preedit;             // what an input method is composing
    bool m_wrapped = false;        // wrapping, and the text small enough for it
    QList<qsizetype> m_rowStarts;  // while wrapped
    bool m_cursorShown = true;
    bool m_selecting = false;
    QBasicTimer m_blink;
    LongTextFind* m_find = nullptr;
};
