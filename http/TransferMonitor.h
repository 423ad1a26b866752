#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

// How a blocking transfer is carried out. Without a monitor it runs right on
// the calling thread; the window hands down one that runs it on a worker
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
