#include "app/BusyTransferMonitor.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <exception>
#include <thread>

#include "app/TransferDialog.h"
#include "app/WindowInputBlock.h"

namespace {

struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

BusyTransferMonitor::BusyTransferMonitor(QWidget* window, int dialogDelayMs)
    : m_window(window), m_dialogDelayMs(dialogDelayMs) {}

void BusyTransferMonitor::abandon() {
    if (!m_current) return;
    m_abandoned = true;
    m_current->cancelRequested.store(true);
    if (m_dialog) m_dialog->hide();
}

void BusyTransferMonitor::run(const std::function<void()>& perform, TransferProgress& progress,
                              const QString& host) {
    // Off the window's thread there is no window to keep alive.
    if (!qApp || QThread::currentThread() != qApp->thread()) {
        perform();
        return;
    }

    BusyCursor cursor;
    QEventLoop loop;
    QObject wakeTarget;  // a wake-up still queued when run() ends dies with it
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    m_current = &progress;
    m_abandoned = false;

    std::thread worker([&] {
        try {
            perform();
        } catch (...) {
            failure = std::current_exception();
        }
        done.store(true);
        QMetaObject::invokeMethod(
            &wakeTarget, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });

    // Until the dialog is up, input stays queued: a click cannot start
    // another handler while this one waits.
    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, &loop, &QEventLoop::quit);
    delay.start(m_dialogDelayMs);
    if (!done.load()) loop.exec(QEventLoop::ExcludeUserInputEvents);

    // A periodic look in case the worker's wake-up went to another loop (the
    // application quitting ends every loop under way, this one included).
    QTimer tick;
    tick.start(100);
    if (!done.load() && !m_abandoned) {
        TransferDialog dialog(host, m_window);
        // Not modal: a modal dialog would make the window drop its close
        // request. The block keeps the window's input away just the same.
        WindowInputBlock block(m_window, &dialog);
        if (m_window) dialog.setWindowTitle(m_window->window()->windowTitle());
        const auto refresh = [&] {
            dialog.showProgress(progress.uploaded.load(), progress.uploadTotal.load(),
                                progress.downloaded.load(), progress.downloadTotal.load());
        };
        QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
            progress.cancelRequested.store(true);
            dialog.showCancelling();
            refresh();
        });
        QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
            if (!m_abandoned) refresh();
            if (done.load()) loop.quit();
        });
        refresh();
        m_dialog = &dialog;
        dialog.show();
        QApplication::changeOverrideCursor(Qt::BusyCursor);  // the dialog can be clicked
        while (!done.load()) loop.exec();
        m_dialog = nullptr;
    } else {
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (done.load()) loop.quit();
        });
        // Closing: nothing left to show, only the worker to wait for.
        while (!done.load()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    worker.join();
    m_current = nullptr;
    if (failure) std::rethrow_exception(failure);
}
