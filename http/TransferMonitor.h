#pragma once

#include <atomic>
#include <cstdint>
#include <QString>
#include <functional>

// How a blocking transfer is carried out. By default it runs right on the
// calling thread; the window installs a monitor that runs it on a worker
// thread while it keeps repainting, shows progress and offers Cancel.
struct TransferProgress {
    std::atomic<std::int64_t> uploadTotal{0};
    std::atomic<std::int64_t> uploaded{0};
    std::atomic<std::int64_t> downloadTotal{0};
    std::atomic<std::int64_t> downloaded{0};
    std::atomic<bool> cancelRequested{false};
};

class TransferMonitor {
public:
    virtual ~TransferMonitor() = default;
    // Must call perform() exactly once and return only after it has returned.
    // perform reads progress and stops soon after cancelRequested is set.
    virtual void run(const std::function<void()>& perform, TransferProgress& progress,
                     const QString& host) = 0;
};

namespace Transfer {
// nullptr restores the default (run inline). The monitor is not owned.
void setMonitor(TransferMonitor* monitor);
TransferMonitor* monitor();
}  // namespace Transfer
