/*
 * Shows a text as it is, or keeps it in m_whole and shows a note and a first part, as
 * ShownText::of decides. m_partial tells which state holds, and toPlainText() and copying go by
 * it. m_setting marks the box's own changes, so that the textChanged handler ends the partial
 * state only for changes from elsewhere.
 */
#include "app/ResultBox.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <algorithm>

#include "app/FileChooser.h"
#include "app/ShownText.h"
#include "app/WholeTextFile.h"

ResultBox::ResultBox(FileChooser& files, MessageSink& messages, QWidget* parent)
    : QPlainTextEdit(parent), m_files(files), m_messages(messages) {
    // A change made through QPlainTextEdit's own functions replaces what the box held.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_partial && !m_setting) leavePartial();
    });
}

void ResultBox::setPlainText(const QString& text) {
    const ShownText::Shape shape = ShownText::of(text, ShownText::ResultBox);
    if (shape.whole) {
        showWhole(text);
        return;
    }
    // Saved only on the way in from the whole state; a second big text in a row would otherwise
    // save the read-only state set for the first.
    if (!m_partial) m_designedReadOnly = isReadOnly();
    m_setting = true;
    m_partial = true;
    m_whole = text;
    m_blockStart = shape.blockStart;
    // A note with two line ends fills three blocks, so the part starts at block 3.
    m_noteBlocks = int(shape.note.count(u'\n')) + 1;
    setReadOnly(true);
    // wholePosition() counts on part i being document block m_noteBlocks + i.
    QPlainTextEdit::setPlainText(shape.note + u'\n' + shape.blocks.join(u'\n'));
    m_setting = false;
}

QString ResultBox::toPlainText() const {
    return m_partial ? m_whole : QPlainTextEdit::toPlainText();
}

void ResultBox::clear() { showWhole(QString()); }

void ResultBox::showWhole(const QString& text) {
    m_setting = true;
    leavePartial();
    QPlainTextEdit::setPlainText(text);
    m_setting = false;
}

void ResultBox::leavePartial() {
    if (!m_partial) return;
    m_partial = false;
    m_whole.clear();
    m_blockStart.clear();
    setReadOnly(m_designedReadOnly);
}

// With a note of three blocks and segments of 2,000, the fifth character position in block 4
// belongs to part 1 and maps to 2,000 + 5. A position in the note maps to 0, so a selection within
// the note copies nothing.
qsizetype ResultBox::wholePosition(int shownPosition) const {
    const QTextBlock block = document()->findBlock(shownPosition);
    const int number = block.blockNumber() - m_noteBlocks;
    if (number < 0 || number >= m_blockStart.size()) return 0;  // the note
    // A block's length includes its separator, hence the 1 taken off.
    const qsizetype offset =
        std::min<qsizetype>(shownPosition - block.position(), block.length() - 1);
    return m_blockStart.at(number) + std::max<qsizetype>(offset, 0);
}

QMimeData* ResultBox::createMimeDataFromSelection() const {
    if (!m_partial) return QPlainTextEdit::createMimeDataFromSelection();
    const QTextCursor cursor = textCursor();
    const qsizetype from = wholePosition(cursor.selectionStart());
    const qsizetype to = wholePosition(cursor.selectionEnd());
    auto* data = new QMimeData;
    // Taken from the whole text, so the breaks between segments do not get into the copy.
    data->setText(m_whole.mid(from, std::max<qsizetype>(to - from, 0)));
    return data;
}

void ResultBox::insertFromMimeData(const QMimeData* source) {
    const ShownText::Limits& limits = ShownText::ResultBox;
    if (!m_partial && !isReadOnly() && source && source->hasText()) {
        const QString pasted = source->text();
        // A cheap test that spares most pastes the joining of texts. It still counts a selection
        // about to be replaced: 200,000 characters pasted over a selected 900,000 pass this test,
        // but the combined text may well fit, so it is measured again below.
        if (pasted.size() > limits.longestLine ||
            document()->characterCount() + pasted.size() > limits.wholeChars) {
            const QTextCursor cursor = textCursor();
            const QString current = QPlainTextEdit::toPlainText();
            const QString combined =
                current.left(cursor.selectionStart()) + pasted + current.mid(cursor.selectionEnd());
            if (!ShownText::of(combined, limits).whole) {
                setPlainText(combined);
                return;
            }
        }
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void ResultBox::copyWholeText() { QGuiApplication::clipboard()->setText(toPlainText()); }

void ResultBox::saveWholeText() { WholeTextFile::save(m_files, m_messages, toPlainText()); }

void ResultBox::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu(event->pos());
    menu->addSeparator();
    WholeTextFile::addActions(
        menu, this, [this] { copyWholeText(); }, [this] { saveWholeText(); });
    menu->exec(event->globalPos());
    // The caller owns the standard menu, and exec() returns only once it has closed.
    delete menu;
}
