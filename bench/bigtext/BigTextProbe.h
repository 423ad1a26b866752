#pragma once

#include <QString>
#include <functional>

class QWidget;

// One measurement of a text shown in a box, in the process that shows it.
namespace BigTextProbe {

struct Figures {
    double showSeconds = 0;   // from the click (or setting the text) until the box has painted it
    double stallSeconds = 0;  // the longest time the event loop did not turn, from then on
    double laterSeconds = 0;  // the same, counted only after the text was shown
};

// An answer of about `bytes` ASCII characters: one JSON line, or lines of ~100.
QString answer(qint64 bytes, bool oneLine);

// Runs show() (a click whose handler fills the box, or setting the text),
// paints `box` at once, then keeps `focusBoxes` focused in turn for a while,
// the cursor blinking, scrolling to the end and back. A 5 ms heartbeat, late
// by as long as the window's thread is held, measures the stalls throughout.
Figures measure(QWidget* box, const std::function<void()>& show, const QList<QWidget*>& focusBoxes);

}  // namespace BigTextProbe
