/*
 * Turns a logged request back into a curl command line and, where a shell word cannot carry the
 * body, into a body file beside it. command() builds the options from the method, headers and
 * address, and asks needsBodyFile() whether the body goes inline or as @file. In the second case
 * the caller runs writeBody() with the same record, path and Secrets choice, since command() only
 * names the file. Masking comes before shell quoting, so the masks see plain text.
 */
#include "http/CurlCommand.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include "http/SecretMask.h"
#include "http/UrlForWire.h"
#include "text/SecretNames.h"

namespace CurlCommand {

namespace {

bool hasBody(const ExchangeRecord& record) { return !record.body.isEmpty(); }

// The memory bytes of a body made of memory pieces only.
QByteArray memoryBody(const ExchangeRecord& record) {
    QByteArray out;
    for (const LoggedPiece& piece : record.body) out.append(piece.bytes.head);
    return out;
}

// Decides whether the bytes survive as an inline argument. The cast matters where char is signed:
// 0xE4 would be negative there and be refused as a control character.
bool shellSafe(const QByteArray& bytes) {
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
        if (u == 0x7f) return false;
    }
    // Invalid sequences decode to U+FFFD, so a lone 0xFF comes back as EF BF BD and the comparison
    // fails.
    return QString::fromUtf8(bytes).toUtf8() == bytes;  // valid UTF-8 only
}

QString secretAlternatives() {
    // Escaped, so that a name with a regex character in it matches only itself.
    QStringList escaped;
    for (const QString& name : SecretNames::all()) escaped.append(QRegularExpression::escape(name));
    return escaped.join(u'|');
}

// Text values of secret fields in a run of multipart memory bytes.
QByteArray maskMultipartRun(const QByteArray& run) {
    static const QRegularExpression pattern(
        QStringLiteral(
            "(Content-Disposition:[^\\r\\n]*;\\s*name=\"(?:%1)\"[^\\r\\n]*\\r\\n\\r\\n)[^\\r]*")
            .arg(secretAlternatives()),
        QRegularExpression::CaseInsensitiveOption);
    QString text = QString::fromLatin1(run);  // byte for byte, whatever the encoding
    text.replace(pattern, QStringLiteral("\\1***"));
    return text.toLatin1();
}

QString headerArgument(const QString& name, const QString& value, Secrets secrets) {
    // "Name;" is curl's way to send a header with no value; "Name:" would remove the header
    // instead.
    QByteArray line =
        value.isEmpty() ? (name + u';').toUtf8() : (name + QStringLiteral(": ") + value).toUtf8();
    if (secrets == Secrets::Masked) line = SecretMask::headerLine(line);
    return QStringLiteral(" -H ") + shellQuoted(QString::fromUtf8(line));
}

}  // namespace

QString shellQuoted(const QString& text) {
    QString quoted = text;
    // Nothing is special inside single quotes, so a quote has to close the word, stand escaped and
    // open it again: it's becomes 'it'\''s'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString whyNot(const ExchangeRecord& record) {
    if (record.kind == ExchangeRecord::Kind::CodeCapture)
        return QStringLiteral("这一行不是 HTTP 请求");
    if (record.kind == ExchangeRecord::Kind::BrowserRequest)
        return QStringLiteral("这一行是登录浏览器的请求，它的头部和请求体不在日志中");
    if (!record.bodyComplete())
        return QStringLiteral("请求体超过日志的长度上限，只保留了首尾部分，无法原样重发");
    return {};
}

bool needsBodyFile(const ExchangeRecord& record) {
    if (!hasBody(record)) return false;
    if (record.multipart) return true;
    // memoryBody() below takes memory pieces only, so file pieces must be ruled out first.
    for (const LoggedPiece& piece : record.body)
        if (piece.isFile()) return true;
    return !shellSafe(memoryBody(record));
}

bool writeBody(const ExchangeRecord& record, Secrets secrets, const QString& path, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (const QString why = whyNot(record); !why.isEmpty()) return fail(why);
    // QSaveFile replaces path only at commit(), so each early return leaves an earlier file there
    // as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("无法写入 %1：%2").arg(path, out.errorString()));
    // Limited to the owner before the first byte of the body is written.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const bool mask = secrets == Secrets::Masked;
    QByteArray run;  // consecutive memory pieces, masked together
    // Runs before each file piece and once after the loop. Masking the joined run lets a field
    // name in one piece match its value in the next; bytes copied from files are not masked.
    const auto flush = [&] {
        if (mask) run = record.multipart ? maskMultipartRun(run) : SecretMask::formBody(run);
        const bool ok = out.write(run) == run.size();
        run.clear();
        return ok;
    };
    for (const LoggedPiece& piece : record.body) {
        if (!piece.isFile()) {
            run.append(piece.bytes.head);
            continue;
        }
        if (!flush()) return fail(out.errorString());
        QFile file(piece.filePath);
        if (!file.open(QIODevice::ReadOnly) || file.size() != piece.fileSize)
            return fail(
                QStringLiteral("文件 %1 已不在或大小已变，无法原样重发").arg(piece.filePath));
        // Copies at most 1 MiB at a time, so a 2.5 MiB file takes reads of 1, 1 and 0.5 MiB.
        // Counting down from the logged size keeps out bytes appended meanwhile.
        qint64 left = piece.fileSize;
        QByteArray chunk;
        while (left > 0) {
            chunk = file.read(std::min<qint64>(left, 1 << 20));
            // An empty read with bytes still due has to end the copy, or the loop would never
            // finish.
            if (chunk.isEmpty()) return fail(QStringLiteral("读取 %1 失败").arg(piece.filePath));
            if (out.write(chunk) != chunk.size()) return fail(out.errorString());
            left -= chunk.size();
        }
    }
    if (!flush()) return fail(out.errorString());
    if (!out.commit()) return fail(out.errorString());
    return true;
}

QString command(const ExchangeRecord& record, Secrets secrets, const QString& bodyFile) {
    const bool mask = secrets == Secrets::Masked;
    const QString url = mask ? SecretMask::url(record.url) : record.url;
    // --globoff: braces and brackets are the address's own (curl would expand
    // them); dot segments are squashed as the program's libcurl does. The
    // empty Expect and User-Agent match what the program sends.
    QString cmd = QStringLiteral("curl -sS --globoff -L --max-redirs 20");
    const bool sendsBody = record.method != u"GET" && record.method != u"HEAD";
    // POST gets no -X because --data-binary, added below even for an empty body, already makes
    // curl post.
    if (record.method == u"HEAD")
        cmd += QStringLiteral(" -I");
    else if (record.method != u"GET" && record.method != u"POST")
        cmd += QStringLiteral(" -X ") + shellQuoted(record.method);
    cmd += QStringLiteral(" -H 'Expect:' -H 'User-Agent:'");
    bool hasContentType = false;
    for (const auto& [name, value] : record.requestHeaders) {
        hasContentType |= name.compare(u"Content-Type", Qt::CaseInsensitive) == 0;
        cmd += headerArgument(name, value, secrets);
    }
    if (sendsBody) {
        // curl would add a form Content-Type of its own; the program sends only its own.
        if (!hasContentType) cmd += QStringLiteral(" -H 'Content-Type:'");
        if (needsBodyFile(record)) {
            cmd += QStringLiteral(" --data-binary @") + shellQuoted(bodyFile);
        } else {
            QByteArray body = memoryBody(record);
            if (mask) body = SecretMask::formBody(body);
            cmd += QStringLiteral(" --data-binary ") + shellQuoted(QString::fromUtf8(body));
        }
    }
    cmd += u' ' + shellQuoted(QString::fromLatin1(UrlForWire(url)));
    return cmd;
}

}  // namespace CurlCommand
