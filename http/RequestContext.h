#pragma once

class ExchangeLog;
class TransferMonitor;

// What a request needs from whoever makes it: the log its exchange goes to
// and the monitor that carries out its blocking transfer. The window owns one
// and hands it down to the platform client and on to every request, which
// copy it; nothing here is owned. An empty context logs nothing and runs the
// transfer right on the calling thread.
struct RequestContext {
    ExchangeLog* log = nullptr;
    TransferMonitor* monitor = nullptr;
};
