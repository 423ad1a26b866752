#include "sandbox/HttpTransport.h"

#include <sys/resource.h>

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "sandbox/EventLoop.h"
#include "sandbox/HttpConnection.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Descriptors left for everything else the process opens: files, the
// store, the event loops' own.
constexpr size_t kReservedDescriptors = 64;
// After the process ran out of descriptors, the next accept waits this long.
constexpr auto kAcceptRetry = std::chrono::milliseconds(50);

size_t descriptorLimit() {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return 1u << 20;
    return static_cast<size_t>(files.rlim_cur);
}

bool outOfDescriptors(const boost::system::error_code& error) {
    const auto value = error.value();
    return error.category() == boost::system::system_category() &&
           (value == EMFILE || value == ENFILE || value == ENOBUFS || value == ENOMEM);
}

}  // namespace

int HttpTransport::statusOf(Refusal refusal) {
    switch (refusal) {
        case Refusal::TargetTooLong:
            return 414;
        case Refusal::HeadTooLarge:
            return 431;
        case Refusal::BodyTooLarge:
            return 413;
        case Refusal::HeadTimeout:
        case Refusal::BodyTimeout:
            return 408;
        default:
            return 400;
    }
}

struct HttpTransport::State {
    State(Settings settings, Responder responder, RefusalReply refusal)
        : host(settings, std::move(responder), std::move(refusal)) {
        for (size_t i = 0; i < std::max<size_t>(1, settings.eventLoops); ++i) {
            loops.push_back(std::make_unique<EventLoop>());
            guards.push_back(asio::make_work_guard(loops.back()->context()));
        }
        host.closed = [this] { connectionClosed(); };
    }

    void accept();
    void begin(EventLoop& loop, tcp::socket socket);
    void connectionClosed();

    ConnectionHost host;
    std::vector<std::unique_ptr<EventLoop>> loops;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<asio::steady_timer> retry;
    size_t nextLoop = 0;
    size_t cap = 0;
    std::atomic<size_t> open{0};
    std::atomic<bool> paused{false};
    std::atomic<bool> stopping{false};
    std::atomic<bool> running{false};

    std::mutex runMutex;
    std::condition_variable runEnded;
    bool inRun = false;
    bool stopped = false;
};

// On the first event loop.
void HttpTransport::State::accept() {
    if (stopping) return;
    if (open >= cap) {
        paused = true;
        // A connection that closed meanwhile did not see the pause.
        if (open >= cap || !paused.exchange(false)) return;
    }
    EventLoop& loop = *loops[nextLoop++ % loops.size()];
    acceptor->async_accept(
        loop.context(), [this, &loop](boost::system::error_code error, tcp::socket socket) {
            if (stopping || error == asio::error::operation_aborted) return;
            if (!error) {
                begin(loop, std::move(socket));
                // Take every connection that waits now, not one per turn of
                // the loop: a crowd connecting at once would otherwise wait
                // for hundreds of turns, each serving the connections taken.
                while (open < cap) {
                    boost::system::error_code more;
                    EventLoop& next = *loops[nextLoop++ % loops.size()];
                    tcp::socket waiting = acceptor->accept(next.context(), more);
                    if (more) {
                        if (more == asio::error::would_block || more == asio::error::try_again)
                            break;
                        error = more;
                        break;
                    }
                    begin(next, std::move(waiting));
                }
            }
            if (error && outOfDescriptors(error)) {
                // The connection stays in the backlog until a descriptor is free.
                retry->expires_after(kAcceptRetry);
                retry->async_wait([this](const boost::system::error_code& e) {
                    if (!e) accept();
                });
                return;
            }
            accept();
        });
}

void HttpTransport::State::begin(EventLoop& loop, tcp::socket socket) {
    ++open;
    auto connection = std::make_shared<HttpConnection>(std::move(socket), host);
    asio::post(loop.context(), [connection] { connection->start(); });
}

// Any thread.
void HttpTransport::State::connectionClosed() {
    --open;
    if (stopping) return;
    if (paused.exchange(false)) asio::post(loops.front()->context(), [this] { accept(); });
}

HttpTransport::HttpTransport(Settings settings, Responder responder, RefusalReply refusal)
    : m_state(std::make_unique<State>(settings, std::move(responder), std::move(refusal))) {}

HttpTransport::~HttpTransport() { stop(); }

int HttpTransport::bind(const std::string& address, int port) {
    State& s = *m_state;
    if (s.acceptor || s.stopped) return -1;
    boost::system::error_code error;
    const tcp::endpoint endpoint(asio::ip::make_address(address, error),
                                 static_cast<unsigned short>(port));
    if (error) return -1;
    auto acceptor = std::make_unique<tcp::acceptor>(s.loops.front()->context());
    acceptor->open(endpoint.protocol(), error);
    // Plain reuse: with SO_REUSEPORT a second server would bind a port in
    // use and take half its connections.
    if (!error) acceptor->set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) acceptor->bind(endpoint, error);
    // The widest backlog the system allows, for many clients connecting at once.
    if (!error) acceptor->listen(asio::socket_base::max_listen_connections, error);
    // For taking every waiting connection at once; the waits stay asynchronous.
    if (!error) acceptor->non_blocking(true, error);
    if (error) return -1;
    const size_t limit = descriptorLimit();
    s.cap = s.host.settings.maxConnections
                ? s.host.settings.maxConnections
                : (limit > 2 * kReservedDescriptors ? limit - kReservedDescriptors : limit / 2);
    s.acceptor = std::move(acceptor);
    s.retry = std::make_unique<asio::steady_timer>(s.loops.front()->context());
    s.accept();
    return s.acceptor->local_endpoint().port();
}

void HttpTransport::run() {
    State& s = *m_state;
    {
        std::lock_guard lock(s.runMutex);
        if (s.stopped || !s.acceptor) return;
        s.inRun = true;
    }
    std::vector<std::thread> others;
    for (size_t i = 1; i < s.loops.size(); ++i)
        others.emplace_back([loop = s.loops[i].get()] { loop->run(); });
    s.running = true;
    s.loops.front()->run();
    for (std::thread& t : others) t.join();
    s.running = false;
    std::lock_guard lock(s.runMutex);
    s.inRun = false;
    s.runEnded.notify_all();
}

bool HttpTransport::isRunning() const { return m_state->running; }

void HttpTransport::stop() {
    State& s = *m_state;
    {
        std::unique_lock lock(s.runMutex);
        if (s.stopped) return;
        s.stopped = true;
        s.stopping = true;
        for (auto& loop : s.loops) loop->context().stop();
        s.runEnded.wait(lock, [&] { return !s.inRun; });
    }
    // Nothing runs on the loops now.
    boost::system::error_code ignored;
    if (s.acceptor) s.acceptor->close(ignored);
    s.host.workers->stop();
    s.host.workers->join();
    s.host.workers.reset();
    // What resumes them posts to the loops, which must be there for it.
    s.host.waitForLaterAnswers();
    s.retry.reset();
    s.acceptor.reset();
    s.guards.clear();
    // Destroying a loop destroys what waits on it, and with it every connection.
    s.loops.clear();
}

size_t HttpTransport::openConnections() const { return m_state->open; }

size_t HttpTransport::maxConnections() const { return m_state->cap; }
