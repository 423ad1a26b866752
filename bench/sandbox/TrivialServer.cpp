/*
 * Answers each HTTP request with one of two fixed JSON bodies, chosen by whether the method is
 * POST. One acceptor hands connections to the io_contexts, each run by a single thread, and a
 * Session then alternates between reading and answering on its own context. That keeps a session's
 * work on one thread, so it needs no locks.
 */
#include "TrivialServer.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

class Session : public std::enable_shared_from_this<Session> {
public:
    explicit Session(tcp::socket socket) : m_stream(std::move(socket)) {}
    void start() { read(); }

private:
    void read() {
        // Clears the previous request, while m_buffer stays, since it may already hold the start
        // of the next one.
        m_request = {};
        // The handler's shared_ptr keeps the session alive while an operation is pending. When
        // none follows, after an error or a final answer, the session and its socket are
        // destroyed.
        http::async_read(m_stream, m_buffer, m_request,
                         [self = shared_from_this()](beast::error_code error, size_t) {
                             if (!error) self->answer();
                         });
    }
    void answer() {
        const bool publish = m_request.method() == http::verb::post;
        m_response = {http::status::ok, m_request.version()};
        m_response.set(http::field::content_type, "application/json");
        m_response.body() =
            publish ? R"({"id":1,"text":"ok"})" : R"({"statuses":[],"total_number":0})";
        m_response.keep_alive(m_request.keep_alive());
        // Sets Content-Length from the body, so it has to follow the assignment to body().
        m_response.prepare_payload();
        http::async_write(m_stream, m_response,
                          [self = shared_from_this()](beast::error_code error, size_t) {
                              if (!error && self->m_response.keep_alive()) self->read();
                          });
    }

    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    http::request<http::string_body> m_request;
    http::response<http::string_body> m_response;
};

}  // namespace

struct TrivialServer::State {
    explicit State(size_t loops) {
        for (size_t i = 0; i < loops; ++i)
            contexts.push_back(std::make_unique<asio::io_context>(1));
        acceptor = std::make_unique<tcp::acceptor>(
            *contexts.front(), tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        acceptor->listen(asio::socket_base::max_listen_connections);
        // Lets the inner accept loop get an error when no connection waits, instead of blocking
        // the first context's thread.
        acceptor->non_blocking(true);
        accept();
        for (auto& context : contexts) {
            // Keeps run() from returning while a context has no work.
            guards.push_back(asio::make_work_guard(*context));
            threads.emplace_back([c = context.get()] { c->run(); });
        }
    }
    ~State() {
        // Stopping comes first, because with the guards in place run() would not return and the
        // joins would hang.
        for (auto& context : contexts) context->stop();
        for (auto& thread : threads) thread.join();
    }
    static void begin(asio::io_context& loop, tcp::socket socket) {
        socket.set_option(tcp::no_delay(true));
        auto session = std::make_shared<Session>(std::move(socket));
        // Accepting runs on the first context, so the first read is posted to the session's own.
        asio::post(loop, [session] { session->start(); });
    }
    // next needs no lock: the constructor calls this before the threads start, and later calls
    // come from handlers on the first context.
    void accept() {
        asio::io_context& loop = *contexts[next++ % contexts.size()];
        acceptor->async_accept(loop, [this, &loop](beast::error_code error, tcp::socket socket) {
            if (error == asio::error::operation_aborted) return;
            if (!error) {
                begin(loop, std::move(socket));
                // Every connection that waits now, as the sandbox takes them.
                for (;;) {
                    boost::system::error_code more;
                    asio::io_context& next = *contexts[this->next++ % contexts.size()];
                    tcp::socket waiting = acceptor->accept(next, more);
                    if (more) break;
                    begin(next, std::move(waiting));
                }
            }
            accept();
        });
    }

    // Declared first and so destroyed last, after the guards and the acceptor that refer to them.
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::vector<std::thread> threads;
    size_t next = 0;
};

// At least one loop, as the acceptor is built on contexts.front().
TrivialServer::TrivialServer(size_t eventLoops)
    : m_state(std::make_unique<State>(std::max<size_t>(1, eventLoops))) {}

TrivialServer::~TrivialServer() = default;

int TrivialServer::port() const { return m_state->acceptor->local_endpoint().port(); }
