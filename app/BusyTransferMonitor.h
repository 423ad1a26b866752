#pragma once

#include "http/TransferMonitor.h"

class QWidget;

// How a request feels in the window: the transfer runs on a worker thread
// while the window keeps painting. A busy cursor shows at once; user input
// waits until, after a short delay, a window-modal dialog with the bytes sent
// and received and a Cancel button takes over. No handler of the window runs
// in the meantime, and run() returns only after the transfer has returned.
class BusyTransferMonitor : public TransferMonitor {
public:
    explicit BusyTransferMonitor(QWidget* window, int dialogDelayMs = 500);

    void run(const std::function<void()>& perform, TransferProgress& progress,
             const QString& host) override;

private:
    QWidget* m_window;
    int m_dialogDelayMs;
};
