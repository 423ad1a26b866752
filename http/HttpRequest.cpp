#include "http/HttpRequest.h"

#include <curl/curl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <stdexcept>

#include "http/AnswerLimit.h"
#include "http/BodyReader.h"
#include "http/CurlGlobal.h"
#include "http/EasyHandlePool.h"
#include "http/ExchangeTap.h"
#include "http/ResponseText.h"
#include "http/UrlForWire.h"

namespace {

struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
    void append(const QByteArray& line) {
        if (curl_slist* grown = curl_slist_append(list, line.constData())) list = grown;
    }
};

// The body as it arrives, up to AnswerLimit::Bytes; a short count past it makes curl stop.
struct BoundedBody {
    QByteArray* body;
    CURL* easy;
    bool exceeded = false;
    bool sized = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* userdata) {
    auto* sink = static_cast<BoundedBody*>(userdata);
    const qint64 n = static_cast<qint64>(size * count);
    if (sink->body->size() + n > AnswerLimit::Bytes) {
        sink->exceeded = true;
        return 0;
    }
    if (!sink->sized) {
        // A declared length (within the limit, which curl has checked) is
        // room taken once, rather than the body growing and moving as it comes.
        sink->sized = true;
        curl_off_t length = -1;
        if (curl_easy_getinfo(sink->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) ==
                CURLE_OK &&
            length > 0)
            sink->body->reserve(static_cast<qsizetype>(length));
    }
    sink->body->append(data, static_cast<qsizetype>(n));
    return size * count;
}

size_t readBody(char* dest, size_t size, size_t count, void* userdata) {
    const qint64 n =
        static_cast<BodyReader*>(userdata)->read(dest, static_cast<qint64>(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
}

// curl rewinds the body to send it again (a kept-alive connection found dead, a 307).
int seekBody(void* userdata, curl_off_t offset, int origin) {
    if (origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
    return static_cast<BodyReader*>(userdata)->seek(offset) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

// Whether the last answer's head arrived up to its blank line: curl takes a
// connection closed inside the head as a complete, empty answer.
struct HeadWatch {
    bool begun = false;
    bool complete = false;
};

size_t onHeaderLine(char* data, size_t size, size_t count, void* userdata) {
    auto* watch = static_cast<HeadWatch*>(userdata);
    const QByteArrayView line(data, static_cast<qsizetype>(size * count));
    if (line.startsWith("HTTP/")) {
        *watch = {true, false};  // a new head: an interim or redirect answer came first
    } else if (line == "\r\n" || line == "\n") {
        watch->complete = true;
    }
    return size * count;
}

// curl counts a body's bytes as sent once the socket took them, and the
// kernel's send queue takes megabytes: what still waits there has not gone out.
struct ProgressSink {
    TransferProgress* progress;
    curl_socket_t socket = CURL_SOCKET_BAD;  // the connection's, as far as known
};

int onNewSocket(void* clientp, curl_socket_t socket, curlsocktype purpose) {
    if (purpose == CURLSOCKTYPE_IPCXN) static_cast<ProgressSink*>(clientp)->socket = socket;
    return CURL_SOCKOPT_OK;
}

curl_off_t leftTheMachine(curl_socket_t socket, curl_off_t handedOver) {
    int queued = 0;
    if (socket == CURL_SOCKET_BAD || handedOver <= 0 || ioctl(socket, SIOCOUTQ, &queued) != 0)
        return handedOver;
    return std::max<curl_off_t>(0, handedOver - queued);
}

int onProgress(void* clientp, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
               curl_off_t ulnow) {
    auto* sink = static_cast<ProgressSink*>(clientp);
    TransferProgress* progress = sink->progress;
    progress->downloadTotal.store(dltotal);
    progress->downloaded.store(dlnow);
    progress->uploadTotal.store(ultotal);
    progress->uploaded.store(leftTheMachine(sink->socket, ulnow));
    return progress->cancelRequested.load() ? 1 : 0;  // non-zero aborts the transfer
}

// host[:port] as curl reads the address, for messages; empty when it cannot be read.
QString hostOf(const QByteArray& wireUrl) {
    QString host;
    CURLU* u = curl_url();
    if (u && curl_url_set(u, CURLUPART_URL, wireUrl.constData(),
                          CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* part = nullptr;
        if (curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK) host = QString::fromUtf8(part);
        curl_free(part);
        part = nullptr;
        if (curl_url_get(u, CURLUPART_PORT, &part, 0) == CURLUE_OK)
            host += u':' + QString::fromUtf8(part);
        curl_free(part);
    }
    curl_url_cleanup(u);
    return host;
}

TransportError::Failure failureOf(CURLcode rc) {
    switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return TransportError::Failure::Resolve;
        case CURLE_COULDNT_CONNECT:
            return TransportError::Failure::Connect;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return TransportError::Failure::Address;
        case CURLE_OPERATION_TIMEDOUT:
            return TransportError::Failure::Timeout;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return TransportError::Failure::Tls;
        default:
            return TransportError::Failure::Other;
    }
}

// The standard methods in any letter case are sent upper-case, as browsers do.
QString normalizedMethod(const QString& method) {
    const QString upper = method.toUpper();
    for (const char* known : {"GET", "POST", "HEAD", "PUT", "DELETE", "OPTIONS"})
        if (upper == QLatin1String(known)) return upper;
    return method;
}

}  // namespace

struct HttpRequest::Impl {
    bool opened = false;
    QString method;
    QString url;
    QList<QPair<QString, QString>> headers;
    int status = 0;
    QByteArray body;
    QString contentType;
    bool decode = false;  // decode the answer on the transfer's thread
    bool decoded = false;
    QString text;

    // One of payload (bytes in memory) and reader (pieces), or neither.
    void perform(const RequestContext& context, const QByteArray* payload,
                 BodyReader* reader = nullptr);
};

HttpRequest::HttpRequest(const RequestContext& context)
    : d(std::make_unique<Impl>()), m_context(context) {
    EnsureCurlGlobalInit();
}

HttpRequest::~HttpRequest() = default;

void HttpRequest::open(const QString& method, const QString& url) {
    *d = Impl{};
    d->opened = true;
    d->method = normalizedMethod(method);
    d->url = url;
}

void HttpRequest::setRequestHeader(const QString& name, const QString& value) {
    // A repeated name joins its values, as browsers do.
    for (auto& header : d->headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second += QStringLiteral(", ") + value;
            return;
        }
    }
    d->headers.append({name, value});
}

void HttpRequest::send() {
    d->decode = m_decodeWhileTransferring;
    d->perform(m_context, nullptr);
}

void HttpRequest::send(const QString& body) {
    const QByteArray utf8 = body.toUtf8();
    d->decode = m_decodeWhileTransferring;
    d->perform(m_context, &utf8);
}

void HttpRequest::send(const QByteArray& body) {
    d->decode = m_decodeWhileTransferring;
    d->perform(m_context, &body);
}

void HttpRequest::send(const RequestBody& body) {
    if (!d->opened) throw std::logic_error("HttpRequest::send before open");
    BodyReader reader(body);
    d->decode = m_decodeWhileTransferring;
    d->perform(m_context, nullptr, &reader);
}

int HttpRequest::status() const { return d->status; }

QByteArray HttpRequest::responseBody() const { return d->body; }

QString HttpRequest::responseText() const {
    return d->decoded ? d->text : DecodeResponseText(d->body, d->contentType);
}

QString HttpRequest::contentType() const { return d->contentType; }

void HttpRequest::Impl::perform(const RequestContext& context, const QByteArray* payload,
                                BodyReader* reader) {
    if (!opened) throw std::logic_error("HttpRequest::send before open");
    status = 0;
    body.clear();
    contentType.clear();
    decoded = false;
    text.clear();

    const QByteArray wireUrl = UrlForWire(url);
    const PooledEasyHandle easy;
    CURL* h = easy.get();
    if (!h)
        throw TransportError(MaskSecretsInUrl(url), hostOf(wireUrl), "curl_easy_init failed",
                             false);

    char errorBuffer[CURL_ERROR_SIZE] = {};
    TransferProgress progress;
    curl_easy_setopt(h, CURLOPT_URL, wireUrl.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 20L);  // Chromium's limit
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeBody);
    BoundedBody sink{&body, h};
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    // A declared length past the limit is refused before any of the body is read.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(AnswerLimit::Bytes));
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    // A kept-alive connection is the last one's; a new one reports itself.
    ProgressSink progressSink{&progress};
    curl_easy_getinfo(h, CURLINFO_ACTIVESOCKET, &progressSink.socket);
    curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, onNewSocket);
    curl_easy_setopt(h, CURLOPT_SOCKOPTDATA, &progressSink);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &progressSink);
    HeadWatch head;
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeaderLine);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &head);

    HeaderList headerList;
    bool hasContentType = false;
    for (const auto& [name, value] : headers) {
        hasContentType |= name.compare(u"Content-Type", Qt::CaseInsensitive) == 0;
        // "Name:" would remove a header in curl; "Name;" sends it empty.
        headerList.append(value.isEmpty() ? (name + u';').toUtf8()
                                          : (name + QStringLiteral(": ") + value).toUtf8());
    }
    // Without this curl waits for "100 Continue" before a large body.
    headerList.append("Expect:");

    static const QByteArray empty;
    if (method == u"GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (method == u"HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        // Every other method carries a body, empty when none is given: a POST
        // without one would otherwise read the process's standard input.
        const QByteArray& data = payload ? *payload : empty;
        const qint64 size = reader ? reader->size() : data.size();
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        if (method != u"POST")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.toUtf8().constData());
        if (reader) {
            curl_easy_setopt(h, CURLOPT_READFUNCTION, readBody);
            curl_easy_setopt(h, CURLOPT_READDATA, reader);
            curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, seekBody);
            curl_easy_setopt(h, CURLOPT_SEEKDATA, reader);
        } else {
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, data.constData());
        }
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
        // Large bodies (pictures) go out in big writes; the 64 KiB default halves the send rate.
        if (size > (1 << 20)) curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, 2L << 20);
        // curl would add a form Content-Type of its own; only what the caller set goes out.
        if (!hasContentType) headerList.append("Content-Type:");
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.list);
    ExchangeTap tap(context.log, h, method, url, headers, payload, body);  // the request log's row
    if (reader) tap.sending(reader->body());

    bool performed = false;
    CURLcode rc = CURLE_OK;
    const auto run = [&] {
        rc = curl_easy_perform(h);
        performed = true;
        char* type = nullptr;
        if (decode && rc == CURLE_OK && head.complete && !sink.exceeded &&
            curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK) {
            text = DecodeResponseText(body, type ? QString::fromUtf8(type) : QString());
            decoded = true;
        }
    };
    if (context.monitor)
        context.monitor->run(run, progress, hostOf(wireUrl));
    else
        run();
    tap.ran(rc, errorBuffer, progress.cancelRequested.load());

    // A file that failed while the body went out is what the caller must hear of.
    if (reader && reader->failure()) throw *reader->failure();
    if (!performed || rc != CURLE_OK || !head.complete) {
        const QString maskedUrl = MaskSecretsInUrl(url);
        const QString host = hostOf(wireUrl);
        if (!performed) throw TransportError(maskedUrl, host, "transfer not carried out", true);
        if (sink.exceeded || rc == CURLE_FILESIZE_EXCEEDED) {
            body.clear();
            body.squeeze();
            throw TransportError(maskedUrl, host, AnswerLimit::exceededReason(), false);
        }
        if (rc == CURLE_OK)
            throw TransportError(maskedUrl, host,
                                 "Connection closed before the answer's headers were complete",
                                 false);
        // curl 7.88 reports a header line over its 100 KB limit as out of memory.
        if (rc == CURLE_OUT_OF_MEMORY && head.begun && !head.complete)
            throw TransportError(maskedUrl, host, "Answer header line too large (over 100 KB)",
                                 false);
        QString reason = QString::fromUtf8(curl_easy_strerror(rc));
        // curl's detail often ends with that same reason ("…after 0 ms: Couldn't connect
        // to server"): say it once.
        QString detail = QString::fromUtf8(errorBuffer).trimmed();
        if (detail.endsWith(reason)) {
            detail.chop(reason.size());
            while (detail.endsWith(u':') || detail.endsWith(u' ')) detail.chop(1);
        }
        if (!detail.isEmpty() && detail != reason) reason += QStringLiteral(" (%1)").arg(detail);
        const bool cancelled = rc == CURLE_ABORTED_BY_CALLBACK && progress.cancelRequested.load();
        throw TransportError(maskedUrl, host, reason, cancelled, failureOf(rc));
    }

    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    status = static_cast<int>(code);
    char* type = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        contentType = QString::fromUtf8(type);
}
