/*
 * Builds one log row from a curl transfer while it runs. The constructor notes the request and
 * hooks curl's debug callback, which collects the heads as they pass; ran() stores the result and
 * the elapsed time; the destructor gathers curl's figures, decides between answer and failure, and
 * hands the row to the log. Without a log, each of these steps returns at once or is never hooked
 * up. The easy handle and the answer body are held by pointer, so both must outlive the tap.
 */
#include "http/ExchangeTap.h"

#include <exception>

#include "http/BodyDescription.h"
#include "http/ExchangeLog.h"
#include "http/HttpLogging.h"
#include "http/TransportError.h"

namespace {

constexpr qint64 kFileStartBytes = LoggedPiece::kFileStartBytes;
// Up to 1048576 bytes in memory, the multipart parsing is deferred and runs inside the
// destructor's get(); above that it gets its own thread.
constexpr qint64 kInlineParseBytes = 1 << 20;

// "HTTP/1.1 200 OK\r\n" splits into the line and an empty rest, which is dropped, so one line
// comes back; a lone "\r\n" gives an empty list.
QList<QByteArray> headLines(const char* data, size_t size) {
    QList<QByteArray> lines = QByteArray(data, qsizetype(size)).split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r')) line.chop(1);
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void readTiming(CURL* easy, ExchangeTiming& timing) {
    const auto read = [easy](CURLINFO info, qint64& into) {
        // A figure curl cannot give leaves its field as it was, because the value goes through
        // this local first.
        curl_off_t micros = 0;
        if (curl_easy_getinfo(easy, info, &micros) == CURLE_OK) into = micros;
    };
    read(CURLINFO_NAMELOOKUP_TIME_T, timing.nameLookup);
    read(CURLINFO_CONNECT_TIME_T, timing.connect);
    read(CURLINFO_APPCONNECT_TIME_T, timing.tlsDone);
    read(CURLINFO_PRETRANSFER_TIME_T, timing.preTransfer);
    read(CURLINFO_STARTTRANSFER_TIME_T, timing.firstByte);
    read(CURLINFO_TOTAL_TIME_T, timing.total);
    read(CURLINFO_REDIRECT_TIME_T, timing.redirect);
    // curl writes a long through this pointer, so the field's type has to stay a long.
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &timing.redirects);
}

}  // namespace

ExchangeTap::ExchangeTap(ExchangeLog* log, CURL* easy, const QString& method, const QString& url,
                         const Headers& headers, const QByteArray* payload,
                         const QByteArray& answerBody)
    : m_log(log), m_easy(easy), m_answerBody(&answerBody) {
    if (!m_log) return;
    // The destructor compares against this count rather than zero, so a tap created while another
    // exception is already unwinding does not mistake that one for its own failure.
    m_exceptionsAtStart = std::uncaught_exceptions();
    m_clock.start();
    m_record.startedAt = QDateTime::currentDateTime();
    m_record.action = ExchangeAction::current();
    m_record.resentFrom = ExchangeResend::current();
    m_record.method = method;
    m_record.url = url;
    m_record.requestHeaders = headers;
    // The loop runs to the end, so the last Content-Type wins. It has to come before
    // describeBody(), which reads the boundary from it.
    for (const auto& [name, value] : headers)
        if (name.compare(u"Content-Type", Qt::CaseInsensitive) == 0)
            m_record.requestContentType = value;
    if (payload && method != u"GET" && method != u"HEAD")
        describeBody({BodyPiece{*payload, {}, 0}});  // shared, not copied

    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &ExchangeTap::onDebug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
    // curl calls the debug function only while VERBOSE is on.
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
}

void ExchangeTap::sending(const RequestBody& body) {
    if (m_log) describeBody(body.pieces);
}

void ExchangeTap::describeBody(const QList<BodyPiece>& pieces) {
    const qint64 limit = m_log->limits().bodyLimit;
    // Only memory pieces count towards the limit, as a file piece is logged by its path and first
    // bytes.
    qint64 memory = 0;
    int memoryPieces = 0;
    for (const BodyPiece& piece : pieces)
        if (!piece.isFile()) {
            memory += piece.size();
            ++memoryPieces;
        }
    // All memory pieces whole while they fit the limit together, else each its share.
    const qint64 share = memory <= limit ? limit : std::max<qint64>(256, limit / memoryPieces);
    // Starts afresh, so a later call replaces the body described before instead of adding to it.
    m_record.body.clear();
    m_record.bodySize = 0;
    for (const BodyPiece& piece : pieces) {
        const LoggedPiece logged = LoggedPiece::of(piece, share);
        m_record.bodySize += logged.size();
        m_record.body.append(logged);
    }
    const QByteArray boundary = BodyDescription::boundaryOf(m_record.requestContentType);
    m_record.multipart = m_record.requestContentType.startsWith(u"multipart/", Qt::CaseInsensitive);
    if (!m_record.multipart || boundary.isEmpty()) return;
    // Everything is captured by value, because the lambda may run on another thread while the
    // caller and m_record move on.
    const auto describe = [pieces, boundary, limit] {  // the pieces share their bytes
        Parts found;
        found.parts = BodyDescription::multipartParts(pieces, boundary, limit, &found.complete);
        return found;
    };
    if (m_parts.valid()) m_parts.wait();
    // Finding the delimiters in a large memory body takes a while (about 20 ms for
    // 256 MiB): that overlaps the transfer instead of delaying it.
    if (memory > kInlineParseBytes)
        m_parts = std::async(std::launch::async, describe);
    else
        m_parts = std::async(std::launch::deferred, describe);
}

// Static, as curl takes a plain function pointer; the tap comes back through self. The data is not
// null-terminated, so only size bounds it.
int ExchangeTap::onDebug(CURL*, curl_infotype type, char* data, size_t size, void* self) {
    auto* tap = static_cast<ExchangeTap*>(self);
    if (type == CURLINFO_HEADER_OUT) {
        tap->m_record.requestHeads.append(headLines(data, size));
    } else if (type == CURLINFO_HEADER_IN) {
        const QList<QByteArray> lines = headLines(data, size);
        // Returning here also keeps first() below from being called on an empty list.
        if (lines.isEmpty()) return 0;  // the blank line that ends a head
        // curl hands over answer headers line by line. A status line opens a new head, so a 302
        // followed by a 200 gives two heads, and the lines in between join the latest one.
        if (lines.first().startsWith("HTTP/") || tap->m_record.answerHeads.isEmpty())
            tap->m_record.answerHeads.append(QList<QByteArray>());
        tap->m_record.answerHeads.last().append(lines);
    }
    return 0;
}

void ExchangeTap::ran(CURLcode rc, const char* errorBuffer, bool cancelledByUser) {
    if (!m_log) return;
    // Read here so that the work done after the transfer does not count towards the duration.
    m_elapsedMs = m_clock.elapsed();
    m_rc = rc;
    // A cancellation that came too late to stop the transfer is not recorded as one: the result
    // must also be curl's abort by callback.
    m_cancelledByUser = cancelledByUser && rc == CURLE_ABORTED_BY_CALLBACK;
    m_errorDetail = QString::fromUtf8(errorBuffer).trimmed();
}

QString ExchangeTap::failureReason() const {
    // No result code means that ran() was never reached, so the exception came before or during
    // the transfer call.
    if (!m_rc) return QStringLiteral("传输没有进行");
    if (*m_rc == CURLE_OK) return QStringLiteral("连接在回答的头部完整之前就关闭了");
    // What the user did, not curl's word for how the transfer stopped.
    if (m_cancelledByUser) return QStringLiteral("已取消");
    QString reason = QString::fromUtf8(curl_easy_strerror(*m_rc));
    if (!m_errorDetail.isEmpty() && m_errorDetail != reason)
        reason += QStringLiteral(" (%1)").arg(m_errorDetail);
    return reason;
}

ExchangeTap::~ExchangeTap() {
    if (!m_log) return;
    try {
        // The handle may be used again, and its debug data points to this object, which is about
        // to go.
        curl_easy_setopt(m_easy, CURLOPT_VERBOSE, 0L);
        ExchangeRecord& r = m_record;
        if (m_parts.valid()) {
            // Waits for the parsing thread, or does the deferred parsing now; an exception thrown
            // by either comes out here and is caught below.
            Parts found = m_parts.get();
            r.parts = std::move(found.parts);
            r.partsComplete = found.complete;
            // A part sent from a file starts with that file's first bytes, read when it was sent.
            for (LoggedPart& part : r.parts)
                for (const LoggedPiece& piece : r.body)
                    if (part.start.isEmpty() && piece.isFile() && piece.filePath == part.sourceFile)
                        part.start =
                            piece.fileStart.left(qsizetype(std::min(part.size, kFileStartBytes)));
        }
        // m_elapsedMs is still -1 when ran() was not called, and then the time up to now is used.
        r.durationMs = m_elapsedMs >= 0 ? m_elapsedMs : m_clock.elapsed();
        curl_off_t sent = 0;
        curl_off_t received = 0;
        curl_easy_getinfo(m_easy, CURLINFO_SIZE_UPLOAD_T, &sent);
        curl_easy_getinfo(m_easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
        r.bytesSent = sent;
        r.bytesReceived = received;
        readTiming(m_easy, r.timing);
        // More exceptions in flight than at the start means one is leaving the transfer, so no
        // answer is recorded.
        if (std::uncaught_exceptions() > m_exceptionsAtStart) {
            r.failure = MaskSecretsInUrl(failureReason());
        } else {
            long code = 0;
            curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &code);
            r.status = int(code);
            char* type = nullptr;
            // The string belongs to curl and can be null even on CURLE_OK, when the answer named
            // no type.
            if (curl_easy_getinfo(m_easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
                r.answerContentType = QString::fromUtf8(type);
            r.answer = KeptBytes::keep(*m_answerBody, m_log->limits().bodyLimit);
            // For an answer, the size of the body as the program holds it replaces curl's download
            // count.
            r.bytesReceived = m_answerBody->size();
        }
        m_log->add(std::move(r));
    } catch (const std::exception& error) {
        // The log must never disturb a request.
        qCWarning(lcHttp) << "the request log lost a row:" << error.what();
    } catch (...) {
        qCWarning(lcHttp) << "the request log lost a row";
    }
}
