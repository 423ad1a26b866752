#pragma once

#include <QString>
#include <functional>
#include <thread>

#include "http/TransferMonitor.h"
#include "tests/support/LoopbackServer.h"

// Runs the transfer on a worker thread, as the window does, and presses
// Cancel once the server holds the request.
class CancellingMonitor : public TransferMonitor {
public:
    explicit CancellingMonitor(const LoopbackServer& server) : m_server(server) {}
    void run(const std::function<void()>& perform, TransferProgress& progress,
             const QString& host) override {
        m_host = host;
        std::thread worker(perform);
        while (m_server.requests().empty()) std::this_thread::yield();
        progress.cancelRequested = true;
        worker.join();
    }
    QString m_host;

private:
    const LoopbackServer& m_server;
};
