#pragma once

#include <QObject>
#include <QSet>

class QSocketNotifier;
class QWebEngineView;

// Tells the process that launched us when every watched view has finished its
// first load: writes "ready" (or "failed") as one line to standard output.
// Afterwards the application quits once standard input reaches its end, so the
// launcher can measure first and then end us cleanly.
class ReadyLatch : public QObject {
    Q_OBJECT

public:
    explicit ReadyLatch(QObject* parent = nullptr);

    // Call before the event loop runs, so that no loadFinished is missed.
    void watch(QWebEngineView* view);

private:
    void onLoadFinished(QWebEngineView* view, bool ok);
    void announce(const char* line);

    QSet<QWebEngineView*> m_pending;
    bool m_announced = false;
    QSocketNotifier* m_input = nullptr;
};
