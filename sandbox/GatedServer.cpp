#include "sandbox/GatedServer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "sandbox/ConnectionStream.h"

namespace {

// The library calls process_and_close_socket through its task queue; this
// one runs it at once on the accepting thread, where it only admits the
// socket to the gate.
class AcceptAtOnce : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

}  // namespace

GatedServer::GatedServer(Settings settings, RefusalReply refusal)
    : m_settings(settings),
      m_gate(
          settings.headTimeout, settings.maxWaiting,
          [this](HeadGate::ConnectionPtr connection) { handOn(std::move(connection)); },
          std::move(refusal)),
      m_workers(settings.workers),
      m_uploadWorkers(settings.uploadWorkers) {
    new_task_queue = [] { return new AcceptAtOnce; };
    set_tcp_nodelay(true);
    set_keep_alive_timeout(
        std::chrono::duration_cast<std::chrono::seconds>(settings.headTimeout).count());
}

GatedServer::~GatedServer() { shutdownGate(); }

void GatedServer::widenBacklog() {
    // listen() again on a listening socket only sets its backlog.
    ::listen(svr_sock_, SOMAXCONN);
}

void GatedServer::shutdownGate() {
    std::call_once(m_shutdown, [this] {
        m_gate.stop();
        m_workers.shutdown();
        m_uploadWorkers.shutdown();
    });
}

bool GatedServer::process_and_close_socket(socket_t sock) {
    const int yes = 1;
    // Answers go out as soon as they are written, not after the peer's
    // delayed acknowledgement (about 40 ms on each kept-alive request).
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    fcntl(sock, F_SETFL, fcntl(sock, F_GETFL) | O_NONBLOCK);
    m_gate.admit(std::make_shared<WaitingConnection>(sock, m_settings.limits));
    return true;
}

void GatedServer::handOn(HeadGate::ConnectionPtr connection) {
    httplib::ThreadPool& pool = connection->scanner.bodyLeftToRead() ? m_uploadWorkers : m_workers;
    pool.enqueue([this, connection] { serve(connection); });
}

void GatedServer::serve(const HeadGate::ConnectionPtr& connection) {
    const size_t headBytes = connection->scanner.headBytes();
    ConnectionStream stream(connection->fd, std::move(connection->received), m_gate.stopFd(),
                            m_settings.ioTimeoutMs);
    bool closedByClient = false;
    const bool answered = process_request(stream, false, closedByClient, nullptr);
    // A head the library stopped reading part-way (a bad request line) leaves
    // the rest of it unread: nothing after it can be trusted to start a request.
    if (!answered || closedByClient || stream.consumed() < headBytes) {
        close(connection->fd);
        return;
    }
    connection->received = stream.takeUnread();
    connection->scanner.reset();
    m_gate.admit(connection);
}
