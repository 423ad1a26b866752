/*
 * Drives a client connection as a state machine over m_phase, with asynchronous reads, writes and
 * timer waits whose handlers run on the socket's event loop. Received bytes gather in m_in, go
 * through the scanner and the parser into m_request, and the responder's answer leaves from
 * m_answerHead and m_response. While a worker runs respond(), the loop leaves the request and
 * response alone; the worker hands them back by posting responded(). Each pending handler holds a
 * shared pointer, so the object dies only after the last one has run or been dropped, and handlers
 * that find the phase Closed do nothing.
 */
#include "sandbox/HttpConnection.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>

#include "sandbox/AnswerHead.h"
#include "sandbox/RequestTarget.h"
#include "sandbox/WireText.h"

namespace asio = boost::asio;
namespace http = boost::beast::http;
using Refusal = HttpTransport::Refusal;

namespace {

// Bytes of a chunked body's framing that may wait for the rest of a line.
constexpr size_t kMaxPendingFraming = 64 * 1024;
// Lives as long as the program because asio::buffer only points at it while the asynchronous write
// is under way.
const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// The methods whose body reaches the handlers; another's is read and dropped.
bool takesBody(const std::string& method) {
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE" ||
           method == "PRI";
}

std::string_view view(boost::beast::string_view text) { return {text.data(), text.size()}; }

}  // namespace

HttpConnection::HttpConnection(asio::ip::tcp::socket socket, ConnectionHost& host)
    : m_socket(std::move(socket)),
      m_timer(m_socket.get_executor()),
      m_host(host),
      m_scanner(host.settings.limits) {}

// May run on whichever thread drops the last reference. The socket closes before the host is told,
// so its descriptor is free again when the host counts the connection out.
HttpConnection::~HttpConnection() {
    boost::system::error_code ignored;
    m_socket.close(ignored);
    if (m_host.closed) m_host.closed();
}

// Separate from the constructor because shared_from_this() works only once a shared pointer owns
// the object, and the first deadline already needs it.
void HttpConnection::start() {
    boost::system::error_code ignored;
    // Answers go out as soon as they are written, not after the peer's
    // delayed acknowledgement (about 40 ms on each kept-alive request).
    m_socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    beginRequest();
}

// Leaves m_in untouched: bytes of a next request that came with the previous one are scanned at
// once by process(), without waiting for a read.
void HttpConnection::beginRequest() {
    m_phase = Phase::Head;
    m_scanner.reset();
    m_parser.reset();
    m_requestLine.clear();
    m_request = SandboxRequest();
    m_response = SandboxResponse();
    m_answerHead.clear();
    setDeadline(Clock::now() + m_host.settings.headTimeout);
    process();
}

void HttpConnection::process() {
    if (m_phase == Phase::Body) return takeBody();
    // Empty lines before a request line are no request (some clients send
    // one after a body).
    if (m_scanner.headBytes() == 0) {
        // "\r\n\r\nGET /" loses its first four bytes; a buffer of nothing but line ends is
        // emptied, so the connection still counts as idle when its deadline passes.
        const size_t start = m_in.find_first_not_of("\r\n");
        m_in.erase(0, start == std::string::npos ? m_in.size() : start);
    }
    switch (m_scanner.scan(m_in)) {
        case HeadScanner::Verdict::NeedMore:
            return read();
        case HeadScanner::Verdict::Ready:
            return takeHead();
        case HeadScanner::Verdict::HeadTooLarge:
            return refuse(Refusal::HeadTooLarge);
        case HeadScanner::Verdict::TargetTooLong:
            return refuse(Refusal::TargetTooLong);
        case HeadScanner::Verdict::BadLength:
            return refuse(Refusal::BadLength);
        case HeadScanner::Verdict::BadCoding:
            return refuse(Refusal::BadCoding);
        case HeadScanner::Verdict::BodyTooLarge:
            return refuse(Refusal::BodyTooLarge);
    }
}

// Stays in phase Head until the last refusal here is past, since refuse() then reports m_in, which
// must still begin with the request line.
void HttpConnection::takeHead() {
    const size_t headBytes = m_scanner.headBytes();
    m_requestLine = m_in.substr(0, m_in.find('\n'));
    auto& parser = m_parser.emplace();
    // The scanner has held the head to its limits already.
    parser.header_limit(static_cast<std::uint32_t>(headBytes + 1));
    // Set before parsing, as Beast otherwise applies its own default limit to request bodies.
    parser.body_limit(m_host.settings.limits.maxBodyBytes);
    boost::beast::error_code error;
    // Scanner and parser must agree on where the head ends; if they did not, the bytes between
    // would be taken for body or for another request.
    const size_t used = parser.put(asio::buffer(m_in.data(), headBytes), error);
    if (error || used != headBytes || !parser.is_header_done()) return refuse(Refusal::BadRequest);
    const auto& head = parser.get();
    if (head.version() != 10 && head.version() != 11) return refuse(Refusal::BadRequest);

    m_request.method = std::string(head.method_string());
    m_request.target = std::string(head.target());
    m_request.version = head.version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
    m_request.path = RequestTarget::path(m_request.target);
    for (const auto& field : head) {
        // A header sent with an empty value looks to the handlers as if it was not sent.
        if (field.value().empty()) continue;
        m_request.headers.emplace(std::string(field.name_string()),
                                  RequestTarget::decoded(view(field.value())));
    }
    // Copied now because dispatch() destroys the parser long before answer() needs this.
    m_keepAlive = parser.keep_alive();
    if (m_host.settings.bodyLimit) {
        const size_t limit = m_host.settings.bodyLimit(m_request);
        // With a general limit of 1000 and a limit here of 100, a Content-Length of 101 is refused
        // at once and 100 passes. A chunked body has no length to compare, so the parser's lowered
        // limit catches it in takeBody().
        if (limit > 0 && limit < m_host.settings.limits.maxBodyBytes) {
            if (const auto length = parser.content_length(); length && *length > limit)
                return refuse(Refusal::BodyTooLarge);
            parser.body_limit(limit);
        }
    }
    m_in.erase(0, headBytes);
    if (parser.is_done()) return dispatch();

    // Off until now so that the first put stopped at the end of the head; from here one call may
    // take as much of the body as m_in holds.
    parser.eager(true);
    m_phase = Phase::Body;
    m_phaseStart = Clock::now();
    m_phaseBytes = m_in.size();
    setDeadline(rateDeadline(m_phaseBytes, m_host.settings.minBodyBytesPerSecond));
    const auto expect = head.find(http::field::expect);
    if (expect == head.end() || !WireText::sameAsciiText(view(expect->value()), "100-continue"))
        return takeBody();
    // Nothing is read in this phase, and a deadline that passes closes the connection rather than
    // starting a second write beside this one.
    m_phase = Phase::Continue;
    asio::async_write(m_socket, asio::buffer(kContinue),
                      [self = shared_from_this()](const boost::system::error_code& e, size_t) {
                          if (self->m_phase == Phase::Closed) return;
                          if (e) return self->close();
                          self->m_phase = Phase::Body;
                          self->takeBody();
                      });
}

// Feeds m_in to the parser until the body is whole or more bytes are needed. What the parser did
// not take stays at the front of m_in, to be joined by the next read or, after a whole body, to
// begin the next request.
void HttpConnection::takeBody() {
    auto& parser = *m_parser;
    while (!m_in.empty() && !parser.is_done()) {
        boost::beast::error_code error;
        const size_t used = parser.put(asio::buffer(m_in), error);
        // Done before looking at the error, since bytes may have been taken along with need_more
        // and must not be parsed twice.
        m_in.erase(0, used);
        if (error == http::error::need_more) break;
        if (error == http::error::body_limit) return refuse(Refusal::BodyTooLarge);
        if (error) return refuse(Refusal::BadRequest);
        if (used == 0) break;
    }
    if (parser.is_done()) return dispatch();
    if (m_in.size() > kMaxPendingFraming) return refuse(Refusal::BadRequest);
    read();
}

void HttpConnection::dispatch() {
    m_phase = Phase::Handling;
    // Assigned directly rather than through setDeadline(): a wait already armed may end, and
    // onTimer() then sees there is no deadline.
    m_deadline = Clock::time_point::max();
    // The body has to be moved out before the parser that owns it is reset.
    if (takesBody(m_request.method)) m_request.body = std::move(m_parser->get().body());
    m_parser.reset();
    // Cleared before the responder can start, because an answer resumed early may reach
    // finishLater() ahead of responded().
    m_responded = false;
    if (m_host.settings.answersAtOnce && m_host.settings.answersAtOnce(m_request)) {
        respond();
        return responded();
    }
    asio::post(*m_host.workers, [self = shared_from_this()] {
        self->respond();
        asio::post(self->m_socket.get_executor(), [self] { self->responded(); });
    });
}

// Runs the responder on a worker or on the loop. It only fills members and starts no write, so
// socket and timer stay with the loop.
void HttpConnection::respond() {
    // The connection is kept alive for an answer taken to finish later.
    LaterAnswer later([this] {
        m_host.laterTaken();
        return [self = shared_from_this()](LaterAnswer::Fill whole) {
            asio::post(self->m_socket.get_executor(), [self, whole = std::move(whole)]() mutable {
                self->m_lateFill = std::move(whole);
                self->finishLater();
            });
            // Comes after the post: stop() destroys the loops once the count is zero, so the loop
            // must not be needed any more by then.
            self->m_host.laterResumed();
        };
    });
    try {
        m_host.responder(m_request, m_response, later);
    } catch (...) {
        // Once taken, the answer is its taker's to finish.
        if (!later.taken()) m_response = SandboxResponse();
    }
    m_later = later.taken();
}

// On the event loop, once the responder returned.
void HttpConnection::responded() {
    m_responded = true;
    if (!m_later) return answer();
    finishLater();
}

// On the event loop: the answer goes out once the responder returned and
// its taker resumed it, in whichever order.
void HttpConnection::finishLater() {
    // If the taker resumes first, the fill is stored and responded() comes back here; if the
    // responder returns first, the resumption does. Both calls run on the loop, so the two flags
    // need no lock.
    if (!m_responded || !m_lateFill) return;
    const LaterAnswer::Fill fill = std::move(m_lateFill);
    // A moved-from std::function may still hold a target, which a later request on this connection
    // would mistake for its own fill.
    m_lateFill = nullptr;
    try {
        fill();
    } catch (...) {
        m_response = SandboxResponse();
    }
    answer();
}

void HttpConnection::answer() {
    if (m_phase == Phase::Closed) return;
    if (m_response.status < 100) m_response.status = 500;
    const bool closing =
        !m_keepAlive || WireText::sameAsciiText(m_response.header("Connection"), "close");
    // Rounded up to whole seconds: 1500 ms gives 2, where a plain cast would give 1.
    const int keepAlive = static_cast<int>(
        std::chrono::ceil<std::chrono::seconds>(m_host.settings.headTimeout).count());
    m_answerHead = AnswerHead::format(m_request, m_response, closing, keepAlive);
    m_sendBody = m_request.method != "HEAD";
    m_closeAfter = closing;
    beginAnswer();
}

// Shared by answer() and refuse(). The deadline is fixed once from the full size: 640 KiB at 64
// KiB per second allows 10 seconds beyond the grace.
void HttpConnection::beginAnswer() {
    m_phase = Phase::Answer;
    m_phaseStart = Clock::now();
    m_answerSent = 0;
    const size_t total = m_answerHead.size() + (m_sendBody ? m_response.body.size() : 0);
    setDeadline(rateDeadline(total, m_host.settings.minAnswerBytesPerSecond));
    writeAnswer();
}

void HttpConnection::refuse(Refusal refusal) {
    // Copied before m_in is cleared and before the phase changes. Past the head, m_in holds only
    // body bytes, so the saved request line stands in.
    const std::string received = m_phase == Phase::Head ? m_in : m_requestLine;
    m_answerHead = m_host.refusal(refusal, received);
    m_in.clear();
    m_sendBody = false;
    m_closeAfter = true;
    beginAnswer();
    // A client still sending what was refused is read meanwhile, so that
    // neither side waits for the other.
    if (!m_peerDone) read();
}

// Sends what is left and calls itself from the handler until all is out. With a head of 200 bytes
// and 1000 sent, headSent is 200 and the body continues at byte 800. Head and body must not change
// meanwhile, as the buffers point into them.
void HttpConnection::writeAnswer() {
    const std::string& body = m_response.body;
    const size_t headSent = std::min(m_answerSent, m_answerHead.size());
    const size_t bodySent = m_answerSent - headSent;
    const std::array<asio::const_buffer, 2> pieces{
        asio::buffer(m_answerHead.data() + headSent, m_answerHead.size() - headSent),
        m_sendBody ? asio::buffer(body.data() + bodySent, body.size() - bodySent)
                   : asio::const_buffer()};
    m_socket.async_write_some(
        pieces, [self = shared_from_this()](const boost::system::error_code& error, size_t n) {
            if (self->m_phase == Phase::Closed) return;
            if (error) return self->close();
            self->m_answerSent += n;
            const size_t total =
                self->m_answerHead.size() + (self->m_sendBody ? self->m_response.body.size() : 0);
            if (self->m_answerSent < total) return self->writeAnswer();
            self->answerWritten();
        });
}

void HttpConnection::answerWritten() {
    if (m_closeAfter) return drain();
    beginRequest();
}

// The answer is out: no more bytes go out, and what the client still sends
// is read and dropped until it closes or drainTime has passed.
void HttpConnection::drain() {
    m_phase = Phase::Draining;
    // Frees the body early; no write refers to it any more.
    m_response = SandboxResponse();
    boost::system::error_code ignored;
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    if (m_peerDone) return close();
    setDeadline(Clock::now() + m_host.settings.drainTime);
    read();
}

// Can be called repeatedly. Closing the socket and cancelling the timer make pending handlers run
// with an error and release their references, which lets the object be destroyed.
void HttpConnection::close() {
    if (m_phase == Phase::Closed) return;
    m_phase = Phase::Closed;
    boost::system::error_code ignored;
    m_socket.close(ignored);
    m_timer.cancel();
}

void HttpConnection::read() {
    // One read at a time, since they share m_chunk; drain() may ask while the read begun by
    // refuse() is still pending.
    if (m_reading) return;
    m_reading = true;
    m_socket.async_read_some(asio::buffer(m_chunk),
                             [self = shared_from_this()](const boost::system::error_code& error,
                                                         size_t n) { self->onRead(error, n); });
}

void HttpConnection::onRead(const boost::system::error_code& error, size_t bytes) {
    m_reading = false;
    if (m_phase == Phase::Closed) return;
    if (error) {
        m_peerDone = true;
        // A refusal still going out closes once it is out.
        if (m_phase == Phase::Answer) return;
        return close();
    }
    switch (m_phase) {
        case Phase::Head:
        case Phase::Body:
            m_in.append(m_chunk.data(), bytes);
            if (m_phase == Phase::Body) {
                // Bytes received earn the body more time, while a head's deadline stays where
                // beginRequest() put it.
                m_phaseBytes += bytes;
                setDeadline(rateDeadline(m_phaseBytes, m_host.settings.minBodyBytesPerSecond));
            }
            return process();
        case Phase::Answer:  // a refusal going out: the rest of its request is dropped
        case Phase::Draining:
            return read();
        default:
            return;
    }
}

// Moving a deadline later costs no timer work: with a wait armed for second 5 and a new deadline
// at 7, onTimer() wakes at 5 and waits again until 7. An earlier deadline replaces the wait.
void HttpConnection::setDeadline(Clock::time_point deadline) {
    m_deadline = deadline;
    // A wait that ends sooner looks again then.
    if (m_timerArmed && m_timerExpiry <= deadline) return;
    m_timerArmed = true;
    m_timerExpiry = deadline;
    const unsigned generation = ++m_timerGeneration;
    m_timer.expires_at(deadline);
    m_timer.async_wait(
        [self = shared_from_this(), generation](const boost::system::error_code& error) {
            self->onTimer(generation, error);
        });
}

void HttpConnection::onTimer(unsigned generation, const boost::system::error_code& error) {
    // A replaced wait still delivers its handler; its old generation must be dropped before
    // m_timerArmed is touched, or the newer wait would be taken for ended.
    if (generation != m_timerGeneration || m_phase == Phase::Closed) return;
    m_timerArmed = false;
    if (error || m_deadline == Clock::time_point::max()) return;
    if (Clock::now() < m_deadline) return setDeadline(m_deadline);
    onDeadline();
}

void HttpConnection::onDeadline() {
    switch (m_phase) {
        case Phase::Head:
            // Nothing of a next request: an idle connection, closed quietly.
            if (m_in.empty()) return close();
            return refuse(Refusal::HeadTimeout);
        case Phase::Body:
            return refuse(Refusal::BodyTimeout);
        case Phase::Handling:
            return;
        default:  // an answer the client does not take, or a closing one
            return close();
    }
}

HttpConnection::Clock::time_point HttpConnection::rateDeadline(size_t bytes,
                                                               size_t bytesPerSecond) const {
    // Multiplied before dividing so that small counts are not lost: 512 bytes at 1024 per second
    // earn 500 ms. A rate of 0 counts as 1, which avoids dividing by zero.
    const auto allowed = std::chrono::milliseconds(
        static_cast<long long>(bytes * 1000 / std::max<size_t>(1, bytesPerSecond)));
    return m_phaseStart + m_host.settings.grace + allowed;
}

void ConnectionHost::laterTaken() { m_laterPending.fetch_add(1, std::memory_order_relaxed); }

void ConnectionHost::laterResumed() {
    // fetch_sub returns the count before it, so 1 means this was the last pending answer; the
    // others return without taking the lock.
    if (m_laterPending.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // Under the lock, so that a waiter between its check and its sleep hears it.
    std::lock_guard lock(m_laterMutex);
    m_laterDone.notify_all();
}

// Blocks without a time limit, and returns at once when nothing is pending. stop() calls it after
// the loops and workers have ended, when no responder is left to take another answer.
void ConnectionHost::waitForLaterAnswers() {
    std::unique_lock lock(m_laterMutex);
    m_laterDone.wait(lock, [this] { return m_laterPending.load(std::memory_order_acquire) == 0; });
}
