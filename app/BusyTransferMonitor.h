#pragma once

#include "http/TransferMonitor.h"

class QWidget;

// How a request feels in the window: the transfer runs on a worker thread
// while the window keeps painting. A busy cursor shows at once; user input
// waits until, after a short delay, a dialog with the bytes sent and received
// and a Cancel button takes over, keeping input away from the window as a
// modal one would. No handler of the window runs in the meantime, and run()
// returns only after the transfer has returned. The window's own close
// request still gets through: see abandon().
class BusyTransferMonitor : public TransferMonitor {
public:
    explicit BusyTransferMonitor(QWidget* window, int dialogDelayMs = 500);

    void run(const std::function<void()>& perform, TransferProgress& progress,
             const QString& host) override;

    bool busy() const { return m_current != nullptr; }
    // The window is closing: cancel the transfer under way and show no
    // dialog for it. run() still waits for the worker before it returns.
    void abandon();

private:
    QWidget* m_window;
    int m_dialogDelayMs;
    TransferProgress* m_current = nullptr;
    bool m_abandoned = false;
    QWidget* m_dialog = nullptr;
};
