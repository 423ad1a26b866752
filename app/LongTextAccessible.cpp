/*
 * Answers the accessibility layer's questions about a LongTextView by asking the box each time; it
 * keeps no copy of the text, cursor or selection. install registers a factory, which makes one of
 * these objects for a box when the layer wants it. Offsets are indexes into the whole text, and
 * rectangles and points are converted between the viewport and the screen.
 */
#include "app/LongTextAccessible.h"

#include "app/LongTextView.h"

namespace {

// Goes by the object's type, not the class name, so subclasses of LongTextView are served too.
// Null leaves the object to the other factories.
QAccessibleInterface* forLongText(const QString&, QObject* object) {
    if (auto* box = qobject_cast<LongTextView*>(object)) return new LongTextAccessible(box);
    return nullptr;
}

// The whole value is offered up to this size; a longer text is read in ranges.
constexpr qsizetype WholeValueAtMost = 100'000;

}  // namespace

LongTextAccessible::LongTextAccessible(LongTextView* box)
    : QAccessibleWidget(box, QAccessible::EditableText) {}

void LongTextAccessible::install() {
    // The static's initializer runs once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(forLongText);
        return true;
    }();
    (void)installed;
}

LongTextView* LongTextAccessible::box() const { return static_cast<LongTextView*>(widget()); }

QString LongTextAccessible::text(QAccessible::Text t) const {
    // A text of exactly 100,000 units is still given whole; one unit more gives an empty value.
    if (t == QAccessible::Value)
        return box()->wholeText().size() <= WholeValueAtMost ? box()->wholeText() : QString();
    return QAccessibleWidget::text(t);
}

QAccessible::State LongTextAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = !box()->isReadOnly();
    s.readOnly = box()->isReadOnly();
    s.selectableText = true;
    s.multiLine = box()->lines() == LongTextView::Lines::Many;
    return s;
}

void* LongTextAccessible::interface_cast(QAccessible::InterfaceType t) {
    // The cast matters: the text interface is a second base class with its own address, which a
    // plain void pointer to this would miss.
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

// The offsets are zeroed first, so a wrong index or no selection yields an empty range.
void LongTextAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !box()->hasSelection()) return;
    *startOffset = int(box()->selectionStart());
    *endOffset = int(box()->selectionEnd());
}

int LongTextAccessible::selectionCount() const { return box()->hasSelection() ? 1 : 0; }

// There is at most one selection, so adding one takes the same path as setting it.
void LongTextAccessible::addSelection(int startOffset, int endOffset) {
    box()->select(startOffset, endOffset);
}

void LongTextAccessible::removeSelection(int) { box()->select(-1, box()->cursorPosition()); }

void LongTextAccessible::setSelection(int, int startOffset, int endOffset) {
    box()->select(startOffset, endOffset);
}

int LongTextAccessible::cursorPosition() const { return int(box()->cursorPosition()); }

void LongTextAccessible::setCursorPosition(int position) { box()->select(-1, position); }

QString LongTextAccessible::text(int startOffset, int endOffset) const {
    // A negative end means the end of the text: with 10 characters, (4, -1) reads 6. A reversed
    // range is held to length 0, because mid takes a negative length as everything that follows.
    if (endOffset < 0) endOffset = characterCount();
    return box()->wholeText().mid(startOffset, std::max(0, endOffset - startOffset));
}

int LongTextAccessible::characterCount() const { return int(box()->wholeText().size()); }

QRect LongTextAccessible::characterRect(int offset) const {
    const QRect local = box()->characterRect(offset);
    // A null rectangle is returned unmapped, or it would gain a real screen position.
    if (local.isNull()) return QRect();
    return QRect(box()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int LongTextAccessible::offsetAtPoint(const QPoint& point) const {
    return int(box()->positionAt(box()->viewport()->mapFromGlobal(point)));
}

// Goes through select, so the range is selected as well, not just brought into view.
void LongTextAccessible::scrollToSubstring(int startIndex, int endIndex) {
    box()->select(startIndex, endIndex);
}

QString LongTextAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return QString();
}
