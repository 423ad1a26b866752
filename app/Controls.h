#pragma once

#include <QWidget>
#include <utility>

#include "explorer/Twips.h"

namespace Controls {

// Sets the widget's geometry, relative to its container, from twips.
inline void place(QWidget* widget, const TwipsRect& at) {
    const qreal dpiX = widget->logicalDpiX();
    const qreal dpiY = widget->logicalDpiY();
    widget->setGeometry(Twips::toPixels(at.left, dpiX), Twips::toPixels(at.top, dpiY),
                        Twips::toPixels(at.width, dpiX), Twips::toPixels(at.height, dpiY));
}

// A control as designed: the name is its objectName (tests and handlers find
// it by that), args go to its constructor ahead of the parent.
template <class W, class... Args>
W* makeControl(QWidget* container, const char* name, const TwipsRect& at, Args&&... args) {
    auto* widget = new W(std::forward<Args>(args)..., container);
    widget->setObjectName(QString::fromLatin1(name));
    place(widget, at);
    return widget;
}

}  // namespace Controls
