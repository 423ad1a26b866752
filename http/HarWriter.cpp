/*
 * Turns logged exchanges into one JSON document, built from the inside out. A Mask made once in
 * document() is handed down to entry(), and from there to request() and response(), so one choice
 * of secrecy governs the whole export. Timings are worked out first, because the entry's total
 * time is their sum. The helpers hold no state; they read the record and return JSON values,
 * except markCut(), which adds to an object that its caller has already begun.
 */
#include "http/HarWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "http/ResponseText.h"
#include "http/SecretMask.h"
#include "text/SecretNames.h"

namespace HarWriter {

namespace {

const QString kHidden = QStringLiteral("***");

// Carries the reveal choice to each place that writes data. With reveal set the input comes back
// unchanged; otherwise it goes through SecretMask, or through the name test in value().
struct Mask {
    bool reveal = false;
    QString url(const QString& u) const { return reveal ? u : SecretMask::url(u); }
    QByteArray header(const QByteArray& line) const {
        return reveal ? line : SecretMask::headerLine(line);
    }
    // For values already split from their names. An empty secret stays empty, so the reader can
    // tell "nothing was sent" from "something is hidden".
    QString value(const QString& name, const QString& v) const {
        return !reveal && SecretNames::contains(name) && !v.isEmpty() ? kHidden : v;
    }
    QByteArray form(const QByteArray& b) const { return reveal ? b : SecretMask::formBody(b); }
    QString json(const QString& t) const { return reveal ? t : SecretMask::text(t); }
};

// A round trip finds bad UTF-8: an invalid byte such as 0xFF decodes to U+FFFD, which encodes as
// three other bytes, so the comparison fails. NUL is valid UTF-8 and would survive the trip, hence
// the separate loop. Empty input counts as text.
bool isUtf8Text(const QByteArray& bytes) {
    for (const char c : bytes)
        if (c == '\0') return false;
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// Text to a reader: no NUL, and UTF-8 or a declared charset or text type. A
// cut may end inside a character, so a body kept in part is judged by its type.
bool looksLikeText(const QByteArray& bytes, const QString& type) {
    if (bytes.contains('\0')) return false;
    if (isUtf8Text(bytes) || !CharsetOf(type).isEmpty()) return true;
    return type.contains(u"json") || type.startsWith(u"text/") || type.contains(u"xml");
}

// Expects a head as raw lines with the start line first; an empty head gives an empty array.
QJsonArray headerArray(const QList<QByteArray>& head, const Mask& mask) {
    QJsonArray out;
    for (qsizetype i = 1; i < head.size(); ++i) {  // the first line is the request or status line
        // Masked while still a whole line, since the masking needs the header's name beside its
        // value; split only afterwards.
        const QByteArray line = mask.header(head[i]);
        const qsizetype colon = line.indexOf(':');
        // Skips a line without a colon and one that starts with it, as neither yields a name.
        if (colon <= 0) continue;
        out.append(QJsonObject{{"name", QString::fromUtf8(line.left(colon)).trimmed()},
                               {"value", QString::fromUtf8(line.mid(colon + 1)).trimmed()}});
    }
    return out;
}

// The stored lines lack their line ends, so two bytes are added for each. "GET / HTTP/1.1" and
// "Host: a" give 2 + 16 + 9 = 27. Without a head the result is -1, HAR's mark for an unknown size.
int headSize(const QList<QByteArray>& head) {
    if (head.isEmpty()) return -1;
    qsizetype size = 2;  // the blank line
    for (const QByteArray& line : head) size += line.size() + 2;
    return int(size);
}

// Splits the query as it stands in the address, without percent-decoding. "?a=1&&b#x" loses "#x",
// skips the empty pair and gives a = "1" and b = "".
QJsonArray queryArray(const QString& url, const Mask& mask) {
    QJsonArray out;
    const qsizetype q = url.indexOf(u'?');
    if (q < 0) return out;
    QString query = url.mid(q + 1);
    if (const qsizetype hash = query.indexOf(u'#'); hash >= 0) query.truncate(hash);
    for (const QString& pair : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        const QString name = eq < 0 ? pair : pair.left(eq);
        const QString value = eq < 0 ? QString() : pair.mid(eq + 1);
        out.append(QJsonObject{{"name", name}, {"value", mask.value(name, value)}});
    }
    return out;
}

// A request line ends with the version and a status line begins with it. An empty or shorter line,
// as when no head was logged, falls back to HTTP/1.1.
QString versionOf(const QByteArray& firstLine, bool request) {
    const QList<QByteArray> words = firstLine.split(' ');
    if (request)
        return words.size() >= 3 ? QString::fromLatin1(words.last()) : QStringLiteral("HTTP/1.1");
    return words.size() >= 1 && words[0].startsWith("HTTP/") ? QString::fromLatin1(words[0])
                                                             : QStringLiteral("HTTP/1.1");
}

// The caller passes the tail already masked and encoded the same way as its text. The note gives
// the head's length for both ends, and it replaces a comment set earlier.
void markCut(QJsonObject& o, const KeptBytes& kept, const QString& tail) {
    o["_cut"] = true;
    o["_textTail"] = tail;
    o["comment"] =
        QStringLiteral(
            "日志只保留了开头和结尾各 %1 字节（共 %2 字节）：text 是开头，_textTail 是结尾")
            .arg(kept.head.size())
            .arg(kept.size);
}

QJsonObject postData(const ExchangeRecord& r, const Mask& mask) {
    QJsonObject post{{"mimeType", r.requestContentType}};
    if (r.multipart) {
        QJsonArray params;
        for (const LoggedPart& part : r.parts) {
            QJsonObject p{{"name", part.name}};
            // Either a file name or a source file makes the part a file; its content is replaced
            // by a note of its size, and only plain fields show a value.
            if (part.hasFileName || !part.sourceFile.isEmpty()) {
                p["fileName"] = part.fileName;
                if (!part.contentType.isEmpty()) p["contentType"] = part.contentType;
                p["comment"] = QStringLiteral("文件内容 %1 字节，未写入").arg(part.size);
            } else {
                p["value"] = mask.value(part.name, part.text);
            }
            params.append(p);
        }
        post["params"] = params;
        if (!r.partsComplete) post["comment"] = QStringLiteral("multipart 结构不完整");
        return post;
    }
    QByteArray memory;
    KeptBytes first;
    bool files = false;
    bool whole = true;
    // Pieces in memory are joined in order so that the form masking sees one body; a file piece
    // only sets the flag.
    for (const LoggedPiece& piece : r.body) {
        if (piece.isFile()) {
            files = true;
            continue;
        }
        if (first.size == 0) first = piece.bytes;
        memory += piece.bytes.head;
        whole &= piece.bytes.complete();
    }
    // A single file piece is enough to leave out the text altogether, including the pieces held in
    // memory.
    if (files) {
        post["comment"] = QStringLiteral("请求体来自文件，共 %1 字节，未写入").arg(r.bodySize);
        return post;
    }
    if (!isUtf8Text(memory)) {
        post["text"] = QString::fromLatin1(memory.toBase64());
        post["_encoding"] = QStringLiteral("base64");
    } else {
        post["text"] = QString::fromUtf8(mask.form(memory));
    }
    if (!whole) {
        QByteArray tail;
        for (const LoggedPiece& piece : r.body) tail += piece.bytes.tail;
        markCut(post, first, QString::fromUtf8(mask.form(tail)));
    }
    return post;
}

QJsonObject request(const ExchangeRecord& r, const Mask& mask) {
    // The first head belongs to the request as the program made it; later heads come from
    // redirects and are only counted below, so three heads mean two redirects.
    const QList<QByteArray> head =
        r.requestHeads.isEmpty() ? QList<QByteArray>{} : r.requestHeads.first();
    QJsonArray headers;
    if (!head.isEmpty()) {
        headers = headerArray(head, mask);
    } else {
        // No head was logged, so the headers the caller set stand in for it.
        for (const auto& [name, value] : r.requestHeaders) {
            const QByteArray line = mask.header((name + QStringLiteral(": ") + value).toUtf8());
            const qsizetype colon = line.indexOf(':');
            headers.append(
                QJsonObject{{"name", QString::fromUtf8(line.left(colon))},
                            {"value", QString::fromUtf8(line.mid(colon + 1)).trimmed()}});
        }
    }
    QJsonObject o{{"method", r.method},
                  {"url", mask.url(r.url)},
                  {"httpVersion", versionOf(head.value(0), true)},
                  {"cookies", QJsonArray()},
                  {"headers", headers},
                  {"queryString", queryArray(r.url, mask)},
                  {"headersSize", headSize(head)},
                  {"bodySize", r.body.isEmpty() ? 0 : r.bodySize}};
    if (!r.body.isEmpty()) o["postData"] = postData(r, mask);
    if (r.requestHeads.size() > 1)
        o["comment"] = QStringLiteral("跟随了 %1 次重定向").arg(r.requestHeads.size() - 1);
    return o;
}

QJsonObject response(const ExchangeRecord& r, const Mask& mask) {
    // After redirects the last head is the one that belongs to the logged body.
    const QList<QByteArray> head =
        r.answerHeads.isEmpty() ? QList<QByteArray>{} : r.answerHeads.last();
    const QByteArray statusLine = head.value(0);
    // Finds the second space. In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the
    // reason starts at 13. "HTTP/2 200" has no second space and gives an empty reason.
    const qsizetype reasonAt = statusLine.indexOf(' ', statusLine.indexOf(' ') + 1);
    QJsonObject content{{"size", r.answer.size}, {"mimeType", r.answerContentType}};
    QString redirect;
    if (r.answerHeads.size() > 1)
        for (const QByteArray& line : r.answerHeads[r.answerHeads.size() - 2])
            if (line.startsWith("Location:") || line.startsWith("location:"))
                redirect = mask.url(QString::fromUtf8(line.mid(9)).trimmed());
    if (r.answered()) {
        const KeptBytes& kept = r.answer;
        // The head alone decides between text and base64, and the tail follows it, so both ends of
        // a cut body read the same way.
        if (looksLikeText(kept.head, r.answerContentType)) {
            // Decoded by charset before masking, since the masking works on characters.
            const auto text = [&](const QByteArray& bytes) {
                return mask.json(DecodeResponseText(bytes, r.answerContentType));
            };
            content["text"] = text(kept.head);
            if (!kept.complete()) markCut(content, kept, text(kept.tail));
        } else {
            content["text"] = QString::fromLatin1(kept.head.toBase64());
            content["encoding"] = QStringLiteral("base64");
            if (!kept.complete()) markCut(content, kept, QString::fromLatin1(kept.tail.toBase64()));
        }
    }
    QJsonObject o{
        {"status", r.answered() ? r.status : 0},
        {"statusText", reasonAt > 0 ? QString::fromUtf8(statusLine.mid(reasonAt + 1)) : QString()},
        {"httpVersion", versionOf(statusLine, false)},
        {"cookies", QJsonArray()},
        {"headers", headerArray(head, mask)},
        {"content", content},
        {"redirectURL", redirect},
        {"headersSize", headSize(head)},
        {"bodySize", r.answered() ? r.bytesReceived : -1}};
    if (r.kind == ExchangeRecord::Kind::Unsent) o["comment"] = r.note;
    // Comes after the unsent note so that a failure replaces it in the comment.
    if (!r.failure.isEmpty()) {
        o["comment"] = mask.json(r.failure);
        o["_error"] = mask.json(r.failure);
    }
    return o;
}

// The transfer's steps from curl's own clock, in milliseconds; without it,
// the whole time goes in wait.
QJsonObject timings(const ExchangeRecord& r, bool sent) {
    // One missing figure drops the whole breakdown, since each step is a difference between two
    // neighbours.
    const ExchangeTiming& t = r.timing;
    if (!sent || !t.known() || t.nameLookup < 0 || t.connect < 0 || t.preTransfer < 0 ||
        t.firstByte < 0)
        return QJsonObject{{"send", 0}, {"wait", sent ? r.durationMs : 0}, {"receive", 0}};
    // Microseconds to milliseconds, keeping the fraction; a negative difference becomes 0.
    const auto ms = [](qint64 micros) { return std::max<qint64>(micros, 0) / 1000.0; };
    // The connection is ready after TLS, or after connect when there is none. With lookup 1000,
    // connect 3000 and TLS 8000, dns is 1 ms, connect 7 and ssl 5.
    const qint64 connected = t.tlsDone > 0 ? t.tlsDone : t.connect;
    QJsonObject o{{"blocked", -1},
                  {"dns", ms(t.nameLookup)},
                  // HAR counts the TLS handshake in connect too.
                  {"connect", ms(connected - t.nameLookup)},
                  {"ssl", t.tlsDone > 0 ? ms(t.tlsDone - t.connect) : -1},
                  {"send", ms(t.preTransfer - connected)},
                  {"wait", ms(t.firstByte - t.preTransfer)},
                  {"receive", ms(t.total - t.firstByte)}};
    if (t.redirects > 0) o["_redirect"] = ms(t.redirect);
    return o;
}

// Leaves ssl out because connect already contains it, and counts the -1 of an inapplicable step as
// 0, so the total agrees with the steps shown.
double timeOf(const QJsonObject& timings) {
    double sum = 0;
    for (const char* name : {"blocked", "dns", "connect", "send", "wait", "receive"})
        sum += std::max(0.0, timings.value(QLatin1String(name)).toDouble());
    return sum;
}

QJsonObject entry(const ExchangeRecord& r, const Mask& mask) {
    // HAR requires a start time, so a record without a valid one gets the epoch.
    const QDateTime at = r.startedAt.isValid() ? r.startedAt : QDateTime::fromSecsSinceEpoch(0);
    const bool sent = r.kind == ExchangeRecord::Kind::Exchange;
    const QJsonObject steps = timings(r, sent);
    QJsonObject o{
        {"startedDateTime", at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODateWithMs)},
        {"time", timeOf(steps)},
        {"request", request(r, mask)},
        {"response", response(r, mask)},
        {"cache", QJsonObject()},
        {"timings", steps},
        {"_id", r.id}};
    if (!r.action.isEmpty()) o["comment"] = r.action;
    if (r.resentFrom) o["_resentFrom"] = r.resentFrom;
    return o;
}

}  // namespace

// The rows must not be null, as each is dereferenced unchecked. An empty list still gives a valid
// log with no entries.
QByteArray document(const QList<ExchangeLog::Row>& rows, Secrets secrets,
                    const QString& creatorVersion) {
    const Mask mask{secrets == Secrets::Revealed};
    QJsonArray entries;
    int left = 0;
    for (const ExchangeLog::Row& row : rows) {
        if (row->kind == ExchangeRecord::Kind::CodeCapture ||
            row->kind == ExchangeRecord::Kind::BrowserRequest) {
            ++left;
            continue;
        }
        entries.append(entry(*row, mask));
    }
    QJsonObject log{{"version", QStringLiteral("1.2")},
                    {"creator", QJsonObject{{"name", QStringLiteral("quillo-bench")},
                                            {"version", creatorVersion}}},
                    {"entries", entries}};
    QString comment = secrets == Secrets::Masked
                          ? QStringLiteral("令牌、密钥和授权码以 *** 代替")
                          : QStringLiteral("含真实的令牌、密钥和授权码，请勿外传");
    if (left > 0)
        comment +=
            QStringLiteral(
                "；另有 %1 行登录浏览器的记录（页面、表单、取授权码）没有头部和请求体，未导出")
                .arg(left);
    log["comment"] = comment;
    return QJsonDocument(QJsonObject{{"log", log}}).toJson(QJsonDocument::Indented);
}

}  // namespace HarWriter
