/*
 * Shows one text in a scrolling widget and lets the user select, edit, search and paste into it.
 * Keys, mouse, drops and input methods end in moveTo(), which moves the cursor, or in
 * insertText(), which changes m_text and passes the new cursor to edited(). Painting and hit
 * testing share the row functions and shownPiece(), so both see the same rows and columns. The
 * scroll bars are part of the state: their values are the first row and first character shown.
 * After a change of text or width the order is rebuildRows(), updateScrollBars(), then
 * ensureCursorVisible(), each relying on the one before.
 */
#include "app/LongTextView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <thread>

#include "app/LongTextAccessible.h"
#include "app/LongTextFind.h"

namespace {

// Pixels between the viewport's left edge and the text. Drawing adds it and positionAt() takes it
// off again, so both must use the same value or clicks land beside the character aimed at.
constexpr int Margin = 3;
// Above this size the line index is built off the window's thread.
constexpr qsizetype IndexOnWorker = 2'000'000;
// A wrapping box lays out all its text to know its rows: up to this size it
// wraps, above it it shows long lines unwrapped, as the other boxes do.
constexpr qsizetype WrapAtMost = 20'000;

// The standard keys that event() claims before a shortcut elsewhere in the window can take them. A
// standard key newly handled in keyPressEvent() belongs here too if a window shortcut may use the
// same combination.
bool isEditKey(QKeyEvent* event) {
    for (auto key : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo,
                     QKeySequence::Redo, QKeySequence::SelectAll, QKeySequence::Find,
                     QKeySequence::FindNext, QKeySequence::FindPrevious,
                     QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
                     QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument,
                     QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord,
                     QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord,
                     QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord})
        if (event->matches(key)) return true;
    return false;
}

}  // namespace

LongTextView::LongTextView(Lines lines, QWidget* parent)
    : QAbstractScrollArea(parent), m_lines(lines) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAcceptDrops(true);
    // Hiding the bars does not switch off scrolling: in a one-line box the hidden horizontal bar
    // still holds the first shown column.
    if (lines == Lines::One) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // resizeEvent() and ensureCursorVisible() use m_find without a null check, so it has to exist
    // before any text is set or the cursor moves.
    m_find = new LongTextFind(this);
    LongTextAccessible::install();
    updateScrollBars();
}

// Gives a null rectangle for a row outside the fully visible ones and for the out-of-range values
// xOf() returns. The width is the distance to the next position's x, and at least one pixel when
// the two coincide.
QRect LongTextView::characterRect(qsizetype position) const {
    const qsizetype row = rowOf(position);
    if (row < firstShownLine() || row >= firstShownLine() + visibleLines()) return QRect();
    const qreal x = xOf(row, position);
    if (x < 0 || x > viewport()->width()) return QRect();
    const qreal next = xOf(row, m_text.nextPosition(position));
    return QRect(int(x), lineTop(row), std::max(1, int(next - x)), fontMetrics().height());
}

void LongTextView::tellCursor() {
    if (!QAccessible::isActive()) return;
    QAccessibleTextCursorEvent moved(this, int(m_cursor));
    QAccessible::updateAccessibility(&moved);
}

LongTextView::~LongTextView() = default;

// Replaces everything and puts cursor, anchor and both scroll positions back to the start, since
// old positions may lie beyond the end of the new text. For a large text on the application's
// thread a nested event loop runs in here, so `text`, which the worker reads by reference, must
// stay unchanged until this returns.
void LongTextView::setWholeText(const QString& text) {
    QList<qsizetype> starts;
    if (text.size() > IndexOnWorker && qApp && QThread::currentThread() == qApp->thread()) {
        // The window keeps painting with the old text until the new one is indexed.
        QApplication::setOverrideCursor(Qt::BusyCursor);
        // Events handled in the nested loop may delete this box. The pointer then turns null, and
        // the function has to leave without touching a member.
        const QPointer<LongTextView> self(this);
        QEventLoop loop;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            starts = LongText::lineStartsOf(text);
            done.store(true);
        });
        // A look every few milliseconds: a wake-up posted from the worker
        // could be taken by another loop before this one runs.
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (done.load()) loop.quit();
        });
        tick.start(5);
        while (!done.load()) loop.exec(QEventLoop::ExcludeUserInputEvents);
        // The join comes before `starts` is used and before the early return: destroying a thread
        // that is still joinable ends the program.
        worker.join();
        QApplication::restoreOverrideCursor();
        if (!self) return;  // the window closed meanwhile
    } else {
        starts = LongText::lineStartsOf(text);
    }
    m_text.reset(text, std::move(starts));
    rebuildRows();
    m_cursor = m_anchor = 0;
    m_column = -1;
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
    emit textChanged();
}

// Input methods are switched off along with editing. insertText(), undo() and redo() test the flag
// themselves, so a call from code is refused just like a key.
void LongTextView::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
}

QString LongTextView::selectedText() const {
    return m_text.text().mid(selectionStart(), selectionEnd() - selectionStart());
}

// A negative anchor collapses the selection onto the cursor. The wanted column is dropped, so the
// next Up or Down starts from the new place.
void LongTextView::select(qsizetype anchor, qsizetype position) {
    m_cursor = m_text.snapped(position);
    m_anchor = anchor < 0 ? m_cursor : m_text.snapped(anchor);
    m_column = -1;
    ensureCursorVisible();
    restartBlink();
}

// Counts rows, not lines of the text: in a wrapped box a long line takes up several steps of the
// scroll bar.
qsizetype LongTextView::firstShownLine() const {
    return m_lines == Lines::One ? 0 : verticalScrollBar()->value();
}

// Counts UTF-16 units from the start of each row, not pixels. One value serves all rows, so with
// proportional glyphs the rows do not shift by equal widths.
qsizetype LongTextView::firstShownColumn() const { return horizontalScrollBar()->value(); }

// ---- Editing --------------------------------------------------------------

void LongTextView::copy() {
    if (hasSelection()) QGuiApplication::clipboard()->setText(selectedText());
}

void LongTextView::cut() {
    if (!hasSelection() || m_readOnly) return;
    copy();
    insertText(QString());
}

void LongTextView::paste() {
    if (m_readOnly) return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data && data->hasText()) insertText(data->text());
}

void LongTextView::selectAll() {
    m_anchor = 0;
    m_cursor = m_text.size();
    ensureCursorVisible();
    viewport()->update();
}

// The one way in for typing, pasting, dropping and deleting; an empty text just removes the
// selection. The `typing` flag is set for a single UTF-16 unit put in with nothing selected, so a
// pasted single letter counts as typing and a character made of a surrogate pair does not.
void LongTextView::insertText(const QString& text) {
    if (m_readOnly) return;
    const bool typing = text.size() == 1 && !hasSelection();
    edited(m_text.replace(selectionStart(), selectionEnd() - selectionStart(), text, typing));
}

void LongTextView::undo() {
    if (m_readOnly) return;
    // A negative start means there was nothing to undo, and cursor and view stay as they are.
    const auto [from, to] = m_text.undo();
    if (from < 0) return;
    edited(to);
    // Set after edited(), which collapses the anchor onto the cursor. The stretch reported by the
    // undo ends up selected, whereas redo() leaves only a cursor at its end.
    m_anchor = from;
}

void LongTextView::redo() {
    if (m_readOnly) return;
    const auto [from, to] = m_text.redo();
    if (from < 0) return;
    edited(to);
}

// Common end of every change to the text by the user. The rows and scroll ranges must be renewed
// before the cursor is brought into view, because a scroll bar clamps to its range: with 10
// visible rows and an 11th just added, the old maximum of 0 would keep the new row hidden, while
// the new one allows the needed value of 1.
void LongTextView::edited(qsizetype cursor) {
    m_cursor = m_anchor = m_text.snapped(cursor);
    m_column = -1;
    rebuildRows();
    updateScrollBars();
    ensureCursorVisible();
    restartBlink();
    tellCursor();
    emit textChanged();
}

// ---- Find -----------------------------------------------------------------

void LongTextView::showFind() { m_find->open(); }

// Searching forward starts behind the selection and backward before it, so the match selected by
// the last call is not found again. A match becomes the selection with the cursor at its end;
// without one, selection and view stay unchanged.
bool LongTextView::findNext(const QString& needle, bool forward) {
    const qsizetype from = forward ? selectionEnd() : selectionStart();
    const qsizetype at = m_text.find(needle, from, forward);
    if (at < 0) return false;
    select(at, at + needle.size());
    return true;
}

// ---- Rows -----------------------------------------------------------------

void LongTextView::rebuildRows() {
    // As a multi-line text box of the designed form does: without a
    // horizontal scroll bar, its lines wrap.
    m_wrapped = m_lines == Lines::Many && horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
                m_text.size() <= WrapAtMost;
    // Emptied even when the box does not wrap. While m_wrapped is false the row functions go
    // straight to the lines of m_text and do not read this list.
    m_rowStarts.clear();
    if (!m_wrapped) return;
    // The floor of 10 pixels gives the layout a usable width even when the viewport is tiny or not
    // yet sized.
    const qreal width = std::max(10, viewport()->width() - 2 * Margin);
    for (qsizetype line = 0; line < m_text.lineCount(); ++line) {
        const qsizetype start = m_text.lineStart(line);
        QTextLayout layout(m_text.text().mid(start, m_text.lineLength(line)), font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        bool first = true;
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
            row.setLineWidth(width);
            // textStart() counts from the line, so the line's own start is added: a line starting
            // at 100 that breaks after 30 characters gives rows at 100 and 130. An empty first row
            // is kept, as an empty line needs a row; later empty ones are dropped, which keeps the
            // starts strictly ascending for the binary search in rowOf().
            if (first || row.textLength() > 0) m_rowStarts.append(start + row.textStart());
            first = false;
        }
        layout.endLayout();
        if (first) m_rowStarts.append(start);
    }
}

qsizetype LongTextView::rowCount() const {
    return m_wrapped ? m_rowStarts.size() : m_text.lineCount();
}

qsizetype LongTextView::rowStart(qsizetype row) const {
    return m_wrapped ? m_rowStarts.at(row) : m_text.lineStart(row);
}

// True when the next row starts in the same line of the text, which means the break between them
// comes from wrapping and not from a line end character.
bool LongTextView::softEnd(qsizetype row) const {
    return m_wrapped && row + 1 < m_rowStarts.size() &&
           m_text.lineOf(m_rowStarts.at(row + 1)) == m_text.lineOf(m_rowStarts.at(row));
}

// At a wrap the end equals the next row's start, so that position touches two rows and rowOf()
// gives it to the lower one. At a real line end it is the line's own end.
qsizetype LongTextView::rowEnd(qsizetype row) const {
    if (!m_wrapped) return m_text.lineEnd(row);
    if (softEnd(row)) return m_rowStarts.at(row + 1);
    return m_text.lineEnd(m_text.lineOf(m_rowStarts.at(row)));
}

// Finds the last row starting at or before the position. With starts 0, 30 and 50, position 29
// gives row 0 and position 30 gives row 1.
qsizetype LongTextView::rowOf(qsizetype position) const {
    if (!m_wrapped) return m_text.lineOf(position);
    const auto it = std::upper_bound(m_rowStarts.cbegin(), m_rowStarts.cend(), position);
    return std::max<qsizetype>(0, (it - m_rowStarts.cbegin()) - 1);
}

// ---- Geometry -------------------------------------------------------------

int LongTextView::textTop() const {
    if (m_lines == Lines::One)
        return std::max(0, (viewport()->height() - fontMetrics().height()) / 2);
    return 2;
}

// The difference is taken in qsizetype and only then narrowed, so large row numbers lose nothing.
// Rows above the first shown one get a top above the viewport's text.
int LongTextView::lineTop(qsizetype line) const {
    return textTop() + int(line - firstShownLine()) * fontMetrics().lineSpacing();
}

// Counts whole rows only; paintEvent() adds one for a row cut off at the bottom. It is at least 1,
// so that paging still moves in a very low box.
qsizetype LongTextView::visibleLines() const {
    if (m_lines == Lines::One) return 1;
    return std::max<qsizetype>(1, (viewport()->height() - textTop()) / fontMetrics().lineSpacing());
}

// Returns the first position and the length. For a row from 100 to 400, first column 50 and a
// viewport 400 wide, `from` is 150, `fill` is 208 and the piece is 150 to 358. A row shorter than
// the scrolled columns gives an empty piece at its end. Both edges move outward rather than split
// a surrogate pair, which would draw as a broken character.
std::pair<qsizetype, qsizetype> LongTextView::shownPiece(qsizetype line) const {
    const qsizetype start = rowStart(line), end = rowEnd(line);
    qsizetype from = std::min(end, start + firstShownColumn());
    if (from > start && from < end && m_text.text()[from].isLowSurrogate()) --from;
    // Narrow glyphs are at least a few pixels wide: enough characters to fill the width.
    const qsizetype fill = viewport()->width() / 2 + 8;
    qsizetype to = std::min(end, from + fill);
    if (to < end && m_text.text()[to].isLowSurrogate()) ++to;
    return {from, to - from};
}

// Lays out only the shown piece, so the cost follows the viewport's width and not the length of
// the line. Positions outside the piece get -1 or one more than the viewport's width;
// characterRect() and ensureCursorVisible() depend on these to tell that a position is out of
// view.
qreal LongTextView::xOf(qsizetype line, qsizetype position) const {
    const auto [from, length] = shownPiece(line);
    QTextLayout layout(m_text.text().mid(from, length), font());
    layout.beginLayout();
    QTextLine row = layout.createLine();
    layout.endLayout();
    if (!row.isValid()) return Margin;
    if (position < from) return -1;  // scrolled off to the left
    if (position > from + length) return viewport()->width() + 1;
    return Margin + row.cursorToX(int(position - from));
}

// The inverse of xOf(). With a text top of 2 and a line spacing of 16, y = 40 gives (40 - 2) / 16
// = 2, the third shown row. Points above or below the text are clamped to an existing row, which
// needs rowCount() to be at least 1.
qsizetype LongTextView::positionAt(const QPoint& point) const {
    const qsizetype line = std::clamp<qsizetype>(
        firstShownLine() + (point.y() - textTop()) / fontMetrics().lineSpacing(), 0,
        rowCount() - 1);
    const auto [from, length] = shownPiece(line);
    QTextLayout layout(m_text.text().mid(from, length), font());
    layout.beginLayout();
    QTextLine row = layout.createLine();
    layout.endLayout();
    const int offset = row.isValid() ? row.xToCursor(point.x() - Margin) : 0;
    return m_text.snapped(from + offset);
}

void LongTextView::updateScrollBars() {
    const QFontMetrics metrics = fontMetrics();
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    const qsizetype shown = visibleLines();
    // The maximum is the first row of the last full page: 30 rows with 10 visible give 20.
    vertical->setRange(0,
                       m_lines == Lines::One ? 0 : int(std::max<qsizetype>(0, rowCount() - shown)));
    vertical->setPageStep(int(shown));
    vertical->setSingleStep(1);
    // A line fits when even wide (CJK) glyphs would fit: then nothing scrolls sideways.
    const qsizetype longest = m_text.longestLine();  // wrapped or not, a bound
    const int room = viewport()->width() - 2 * Margin;
    // The tests go from cheap to costly. With 294 pixels of room and a wide glyph of 14, a longest
    // line of 20 fits at once, as 280 is less. Otherwise the rows are measured one by one, but
    // only in a text under 100,000 characters; a larger one is taken as not fitting.
    const bool fits =
        m_wrapped || longest * metrics.horizontalAdvance(QChar(0x4E2D)) <= room ||
        (m_text.size() < 100'000 && [&] {
            for (qsizetype l = 0; l < rowCount(); ++l)
                if (metrics.horizontalAdvance(m_text.text().mid(rowStart(l), rowLength(l))) > room)
                    return false;
            return true;
        }());
    // The range is in characters, up to the length of the longest line. A maximum of 0 also pins
    // the first column to 0, so wrapped rows are shown from their start.
    horizontal->setRange(0, fits ? 0 : int(std::min<qsizetype>(longest, INT_MAX)));
    horizontal->setPageStep(std::max(1, room / std::max(1, metrics.averageCharWidth())));
    horizontal->setSingleStep(1);
}

// Scrolls by as little as needed vertically: a row above the view becomes the first one, a row
// below it becomes the last full one. Sideways it moves further, so that typing at the edge does
// not scroll with each character.
void LongTextView::ensureCursorVisible() {
    const qsizetype line = rowOf(m_cursor);
    if (m_lines == Lines::Many) {
        QScrollBar* vertical = verticalScrollBar();
        if (line < vertical->value())
            vertical->setValue(int(line));
        else if (line >= vertical->value() + visibleLines())
            vertical->setValue(int(line - visibleLines() + 1));
    }
    QScrollBar* horizontal = horizontalScrollBar();
    const qsizetype column = m_cursor - rowStart(line);
    if (column < horizontal->value()) {
        // Going left, show some of what comes before as well.
        horizontal->setValue(int(std::max<qsizetype>(0, column - horizontal->pageStep() / 3)));
    } else {
        int right = viewport()->width() - Margin;
        // The find row covers the right of the rows under it: a match stays left of it.
        if (m_find->isVisible() && lineTop(line) < m_find->geometry().bottom() - viewport()->y())
            right = std::max(Margin + 20, m_find->x() - viewport()->x() - Margin);
        // A cursor beyond the shown piece also gets here, because xOf() then reports a place past
        // the viewport's right edge.
        if (xOf(line, m_cursor) > right) {
            // From the cursor back, as many characters as fill two thirds of the room.
            const QFontMetricsF metrics(font());
            const qreal room = (right - Margin) * 2.0 / 3;
            const qsizetype start = rowStart(line);
            // Walks back from the cursor adding up glyph widths. With 200 pixels to fill and 10
            // per character, a cursor at column 100 gives 80 as the first column. Only the
            // characters that fill the room are measured, however long the line is.
            qsizetype first = column;
            for (qreal width = 0; first > 0 && width < room; --first)
                width += metrics.horizontalAdvance(m_text.text()[start + first - 1]);
            horizontal->setValue(int(first));
        }
    }
    viewport()->update();
}

// The bars count rows and characters, so the deltas are not pixels and the old picture cannot
// simply be shifted; everything is drawn again.
void LongTextView::scrollContentsBy(int, int) { viewport()->update(); }

void LongTextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A wrapped box breaks its lines at the viewport's width, so the rows must be renewed before
    // the scroll range that is computed from them.
    rebuildRows();
    updateScrollBars();
    if (m_find->isVisible()) m_find->place();
}

// ---- Painting -------------------------------------------------------------

void LongTextView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QPalette& colors = palette();
    const qsizetype first = firstShownLine();
    const qsizetype last = std::min(rowCount(), first + visibleLines() + 1);
    const qsizetype selFrom = selectionStart(), selTo = selectionEnd();
    for (qsizetype line = first; line < last; ++line) {
        const auto [from, length] = shownPiece(line);
        // What an input method is composing shows at the cursor, underlined,
        // and is no part of the text until it is committed.
        const bool composing = !m_preedit.isEmpty() && m_cursor >= from &&
                               m_cursor <= from + length && rowOf(m_cursor) == line;
        QString shown = m_text.text().mid(from, length);
        if (composing) shown.insert(m_cursor - from, m_preedit);
        QTextLayout layout(shown, font());
        layout.beginLayout();
        QTextLine row = layout.createLine();
        layout.endLayout();
        if (!row.isValid()) continue;
        const QPointF at(Margin, lineTop(line));
        QList<QTextLayout::FormatRange> selection;
        // The selection clipped to the shown piece; a < b means that some of it is visible here.
        // Format ranges count from the start of the piece, hence the subtraction of `from` below.
        const qsizetype a = std::max(selFrom, from), b = std::min(selTo, from + length);
        // On the row being composed the underline replaces the selection colours. The selection's
        // offsets would not match there, as the composed text is inserted into the laid out
        // string.
        if (composing) {
            QTextLayout::FormatRange range;
            range.start = int(m_cursor - from);
            range.length = int(m_preedit.size());
            range.format.setFontUnderline(true);
            selection.append(range);
        } else if (a < b) {
            QTextLayout::FormatRange range;
            range.start = int(a - from);
            range.length = int(b - a);
            range.format.setBackground(colors.brush(QPalette::Highlight));
            range.format.setForeground(colors.brush(QPalette::HighlightedText));
            selection.append(range);
        }
        // A selected line end shows as a narrow mark after the line.
        const qsizetype end = rowEnd(line);
        // Needs the selection to reach past the line's end and the piece to include that end. A
        // wrap has no character of its own to select, so softEnd() rules it out.
        if (selFrom <= end && selTo > end && from + length == end && !softEnd(line))
            painter.fillRect(QRectF(at.x() + row.naturalTextWidth(), at.y(),
                                    fontMetrics().averageCharWidth(), row.height()),
                             colors.brush(QPalette::Highlight));
        painter.setPen(colors.color(QPalette::Text));
        layout.draw(&painter, at, selection);
        // A position at a wrap lies within the pieces of both rows; the rowOf() test makes the
        // cursor appear on one of them only. While composing, it stands behind the composed text.
        if (hasFocus() && m_cursorShown && m_cursor >= from && m_cursor <= from + length &&
            rowOf(m_cursor) == line)
            layout.drawCursor(&painter, at,
                              int(m_cursor - from + (composing ? m_preedit.size() : 0)));
    }
    if (hasFocus()) {
        // The focus mark: a frame in the highlight colour.
        painter.setPen(QPen(colors.color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
    }
}

// Shows the cursor at once, so that it stays visible while it is being moved. The flash time
// covers a full on and off cycle, so 1000 ms gives a change every 500 ms; with a time of zero or
// less the cursor stays on steadily.
void LongTextView::restartBlink() {
    m_cursorShown = true;
    const int interval = QApplication::cursorFlashTime() / 2;
    if (hasFocus() && interval > 0)
        m_blink.start(interval, this);
    else
        m_blink.stop();
    viewport()->update();
}

void LongTextView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_blink.timerId()) return QAbstractScrollArea::timerEvent(event);
    m_cursorShown = !m_cursorShown;
    viewport()->update();
}

void LongTextView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
}

void LongTextView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    viewport()->update();
}

// ---- Keys -----------------------------------------------------------------

bool LongTextView::event(QEvent* event) {
    // Qt asks this before it triggers a shortcut. Accepting makes the key arrive as a normal key
    // press, so a window shortcut on a plain letter, Home or Delete does not fire while the user
    // is in this box.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (isEditKey(key) || (plain && !key->text().isEmpty() && key->text().at(0).isPrint()) ||
            key->key() == Qt::Key_Home || key->key() == Qt::Key_End ||
            key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// Shared by keys and mouse. Keeping the anchor extends the selection, dropping it clears the
// selection. The wanted column is left alone here, so callers that move sideways reset it
// themselves.
void LongTextView::moveTo(qsizetype position, bool keepAnchor) {
    m_cursor = m_text.snapped(position);
    if (!keepAnchor) m_anchor = m_cursor;
    ensureCursorVisible();
    restartBlink();
    tellCursor();
}

void LongTextView::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const qsizetype line = rowOf(m_cursor);
    const auto vertical = [&](qsizetype lines) {
        if (m_lines == Lines::One) return;
        // The column is remembered from the first vertical step on. Going from column 40 through a
        // row of 10 characters to one of 60, the cursor stands at 10 and then at 40 again.
        if (m_column < 0) m_column = m_cursor - rowStart(line);
        const qsizetype target = std::clamp<qsizetype>(line + lines, 0, rowCount() - 1);
        const qsizetype column = m_column;
        moveTo(rowStart(target) + std::min(column, rowLength(target)), shift);
        m_column = column;
    };
    const auto horizontal = [&](qsizetype position) {
        m_column = -1;
        moveTo(position, shift);
    };

    // The order of the branches matters: combinations such as Ctrl+Home or Ctrl+Backspace carry
    // the same key code as the plain key, so the standard sequences must be tested before
    // Key_Home, Key_End, Key_Backspace and Key_Delete.
    if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::Cut) {
        cut();
    } else if (event == QKeySequence::Paste) {
        paste();
    } else if (event == QKeySequence::Undo) {
        undo();
    } else if (event == QKeySequence::Redo) {
        redo();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::Find) {
        showFind();
    } else if (event == QKeySequence::FindNext || event == QKeySequence::FindPrevious) {
        if (m_find->field()->text().isEmpty())
            showFind();
        else
            m_find->step(event == QKeySequence::FindNext);
    } else if (event->matches(QKeySequence::MoveToStartOfDocument) ||
               event->matches(QKeySequence::SelectStartOfDocument)) {
        horizontal(0);
    } else if (event->matches(QKeySequence::MoveToEndOfDocument) ||
               event->matches(QKeySequence::SelectEndOfDocument)) {
        horizontal(m_text.size());
    } else if (event->matches(QKeySequence::MoveToNextWord) ||
               event->matches(QKeySequence::SelectNextWord)) {
        horizontal(m_text.nextWord(m_cursor));
    } else if (event->matches(QKeySequence::MoveToPreviousWord) ||
               event->matches(QKeySequence::SelectPreviousWord)) {
        horizontal(m_text.previousWord(m_cursor));
    } else if (event->key() == Qt::Key_Home) {
        horizontal(rowStart(line));
    } else if (event->key() == Qt::Key_End) {
        // On a wrapped row, before its last character: its end is the next row's start.
        horizontal(softEnd(line) ? m_text.previousPosition(rowEnd(line)) : rowEnd(line));
    } else if (event->key() == Qt::Key_Left) {
        // Without Shift, a selection is first collapsed to the side the arrow points to, and the
        // cursor does not step a character further.
        horizontal(!shift && hasSelection() ? selectionStart() : m_text.previousPosition(m_cursor));
    } else if (event->key() == Qt::Key_Right) {
        horizontal(!shift && hasSelection() ? selectionEnd() : m_text.nextPosition(m_cursor));
    } else if (event->key() == Qt::Key_Up && m_lines == Lines::Many) {
        vertical(-1);
    } else if (event->key() == Qt::Key_Down && m_lines == Lines::Many) {
        vertical(1);
    } else if (event->key() == Qt::Key_PageUp && m_lines == Lines::Many) {
        vertical(-visibleLines());
    } else if (event->key() == Qt::Key_PageDown && m_lines == Lines::Many) {
        vertical(visibleLines());
    } else if (event->matches(QKeySequence::DeleteStartOfWord) && !m_readOnly) {
        // Deleting stretches the anchor over what is to go and then replaces that selection with
        // nothing. An existing selection is deleted as it is, whichever deleting key was pressed.
        if (!hasSelection()) m_anchor = m_text.previousWord(m_cursor);
        insertText(QString());
    } else if (event->matches(QKeySequence::DeleteEndOfWord) && !m_readOnly) {
        if (!hasSelection()) m_anchor = m_text.nextWord(m_cursor);
        insertText(QString());
    } else if (event->key() == Qt::Key_Backspace && !m_readOnly) {
        if (!hasSelection()) m_anchor = m_text.previousPosition(m_cursor);
        insertText(QString());
    } else if (event->key() == Qt::Key_Delete && !m_readOnly) {
        if (!hasSelection()) m_anchor = m_text.nextPosition(m_cursor);
        insertText(QString());
    } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
               m_lines == Lines::Many && !m_readOnly &&
               !(event->modifiers() & Qt::ControlModifier)) {
        insertText(QStringLiteral("\n"));
    } else if (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ControlModifier) &&
               !m_readOnly) {
        insertText(QStringLiteral("\t"));  // Tab alone moves the focus on
    } else if (!m_readOnly && !event->text().isEmpty() && event->text().at(0).isPrint() &&
               !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        insertText(event->text());
    } else {
        // Returns before the accept() below, so the base class decides whether the key is used or
        // passed on to the parent widget.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void LongTextView::inputMethodEvent(QInputMethodEvent* event) {
    if (m_readOnly) return event->ignore();
    // Committed text goes in first, so that what is still being composed shows behind it. An empty
    // preedit string ends the composing display.
    if (!event->commitString().isEmpty()) insertText(event->commitString());
    m_preedit = event->preeditString();
    viewport()->update();
    event->accept();
}

QVariant LongTextView::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImCursorRectangle) {
        const qsizetype line = rowOf(m_cursor);
        // xOf() and lineTop() are in viewport coordinates, while the input method expects those of
        // the widget, hence the shift.
        return QRect(int(xOf(line, m_cursor)), lineTop(line), 1, fontMetrics().height())
            .translated(viewport()->pos());
    }
    if (query == Qt::ImEnabled) return !m_readOnly;
    return QAbstractScrollArea::inputMethodQuery(query);
}

// ---- Mouse ----------------------------------------------------------------

void LongTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Moves extend the selection only between a left press and its release. A double click does
    // not set this, so a small movement afterwards leaves the chosen word selected.
    m_selecting = true;
    m_column = -1;
    moveTo(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void LongTextView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_selecting) return;
    moveTo(positionAt(event->position().toPoint()), true);
}

void LongTextView::mouseReleaseEvent(QMouseEvent* event) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::LeftButton) {
        m_selecting = false;
        if (hasSelection() && clipboard->supportsSelection())
            clipboard->setText(selectedText(), QClipboard::Selection);
    } else if (event->button() == Qt::MiddleButton && clipboard->supportsSelection() &&
               !m_readOnly) {
        // On platforms with a separate mouse selection, a middle click pastes it at the point
        // clicked. moveTo() drops the current selection first, so the paste replaces nothing.
        const QString pasted = clipboard->text(QClipboard::Selection);
        moveTo(positionAt(event->position().toPoint()), false);
        insertText(pasted);
    }
}

void LongTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const qsizetype at = positionAt(event->position().toPoint());
    // One step right before looking back lets a click on a word's first letter find that word and
    // not the one before it. From there the end runs over letters, digits and underscores: in
    // "foo_1 bar" a start of 0 gives an end of 5. Where no such character follows, a single
    // character is selected.
    const qsizetype from = m_text.previousWord(m_text.nextPosition(at));
    qsizetype to = from;
    while (to < m_text.size() &&
           (m_text.text()[to].isLetterOrNumber() || m_text.text()[to] == u'_'))
        ++to;
    select(from, to == from ? m_text.nextPosition(from) : to);
}

// A dropped text goes in where it is dropped, as a paste does.
void LongTextView::dragEnterEvent(QDragEnterEvent* event) {
    if (!m_readOnly && event->mimeData()->hasText()) event->acceptProposedAction();
}

void LongTextView::dragMoveEvent(QDragMoveEvent* event) {
    if (!m_readOnly && event->mimeData()->hasText()) event->acceptProposedAction();
}

void LongTextView::dropEvent(QDropEvent* event) {
    if (m_readOnly || !event->mimeData()->hasText()) return;
    // The cursor moves first because insertText() works at the cursor. Clearing the selection
    // keeps the drop from overwriting text selected elsewhere in the box.
    moveTo(positionAt(event->position().toPoint()), false);
    insertText(event->mimeData()->text());
    event->acceptProposedAction();
}

// ---- Menu -----------------------------------------------------------------

void LongTextView::addMenuActions(QMenu* menu) {
    // `slot` may be a member function or a lambda. Passing `this` as the context ends the
    // connection when the box is destroyed. The enabled states are taken once, so the menu has to
    // be filled anew each time it is shown, as contextMenuEvent() does.
    const auto add = [&](const char* name, const QString& caption, QKeySequence::StandardKey key,
                         bool enabled, auto slot) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
    };
    const bool editable = !m_readOnly;
    add("edit-undo", QStringLiteral("撤销(&U)"), QKeySequence::Undo, editable && m_text.canUndo(),
        &LongTextView::undo);
    add("edit-redo", QStringLiteral("重做(&R)"), QKeySequence::Redo, editable && m_text.canRedo(),
        &LongTextView::redo);
    menu->addSeparator();
    add("edit-cut", QStringLiteral("剪切(&T)"), QKeySequence::Cut, editable && hasSelection(),
        &LongTextView::cut);
    add("edit-copy", QStringLiteral("复制(&C)"), QKeySequence::Copy, hasSelection(),
        &LongTextView::copy);
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    add("edit-paste", QStringLiteral("粘贴(&P)"), QKeySequence::Paste,
        editable && clip && clip->hasText(), &LongTextView::paste);
    add("edit-delete", QStringLiteral("删除"), QKeySequence::Delete, editable && hasSelection(),
        [this] { insertText(QString()); });
    menu->addSeparator();
    add("select-all", QStringLiteral("全选(&A)"), QKeySequence::SelectAll, m_text.size() > 0,
        &LongTextView::selectAll);
    add("find", QStringLiteral("查找…"), QKeySequence::Find, true, &LongTextView::showFind);
}

void LongTextView::contextMenuEvent(QContextMenuEvent* event) {
    // Lives for this one call: exec() returns when the menu closes, and the actions, owned by the
    // menu, go with it.
    QMenu menu(this);
    addMenuActions(&menu);
    menu.exec(event->globalPos());
}
