/*
 * Keeps a text of any length behind a single-line box and shows only a part of it when it is long.
 * setText decides between two states: the text sits in QLineEdit itself, or it sits in m_whole
 * while QLineEdit holds a read-only note and the first block. Keys, drops, the middle button and
 * the context menu are caught before QLineEdit acts on them, and pasted text goes through
 * pasteText, which uses setText when the result is long. m_partial tells the states apart, and
 * m_setting marks the box's own writes.
 */
#include "app/LongLineEdit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <limits>

#include "app/ShownText.h"
#include "app/WholeTextFile.h"

LongLineEdit::LongLineEdit(FileChooser& files, MessageSink& messages, QWidget* parent)
    : QLineEdit(parent), m_files(files), m_messages(messages) {
    setMaxLength(std::numeric_limits<int>::max());  // the shown part and note exceed 32,767
    // A change made through QLineEdit's own functions replaces what the box held.
    connect(this, &QLineEdit::textChanged, this, [this] {
        // QLineEdit::setText emits textChanged before it returns, so without the m_setting test
        // setText's own write of the note would discard the m_whole it had just stored.
        if (m_partial && !m_setting) leavePartial();
    });
}

void LongLineEdit::setText(const QString& text) {
    const ShownText::Shape shape = ShownText::of(text, ShownText::LineBox, false);
    m_setting = true;
    if (shape.whole) {
        leavePartial();
        QLineEdit::setText(text);
    } else {
        // Recorded only on entering the partial state. A second long text arrives when the box is
        // already read-only by the line below, and reading the flag again would make that
        // read-only state permanent.
        if (!m_partial) m_designedReadOnly = isReadOnly();
        m_partial = true;
        m_whole = text;
        setReadOnly(true);
        // A single-line box has no use for the note's line breaks, so they go; value(0) gives an
        // empty string if there is no block.
        QLineEdit::setText(QString(shape.note).remove(u'\n') + shape.blocks.value(0));
        setCursorPosition(0);  // the note and the beginning in view
        setToolTip(shape.note);
    }
    m_setting = false;
}

QString LongLineEdit::text() const { return m_partial ? m_whole : QLineEdit::text(); }

void LongLineEdit::clear() { setText(QString()); }

// Does nothing in the plain state, so a read-only flag or tooltip set from outside survives an
// ordinary setText. It leaves the shown text alone, because its callers replace that themselves or
// have already done so.
void LongLineEdit::leavePartial() {
    if (!m_partial) return;
    m_partial = false;
    m_whole.clear();
    setReadOnly(m_designedReadOnly);
    setToolTip(QString());
}

bool LongLineEdit::allShownSelected() const {
    // A selection is one contiguous run, so equal length means everything is selected; an empty
    // box gives false.
    return hasSelectedText() && selectedText().size() == QLineEdit::text().size();
}

void LongLineEdit::copyWholeText() { QGuiApplication::clipboard()->setText(text()); }

void LongLineEdit::saveWholeText() { WholeTextFile::save(m_files, m_messages, text()); }

void LongLineEdit::pasteText(const QString& pasted) {
    if (m_partial) {
        // isReadOnly() is true throughout the partial state, so only the remembered flag says
        // whether the user may change this box.
        if (!m_designedReadOnly) setText(pasted);  // replaces the whole text
        return;
    }
    if (isReadOnly()) return;
    const QString current = QLineEdit::text();
    const qsizetype from = hasSelectedText() ? selectionStart() : cursorPosition();
    const qsizetype length = hasSelectedText() ? selectedText().size() : 0;
    // Judges the length after the paste, with the selection replaced. With 30,000 characters held,
    // 1,000 of them selected and 5,000 pasted, the result is 34,000, which is past the limit, so
    // the text is assembled by hand and handed to setText.
    if (current.size() - length + pasted.size() <= ShownText::LineBox.wholeChars) {
        insert(pasted);  // the box's own way, with its undo
        return;
    }
    setText(current.left(from) + pasted + current.mid(from + length));
}

void LongLineEdit::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Paste) {
        pasteText(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
    if (m_partial && !m_designedReadOnly) {
        if (event == QKeySequence::Copy && allShownSelected()) {
            copyWholeText();
            event->accept();
            return;
        }
        // Only a part is shown: an edit replaces the whole text.
        const bool erases = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete ||
                            event == QKeySequence::Cut;
        const QString typed = event->text();
        // Enter, Escape and the like carry no printable character, and Ctrl or Alt combinations
        // are shortcuts; these go on to QLineEdit and leave the long text alone.
        const bool types = !typed.isEmpty() && typed.at(0).isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (erases || types) {
            // The copy must come first, since setText drops the whole text. Typing "a" over a
            // million characters leaves a plain, editable box holding just "a".
            if (event == QKeySequence::Cut) copyWholeText();
            setText(types ? typed : QString());
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void LongLineEdit::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    // Short text dropped on a plain box stays with QLineEdit, which inserts it at the drop point.
    if (data && data->hasText() &&
        (m_partial || data->text().size() > ShownText::LineBox.wholeChars)) {
        pasteText(data->text());
        event->acceptProposedAction();
        return;
    }
    QLineEdit::dropEvent(event);
}

void LongLineEdit::mouseReleaseEvent(QMouseEvent* event) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        const QString selection = clipboard->text(QClipboard::Selection);
        if (m_partial || selection.size() > ShownText::LineBox.wholeChars) {
            // With the selection gone, pasteText inserts at the cursor instead of replacing the
            // selected text. The clipboard's selection was read beforehand, so this cannot change
            // what is pasted.
            deselect();
            pasteText(selection);
            event->accept();
            return;
        }
    }
    QLineEdit::mouseReleaseEvent(event);
}

void LongLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    // The menu's paste goes through pasteText, so a long clipboard text is kept whole.
    if (QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
        // Removes Qt's own connection; otherwise one click would paste twice.
        paste->disconnect();
        // Qt disables paste for a read-only box, which a partial one is, so the state is worked
        // out anew: partial boxes accept a paste unless designed read-only, plain ones follow
        // their current flag.
        paste->setEnabled(!m_designedReadOnly && !QGuiApplication::clipboard()->text().isEmpty() &&
                          (m_partial || !isReadOnly()));
        connect(paste, &QAction::triggered, this,
                [this] { pasteText(QGuiApplication::clipboard()->text()); });
    }
    menu->addSeparator();
    WholeTextFile::addActions(
        menu, this, [this] { copyWholeText(); }, [this] { saveWholeText(); });
    menu->exec(event->globalPos());
    // The caller owns the standard menu, and exec returns only once it has closed.
    delete menu;
}
