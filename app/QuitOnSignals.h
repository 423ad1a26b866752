#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a run script's stop, Ctrl-C, a closed
// terminal) into received() on the event loop, so the program ends as when
// its window is closed and its destructors remove what it keeps in temporary
// files. The handler only writes the signal's number to a socket pair; the
// loop reads it. Restores the default actions when it goes.
class QuitOnSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;

signals:
    void received(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};
