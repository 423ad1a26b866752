#pragma once

#include <QList>

class QScrollArea;
class QWebEngineView;
class QWidget;

// The window walked by Tab alone: out of every box, in the designed order,
// the focused control always in view.
namespace FocusWalk {

// Tab and Shift+Tab leave every multi-line box under root, as they leave a
// single-line one; Ctrl+Tab types a tab character where the box takes text.
void letTabLeaveTextBoxes(QWidget* root);

// Tab visits these one after another (a hidden or disabled one is skipped).
void order(const QList<QWidget*>& chain);

// Whatever gets the focus on the area's page is scrolled into view.
void keepFocusInView(QScrollArea* area);

// Inside a view that the area shows only in part, the page's own focused
// element (a login form's field) is scrolled into view as well.
void followFocusInViews(QScrollArea* area, const QList<QWebEngineView*>& views);

// A frame around a view while it (its inner widget) has the focus: a page
// shows no focus of its own until one of its fields has it.
void markFocusOf(const QList<QWidget*>& views);

}  // namespace FocusWalk
