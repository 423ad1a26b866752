/*
 * Turns a logged exchange into an editable request with its secrets hidden, and builds the
 * address, headers and body to send from it. fromRecord masks and splits the record, but also
 * keeps the logged bytes, parts and pieces beside the editable copies. The wire functions compare
 * the two: what was left alone goes out from its logged bytes, what was changed is encoded anew.
 * Secrets come from a callback asked separately for the address, headers and body, sometimes twice
 * for one name, so it should answer consistently within a send.
 */
#include "http/ResendRequest.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

#include "http/BodyDescription.h"
#include "http/ExchangeLog.h"
#include "http/HttpRequest.h"
#include "http/SecretMask.h"

namespace {

// Must equal the mask SecretMask writes: a hidden value is recognised by this exact text, so a
// different one would go out as the value itself.
const QString kHidden = QStringLiteral("***");

// A prefix match, so a type with parameters such as "; charset=UTF-8" still counts.
bool isForm(const QString& type) {
    return type.startsWith(u"application/x-www-form-urlencoded", Qt::CaseInsensitive);
}

// Every "name=***" of a secret after the start, "?", "&" or "#" filled with
// the secret's current value; everything else as written.
QString fillPairs(const QString& text, bool fromStart, const ResendRequest::Secrets& secrets) {
    // With "/p?access_token=***&x=1" the "?" is copied and opens a pair, the value is found to be
    // the mask, and the name, "=" and secret are written. Scanning resumes at "&", which is copied
    // and opens the next pair.
    QString out;
    qsizetype at = 0;
    // True for a body, whose first pair has no delimiter before it; false for an address, which
    // does not begin with a pair.
    bool pairStart = fromStart;
    while (at < text.size()) {
        if (pairStart) {
            const qsizetype eq = text.indexOf(u'=', at);
            qsizetype end = at;
            while (end < text.size() && text[end] != u'&' && text[end] != u'#') ++end;
            // The "=" must lie inside this pair. In "a&code=***" the search from 0 finds "=" at 6
            // but the pair ends at 1, so "a" is copied as plain text. A missing "=" gives -1 and
            // fails the first test.
            if (eq > at && eq < end &&
                SecretMask::isSecretName(QStringView(text).mid(at, eq - at)) &&
                QStringView(text).mid(eq + 1, end - eq - 1) == kHidden) {
                out += text.mid(at, eq + 1 - at) + secrets(text.mid(at, eq - at));
                // Jumping over the mask leaves the inserted secret unscanned, so a "?" or "&" in
                // it opens no pair.
                at = end;
                pairStart = false;
                continue;
            }
        }
        const QChar c = text[at++];
        out += c;
        pairStart = c == u'?' || c == u'&' || c == u'#';
    }
    return out;
}

// A JSON member "name": "***" of a secret name, its value filled; the rest as written.
QString fillJsonMembers(const QString& text, const ResendRequest::Secrets& secrets) {
    // The second group holds the colon with its surrounding spaces, so the member keeps its layout
    // when it is rewritten.
    static const QRegularExpression member(
        QStringLiteral(R"re("([A-Za-z_]{1,64})"(\s*:\s*)"\*\*\*")re"));
    QString out;
    qsizetype at = 0;
    for (auto it = member.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The copy position stays put here, so the skipped member goes out with the next slice or
        // the final tail.
        if (!SecretMask::isSecretName(m.capturedView(1))) continue;
        // Going through a one-element array gets the secret quoted and escaped by Qt; the outer
        // brackets are then cut off. A value ab"c becomes ["ab\"c"] and then "ab\"c".
        const QByteArray value =
            QJsonDocument(QJsonArray{secrets(m.captured(1))}).toJson(QJsonDocument::Compact);
        out += QStringView(text).mid(at, m.capturedStart() - at);
        out += u'"' + m.captured(1) + u'"' + m.captured(2) +
               QString::fromUtf8(value.mid(1, value.size() - 2));
        at = m.capturedEnd();
    }
    out += QStringView(text).mid(at);
    return out;
}

// Also encodes "&", "=" and "%", so a value cannot split its pair; a space becomes %20, not "+".
QByteArray encodeFormText(const QString& text) { return QUrl::toPercentEncoding(text); }

// A quote or line break would end the quoted name or the header line early: a"b is written as
// a%22b.
QByteArray escapedName(const QString& name) {
    QByteArray bytes = name.toUtf8();
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return bytes;
}

}  // namespace

// On refusal whyNot, if given, receives the reason; on success it is left untouched. The body is
// tried as multipart, then as a form, and what remains is raw.
std::optional<ResendRequest> ResendRequest::fromRecord(const ExchangeRecord& r, QString* whyNot) {
    const auto refuse = [whyNot](const QString& why) {
        if (whyNot) *whyNot = why;
        return std::nullopt;
    };
    // An unsent row (an imported curl command) is sent through here too.
    if (r.kind != ExchangeRecord::Kind::Exchange && r.kind != ExchangeRecord::Kind::Unsent)
        return refuse(QStringLiteral("这一行不是程序发出的请求"));
    // The code below reads only the head of a memory piece, which is the whole piece only when
    // nothing was dropped.
    if (!r.bodyComplete()) return refuse(QStringLiteral("请求体只保留了一部分，无法原样重发"));
    ResendRequest q;
    q.fromId = r.id;
    q.method = r.method;
    q.url = SecretMask::url(r.url);
    for (const auto& [name, value] : r.requestHeaders) {
        // The mask works on a whole header line, so name and value are joined for it and split
        // again at the first colon.
        const QByteArray masked =
            SecretMask::headerLine((name + QStringLiteral(": ") + value).toUtf8());
        q.headers.append({name, QString::fromUtf8(masked.mid(masked.indexOf(':') + 1)).trimmed()});
        // For an empty Authorization the mask would produce "***", which wireHeaders would later
        // fill with a token the logged request did not have.
        if (value.isEmpty()) q.headers.last().second.clear();
    }
    q.loggedPieces = r.body;
    for (const LoggedPiece& piece : r.body)
        if (!piece.isFile()) q.loggedBody += piece.bytes.head;
    if (r.body.isEmpty()) return q;
    if (r.multipart) {
        if (!r.partsComplete) return refuse(QStringLiteral("multipart 请求体的结构不完整"));
        q.bodyKind = BodyKind::Multipart;
        // The logged boundary is reused because the logged headers are sent too, and a
        // Content-Type among them names it.
        q.boundary = BodyDescription::boundaryOf(r.requestContentType);
        for (const LoggedPart& logged : r.parts) {
            Part part;
            part.name = logged.name;
            part.fileName = logged.fileName;
            part.hasFileName = logged.hasFileName;
            part.contentType = logged.contentType;
            part.filePath = logged.sourceFile;
            // Only the editable text is masked; the logged part keeps the real value for wireBody
            // to compare with.
            part.text = SecretMask::isSecretName(logged.name) ? kHidden : logged.text;
            part.logged = logged;
            q.parts.append(part);
        }
        return q;
    }
    const bool hasFile = std::any_of(r.body.begin(), r.body.end(),
                                     [](const LoggedPiece& piece) { return piece.isFile(); });
    if (isForm(r.requestContentType) && !hasFile) {
        q.bodyKind = BodyKind::Form;
        // Pairs as the platform reads them: a piece without "=" belongs to the value before it.
        QList<QByteArray> pairs;
        // "status=a&b&x=1" gives two pairs, "status=a&b" and "x=1". A first piece without "=" has
        // no value to join and stands alone.
        for (const QByteArray& piece : q.loggedBody.split('&')) {
            if (!pairs.isEmpty() && !piece.contains('='))
                pairs.last() += '&' + piece;
            else
                pairs.append(piece);
        }
        for (const QByteArray& pair : pairs) {
            const auto decoded = BodyDescription::formFields(pair);
            Field field;
            field.written = pair;
            field.name = decoded.isEmpty() ? QString::fromUtf8(pair) : decoded.first().name;
            field.value = decoded.isEmpty() ? QString() : decoded.first().value;
            field.loggedName = field.name;
            field.loggedValue = field.value;
            // Done after loggedValue is set, so that one keeps the real value. An empty secret
            // stays empty and is therefore not filled later.
            if (SecretMask::isSecretName(field.name) && !field.value.isEmpty())
                field.value = kHidden;
            q.fields.append(field);
        }
        return q;
    }
    if (hasFile) return refuse(QStringLiteral("请求体含文件，但不是 multipart"));
    q.bodyKind = BodyKind::Raw;
    // wireBody repeats this exact expression to detect an edit; change both together, or an
    // untouched body would count as edited.
    q.raw = SecretMask::jsonText(SecretMask::formBody(q.loggedBody));
    return q;
}

QString ResendRequest::wireUrl(const Secrets& secrets) const {
    return fillPairs(url, false, secrets);
}

// The mask is replaced inside the value, so the scheme survives: "OAuth2 ***" keeps "OAuth2 "
// before the current token.
QList<QPair<QString, QString>> ResendRequest::wireHeaders(const Secrets& secrets) const {
    QList<QPair<QString, QString>> out = headers;
    for (auto& [name, value] : out)
        if (name.compare(u"Authorization", Qt::CaseInsensitive) == 0 && value.contains(kHidden))
            value.replace(kHidden, secrets(QStringLiteral("access_token")));
    return out;
}

RequestBody ResendRequest::wireBody(const Secrets& secrets) const {
    RequestBody body;
    switch (bodyKind) {
        case BodyKind::None:
            return body;
        case BodyKind::Raw: {
            const QByteArray masked = SecretMask::jsonText(SecretMask::formBody(loggedBody));
            // Unedited, the bytes that went; edited, with any form-like "name=***"
            // and JSON "name": "***" filled.
            body.pieces.append(
                {raw == masked
                     ? loggedBody
                     : fillJsonMembers(fillPairs(QString::fromUtf8(raw), true, secrets), secrets)
                           .toUtf8(),
                 {},
                 0});
            return body;
        }
        case BodyKind::Form: {
            QByteArray bytes;
            for (qsizetype i = 0; i < fields.size(); ++i) {
                const Field& f = fields[i];
                if (i > 0) bytes += '&';
                // Asterisks count as the mask only under a secret's name; in another field they
                // are sent literally.
                const bool secretLeft = f.value == kHidden && SecretMask::isSecretName(f.name);
                const QString value = secretLeft ? secrets(f.name) : f.value;
                // Logged "t=%7e" stays as it is when untouched, while encoding it again would give
                // "t=~".
                if (!f.written.isEmpty() && f.name == f.loggedName && value == f.loggedValue)
                    bytes += f.written;  // as it went, whatever encoding it had
                else
                    bytes += encodeFormText(f.name) + '=' + encodeFormText(value);
            }
            body.pieces.append({bytes, {}, 0});
            return body;
        }
        case BodyKind::Multipart: {
            bool same = true;
            for (const Part& p : parts) {
                const QString text = p.text == kHidden && SecretMask::isSecretName(p.name)
                                         ? secrets(p.name)
                                         : p.text;
                // Compared with secrets filled in, so a token changed since the logging is enough
                // to force a rebuild. The text of a file part is ignored.
                same &= p.name == p.logged.name && p.fileName == p.logged.fileName &&
                        p.contentType == p.logged.contentType &&
                        p.filePath == p.logged.sourceFile &&
                        (!p.filePath.isEmpty() || text == p.logged.text);
            }
            if (same) {
                // The pieces it went from: its bytes, and its files read again.
                for (const LoggedPiece& piece : loggedPieces)
                    body.pieces.append(piece.isFile()
                                           ? BodyPiece{{}, piece.filePath, piece.fileSize}
                                           : BodyPiece{piece.bytes.head, {}, 0});
                return body;
            }
            // Collects the text between files. Each file flushes it as a memory piece, adds a file
            // piece and starts afresh with the line break that must follow the file's bytes; one
            // file part alone gives memory, file, memory.
            QByteArray bytes;
            for (const Part& p : parts) {
                bytes += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" +
                         escapedName(p.name) + '"';
                if (p.hasFileName || !p.filePath.isEmpty())
                    bytes += "; filename=\"" + escapedName(p.fileName) + '"';
                bytes += "\r\n";
                if (!p.contentType.isEmpty())
                    bytes += "Content-Type: " + p.contentType.toUtf8() + "\r\n";
                bytes += "\r\n";
                if (p.filePath.isEmpty()) {
                    const bool secretLeft = p.text == kHidden && SecretMask::isSecretName(p.name);
                    bytes += (secretLeft ? secrets(p.name) : p.text).toUtf8() + "\r\n";
                } else {
                    body.pieces.append({bytes, {}, 0});
                    bytes.clear();
                    // Measured now, unlike in the unedited case, since the part may point to
                    // another file than the logged one.
                    body.pieces.append({{}, p.filePath, QFileInfo(p.filePath).size()});
                    bytes += "\r\n";
                }
            }
            bytes += "--" + boundary + "--\r\n";
            body.pieces.append({bytes, {}, 0});
            return body;
        }
    }
    return body;
}

void ResendRequest::send(HttpRequest& request, const Secrets& secrets) const {
    const ExchangeResend origin(fromId);  // the new row names the one it came from
    request.open(method, wireUrl(secrets));
    for (const auto& [name, value] : wireHeaders(secrets)) request.setRequestHeader(name, value);
    if (bodyKind == BodyKind::None) {
        request.send();
        return;
    }
    const RequestBody body = wireBody(secrets);
    // Raw and form bodies are built as exactly one memory piece, so first() exists and holds the
    // whole body.
    if (bodyKind == BodyKind::Multipart)
        request.send(body);
    else
        request.send(body.pieces.first().bytes);
}
