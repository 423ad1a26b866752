/*
 * Picks the widget inside a part that should receive keyboard focus.
 */
#include "app/FocusTarget.h"

#include <QWidget>

namespace {
bool takesTab(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled();
}
}  // namespace

namespace FocusTarget {

QWidget* of(QWidget* part) {
    QWidget* last = part->focusWidget();
    if (last && part->isAncestorOf(last) && takesTab(last)) return last;
    // The focus chain is a ring through the whole window: coming back to part ends the search.
    for (QWidget* w = part->nextInFocusChain(); w && w != part; w = w->nextInFocusChain())
        if (part->isAncestorOf(w) && takesTab(w)) return w;
    return part;
}

}  // namespace FocusTarget
