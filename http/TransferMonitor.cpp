/*
 * Holds the one process-wide monitor pointer, atomic across threads; null at start.
 */
#include "http/TransferMonitor.h"

namespace {
std::atomic<TransferMonitor*> g_monitor{nullptr};
}

void Transfer::setMonitor(TransferMonitor* monitor) { g_monitor.store(monitor); }

TransferMonitor* Transfer::monitor() { return g_monitor.load(); }
