/*
 * Filters the events of the whole application while the object exists and swallows user input
 * meant for one window. An event is dropped only if isUserInput() knows its type and
 * inBlockedWindow() places its receiver in that window, so painting, timers and close requests
 * still pass. Both widgets are held by QPointer: once the window is gone, nothing is blocked any
 * more.
 */
#include "app/WindowInputBlock.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

bool isUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::InputMethod:
            return true;
        default:
            return false;
    }
}

}  // namespace

WindowInputBlock::WindowInputBlock(QWidget* window, QWidget* dialog)
    : m_window(window ? window->window() : nullptr), m_dialog(dialog) {
    if (m_window && qApp) qApp->installEventFilter(this);
}

WindowInputBlock::~WindowInputBlock() {
    if (qApp) qApp->removeEventFilter(this);
}

// A shortcut's receiver is the shortcut or action itself: its place is that
// of the nearest widget among its parents.
bool WindowInputBlock::inBlockedWindow(QObject* receiver) const {
    for (QObject* o = receiver; o; o = o->parent()) {
        if (auto* widget = qobject_cast<QWidget*>(o)) {
            QWidget* top = widget->window();
            // A dialog that is a window of its own already differs in top; the ancestor test
            // spares one embedded in the blocked window.
            return top == m_window && (!m_dialog || !m_dialog->isAncestorOf(widget));
        }
        // Input reaches the native QWindow before Qt turns it into widget events, so it is matched
        // there too.
        if (auto* window = qobject_cast<QWindow*>(o))
            return m_window && window == m_window->windowHandle();
    }
    return false;
}

bool WindowInputBlock::eventFilter(QObject* watched, QEvent* event) {
    if (m_window && isUserInput(event->type()) && inBlockedWindow(watched)) return true;
    return QObject::eventFilter(watched, event);
}
