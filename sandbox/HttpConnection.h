#pragma once

#include "sandbox/SandboxMessage.h"

#include <array>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "sandbox/HeadScanner.h"
#include "sandbox/HttpTransport.h"

// What the connections of one transport share; outlives all of them.
struct ConnectionHost {
    ConnectionHost(HttpTransport::Settings settings, HttpTransport::Responder responder,
                   HttpTransport::RefusalReply refusal)
        : settings(settings),
          responder(std::move(responder)),
          refusal(std::move(refusal)),
          workers(std::make_unique<boost::asio::thread_pool>(settings.workers)) {}

    const HttpTransport::Settings settings;
    const HttpTransport::Responder responder;
    const HttpTransport::RefusalReply refusal;
    // Ended before the event loops, so that what it drops closes on live loops.
    std::unique_ptr<boost::asio::thread_pool> workers;
    std::function<void()> closed;  // once for each connection, from any thread

    // Answers taken to finish later and not resumed yet: the event loops
    // outlive them.
    void laterTaken();
    void laterResumed();
    void waitForLaterAnswers();

private:
    // Counted without a lock: every publish passes here twice, from the
    // event loops and the committing thread.
    std::atomic<size_t> m_laterPending{0};
    std::mutex m_laterMutex;  // for the wait in stop() only
    std::condition_variable m_laterDone;
};

// One connection from its accept to its close, on one event loop: gathers a
// request's head, reads its body, has a worker (or its loop) answer it, now
// or later, writes the answer
// and starts over, each step within its deadline. At most one request is
// read ahead of its answer; bytes after it wait in the kernel.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    HttpConnection(boost::asio::ip::tcp::socket socket, ConnectionHost& host);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // On the socket's event loop.
    void start();

private:
    using Clock = std::chrono::steady_clock;
    enum class Phase { Head, Body, Continue, Handling, Answer, Draining, Closed };

    void beginRequest();
    void process();
    void takeHead();
    void takeBody();
    void dispatch();
    void respond();
    void responded();
    void finishLater();
    void answer();
    void refuse(HttpTransport::Refusal refusal);
    void writeAnswer();
    void answerWritten();
    void drain();
    void close();

    void read();
    void onRead(const boost::system::error_code& error, size_t bytes);
    void setDeadline(Clock::time_point deadline);
    void onTimer(unsigned generation, const boost::system::error_code& error);
    void onDeadline();
    // Start of the phase plus the grace, plus the time its bytes may take.
    Clock::time_point rateDeadline(size_t bytes, size_t bytesPerSecond) const;
    void beginAnswer();

    boost::asio::ip::tcp::socket m_socket;
    boost::asio::steady_timer m_timer;
    ConnectionHost& m_host;
    Phase m_phase = Phase::Head;

    Clock::time_point m_deadline = Clock::time_point::max();
    bool m_timerArmed = false;
    Clock::time_point m_timerExpiry;
    unsigned m_timerGeneration = 0;

    std::array<char, 16 * 1024> m_chunk;
    bool m_reading = false;
    bool m_peerDone = false;  // the client ended its side
    std::string m_in;         // received, not taken yet; in Head, the request so far
    HeadScanner m_scanner;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> m_parser;
    std::string m_requestLine;
    bool m_keepAlive = true;

    Clock::time_point m_phaseStart;
    size_t m_phaseBytes = 0;  // received in Body, sent in Answer

    SandboxRequest m_request;
    SandboxResponse m_response;
    bool m_later = false;      // the responder took the answer to finish later
    bool m_responded = false;  // the responder returned
    LaterAnswer::Fill m_lateFill;
    std::string m_answerHead;
    bool m_sendBody = false;
    bool m_closeAfter = false;
    size_t m_answerSent = 0;
};
