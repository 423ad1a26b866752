#pragma once

#include "http/TransferMonitor.h"

// Installs a monitor for the lifetime of the guard.
class ScopedMonitor {
  public:
    explicit ScopedMonitor(TransferMonitor* monitor) { Transfer::setMonitor(monitor); }
    ~ScopedMonitor() { Transfer::setMonitor(nullptr); }
    ScopedMonitor(const ScopedMonitor&) = delete;
    ScopedMonitor& operator=(const ScopedMonitor&) = delete;
};
