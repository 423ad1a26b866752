#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "sandbox/HeadGate.h"

// The HTTP library's server with its own way of taking connections: a gate
// gathers each request's head (and a small body) on one thread and hands
// only complete requests to the workers, which run the library's request
// handling. Requests whose body is left to read (uploads, chunked) have
// workers of their own, so a slow upload never holds up an API call. Idle
// and slow connections cost a socket and a buffer, never a thread.
class GatedServer : public httplib::Server {
public:
    struct Settings {
        HeadScanner::Limits limits;
        std::chrono::milliseconds headTimeout{10000};
        int ioTimeoutMs = 10000;  // each wait for a body byte or for room to write
        size_t maxWaiting = 2000;
        size_t workers = 8;
        size_t uploadWorkers = 4;
    };
    using RefusalReply = HeadGate::RefusalReply;

    GatedServer(Settings settings, RefusalReply refusal);
    ~GatedServer() override;

    // After binding: lets many clients connect at once. The library listens
    // with a backlog of 5; past it, connections wait for SYN retries (1 s, 3 s).
    void widenBacklog();
    // After stop(): closes waiting connections, ends the workers. Once.
    void shutdownGate();

private:
    bool process_and_close_socket(socket_t sock) override;
    void handOn(HeadGate::ConnectionPtr connection);
    void serve(const HeadGate::ConnectionPtr& connection);

    const Settings m_settings;
    HeadGate m_gate;
    httplib::ThreadPool m_workers;
    httplib::ThreadPool m_uploadWorkers;
    std::once_flag m_shutdown;
};
