#include "BigTextProbe.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace BigTextProbe {

QString answer(qint64 bytes, bool oneLine) {
    if (oneLine) {
        QString text = QStringLiteral("{\"access_token\":\"T\",\"pad\":\"");
        // The opening has 27 characters and the closing 2, so 100 bytes need 71 of padding. Below
        // 29 the padding is empty and the result is longer than asked.
        const qint64 pad = std::max<qint64>(bytes - text.size() - 2, 0);
        text += QString(pad, u'x');
        text += QStringLiteral("\"}");
        return text;
    }
    QString text;
    text.reserve(bytes);
    qint64 id = 0;
    while (text.size() < bytes) {
        text += QStringLiteral("{\"id\":%1,\"text\":\"status text of a timeline, long enough\"}\n")
                    .arg(id++, 16, 10, QLatin1Char('0'));
    }
    // The loop overshoots by up to a line, so the last line may be cut in the middle.
    text.truncate(bytes);
    return text;
}

namespace {

void key(QWidget* target, int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, k, modifiers);
    QApplication::sendEvent(target, &release);
}

QWidget* paintTarget(QWidget* box) {
    // A scroll area draws its content on the viewport; repainting the area itself would leave the
    // text out of the timing.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(box)) return area->viewport();
    return box;
}

}  // namespace

Figures measure(QWidget* box, const std::function<void()>& show,
                const QList<QWidget*>& focusBoxes) {
    Figures figures;
    QElapsedTimer clock;
    clock.start();
    // Heartbeat: the longest gap between two timer events is the longest
    // stall. It runs across show() too: whatever show() does on the window's
    // thread without turning the event loop counts in full.
    qint64 last = clock.nsecsElapsed();
    double worst = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, (now - last) / 1e9);
        last = now;
    });
    beat.start(5);
    const auto runFor = [&](int ms) {
        QElapsedTimer span;
        span.start();
        while (span.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    runFor(50);
    worst = 0;
    const qint64 start = clock.nsecsElapsed();
    show();
    paintTarget(box)->repaint();
    figures.showSeconds = (clock.nsecsElapsed() - start) / 1e9;
    // The gap that ends with the first beat after the text is on screen.
    runFor(20);
    const double whileShowing = worst;
    worst = 0;
    for (QWidget* focused : focusBoxes) {
        focused->setFocus();
        runFor(1100);  // two cursor blinks
        key(focused, Qt::Key_End, Qt::ControlModifier);
        runFor(300);
        key(focused, Qt::Key_End);
        runFor(300);
        key(focused, Qt::Key_Home, Qt::ControlModifier);
        runFor(300);
    }
    beat.stop();
    figures.laterSeconds = worst;
    figures.stallSeconds = std::max(whileShowing, worst);
    return figures;
}

}  // namespace BigTextProbe
