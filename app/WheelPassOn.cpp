#include "app/WheelPassOn.h"

#include <QApplication>
#include <QChildEvent>
#include <QScrollArea>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWheelEvent>

namespace {

// Whether the view's page can still move the way the wheel turns (a positive
// delta scrolls up or left). The engine reports the page's position and size
// in device pixels (under a scale factor of 1.5 an empty view's page is 1.5
// times the view's logical size), divided by the page's zoom.
bool viewCanScroll(QWebEngineView* view, QPoint delta) {
    QWebEnginePage* page = view->page();
    if (!page) return false;
    const qreal zoom = page->zoomFactor() > 0 ? page->zoomFactor() : 1;
    const QPointF at = page->scrollPosition();
    const QSizeF content = page->contentsSize();
    const QSizeF shown = QSizeF(view->size()) * view->devicePixelRatioF() / zoom;
    const bool vertical = qAbs(delta.y()) >= qAbs(delta.x());
    const qreal d = vertical ? delta.y() : delta.x();
    const qreal position = vertical ? at.y() : at.x();
    const qreal room =
        vertical ? content.height() - shown.height() : content.width() - shown.width();
    return d > 0 ? position > 0.5 : position < room - 0.5;
}

QWebEngineView* viewOf(QObject* watched) {
    for (QObject* o = watched; o; o = o->parent())
        if (auto* view = qobject_cast<QWebEngineView*>(o)) return view;
    return nullptr;
}

}  // namespace

WheelPassOn::WheelPassOn(QScrollArea* area) : QObject(area), m_area(area) {}

void WheelPassOn::watch(QWebEngineView* view) {
    // The wheel reaches the view's inner widget, made with its first page.
    view->installEventFilter(this);
    for (QWidget* child : view->findChildren<QWidget*>()) child->installEventFilter(this);
}

bool WheelPassOn::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildAdded && qobject_cast<QWebEngineView*>(watched)) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType()) child->installEventFilter(this);
        return false;
    }
    if (event->type() != QEvent::Wheel) return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    QWebEngineView* view = viewOf(watched);
    if (!view || wheel->angleDelta().isNull() || viewCanScroll(view, wheel->angleDelta()))
        return false;
    QWidget* viewport = m_area->viewport();
    const QPointF at = viewport->mapFromGlobal(wheel->globalPosition());
    QWheelEvent passed(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                       wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                       wheel->source(), wheel->pointingDevice());
    QCoreApplication::sendEvent(viewport, &passed);
    return true;
}
