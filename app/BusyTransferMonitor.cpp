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

    if (!done.load()) {
        TransferDialog dialog(host, m_window);
        dialog.setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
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
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
            refresh();
            if (done.load()) loop.quit();  // in case the worker's wake-up went to another loop
        });
        tick.start(100);
        refresh();
        dialog.show();
        QApplication::changeOverrideCursor(Qt::BusyCursor);  // the dialog can be clicked
        // The modal dialog now keeps input away from the window.
        while (!done.load()) loop.exec();
    }

    worker.join();
    if (failure) std::rethrow_exception(failure);
}
