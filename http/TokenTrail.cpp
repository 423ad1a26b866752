/*
 * Follows access tokens through the logged exchanges: which request obtained one, which calls
 * carried it, and what had become of it when a call was refused. The token is read from a request
 * or an answer, and tag and fate turn the findings into text for the user, showing a short
 * fingerprint instead of the token. Nothing is stored between calls; fate relies on its rows being
 * ordered oldest first.
 */
#include "http/TokenTrail.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

#include "http/BodyDescription.h"

namespace TokenTrail {

namespace {

// All or nothing: a file piece or a piece kept in part yields an empty body, so no field is read
// from bytes with a gap in them.
QByteArray memoryBody(const ExchangeRecord& r) {
    QByteArray bytes;
    for (const LoggedPiece& piece : r.body) {
        if (piece.isFile() || !piece.bytes.complete()) return {};
        bytes += piece.bytes.head;
    }
    return bytes;
}

bool isForm(const ExchangeRecord& r) {
    return r.requestContentType.startsWith(u"application/x-www-form-urlencoded",
                                           Qt::CaseInsensitive);
}

// The value of a form or query field, percent-decoded as the platform reads it.
QString fieldOf(const QByteArray& form, const char* name) {
    for (const auto& field : BodyDescription::formFields(form))
        if (field.name == QLatin1String(name)) return field.value;
    return {};
}

// Takes what lies between the first "?" and a following "#": "/p?a=1#x" is searched as "a=1".
QString queryField(const QString& url, const char* name) {
    const qsizetype at = url.indexOf(u'?');
    if (at < 0) return {};
    QString query = url.mid(at + 1);
    query.truncate(query.indexOf(u'#') < 0 ? query.size() : query.indexOf(u'#'));
    return fieldOf(query.toUtf8(), name);
}

QString clock(const QDateTime& at) { return at.toString(QStringLiteral("HH:mm:ss")); }

QString named(const QString& token) {
    return token.isEmpty() ? QStringLiteral("（空）")
                           : QStringLiteral("#%1").arg(fingerprint(token));
}

}  // namespace

// Eight hex digits are four bytes of the hash: enough to recognise a token across rows, but not
// proof of equality, so fate compares the full tokens.
QString fingerprint(const QString& token) {
    if (token.isEmpty()) return {};
    return QString::fromLatin1(
        QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
}

// The first place that has a token wins: address, form body, multipart text part, then
// Authorization. A multipart field of that name ends the search even when empty. "Bearer abc"
// yields "abc"; other schemes are passed over.
QString carriedToken(const ExchangeRecord& r) {
    if (const QString inUrl = queryField(r.url, "access_token"); !inUrl.isEmpty()) return inUrl;
    if (isForm(r))
        if (const QString inForm = fieldOf(memoryBody(r), "access_token"); !inForm.isEmpty())
            return inForm;
    for (const LoggedPart& part : r.parts)
        if (part.name == u"access_token" && !part.hasFileName) return part.text;
    for (const auto& [name, value] : r.requestHeaders) {
        if (name.compare(u"Authorization", Qt::CaseInsensitive) != 0) continue;
        const QString scheme = value.section(u' ', 0, 0);
        if (scheme.compare(u"OAuth2", Qt::CaseInsensitive) == 0 ||
            scheme.compare(u"Bearer", Qt::CaseInsensitive) == 0)
            return value.section(u' ', 1).trimmed();
    }
    return {};
}

// Recognised by a grant_type field in the address or form body, whatever the address is.
bool isTokenRequest(const ExchangeRecord& r) {
    if (r.kind != ExchangeRecord::Kind::Exchange) return false;
    return !queryField(r.url, "grant_type").isEmpty() ||
           (isForm(r) && !fieldOf(memoryBody(r), "grant_type").isEmpty());
}

QString issuedToken(const ExchangeRecord& r, qint64* expiresIn) {
    // Set before the early returns, so -1 reliably means that no lifetime was found.
    if (expiresIn) *expiresIn = -1;
    // An answer kept in part would not parse as JSON; the search for the name spares parsing the
    // many answers without a token.
    if (!r.answered() || !r.answer.complete() || !r.answer.head.contains("access_token")) return {};
    const QJsonObject answer = QJsonDocument::fromJson(r.answer.head).object();
    const QJsonValue expires = answer.value(QStringLiteral("expires_in"));
    // Both 7200 and "7200" are accepted; a value that is neither number nor string gives -1.
    if (expiresIn && !expires.isUndefined())
        *expiresIn =
            expires.isString() ? expires.toString().toLongLong() : qint64(expires.toDouble(-1));
    return answer.value(QStringLiteral("access_token")).toString();
}

// Token requests are left out, since their refusal is not about a token they carried. A 401
// suffices alone; other errors must name a token problem in the kept start of the answer.
bool refusedForToken(const ExchangeRecord& r) {
    if (!r.answered() || isTokenRequest(r)) return false;
    if (r.status == 401) return true;
    const QByteArray& body = r.answer.head;
    return r.status >= 400 &&
           (body.contains("invalid_access_token") || body.contains("expired_token") ||
            body.contains("missing_access_token"));
}

QString tag(const ExchangeRecord& r) {
    if (r.kind != ExchangeRecord::Kind::Exchange) return {};
    // A token request is tagged by what it brought, and gets no tag if it brought nothing.
    if (isTokenRequest(r)) {
        const QString issued = issuedToken(r);
        return issued.isEmpty() ? QString() : QStringLiteral("取得 %1").arg(named(issued));
    }
    const QString carried = carriedToken(r);
    return carried.isEmpty() ? QString() : QStringLiteral("令牌 %1").arg(named(carried));
}

QString fate(const QList<std::shared_ptr<const ExchangeRecord>>& rows,
             const ExchangeRecord& refused, const QString& currentToken) {
    const QString used = carriedToken(refused);
    // The token requests before the refused call, oldest first.
    QList<std::shared_ptr<const ExchangeRecord>> grants;
    for (const auto& row : rows)
        if (row->id < refused.id && isTokenRequest(*row)) grants.append(row);

    if (used.isEmpty()) {
        QString out = QStringLiteral("这次调用没有带令牌");
        // Emptied only if there was a token before the request that brought none.
        const bool hadToken = std::any_of(grants.begin(), grants.end(),
                                          [](const auto& g) { return !issuedToken(*g).isEmpty(); });
        // hadToken implies at least one grant, so last() is valid. If the latest grant did bring a
        // token, neither clause applies and the bare statement stands.
        if (hadToken && issuedToken(*grants.last()).isEmpty())
            out += QStringLiteral("：%1 的“%2”没有拿到令牌，令牌被清空了")
                       .arg(clock(grants.last()->startedAt), grants.last()->action);
        else if (grants.isEmpty() || !hadToken)
            out += QStringLiteral("：本次运行还没有取得过令牌");
        return out + u'。';
    }
    QString out = QStringLiteral("这次调用用的是令牌 %1").arg(named(used));
    qsizetype issuedAt = -1;
    qint64 expiresIn = -1;
    // Searched from the newest back, because the same token may have been issued more than once
    // and the latest grant has the lifetime that counts.
    for (qsizetype i = grants.size() - 1; i >= 0 && issuedAt < 0; --i) {
        qint64 expires = -1;
        if (issuedToken(*grants[i], &expires) == used) {
            issuedAt = i;
            expiresIn = expires;
        }
    }
    if (issuedAt < 0) {
        out += QStringLiteral("（不是本次运行取得的，可能读自设置文件）");
    } else {
        const ExchangeRecord& issued = *grants[issuedAt];
        out += QStringLiteral("（%1 由“%2”取得）").arg(clock(issued.startedAt), issued.action);
        // A later token request that brought another token replaced it.
        for (qsizetype i = issuedAt + 1; i < grants.size(); ++i) {
            // Grants that failed or returned the same token replaced nothing. The first different
            // token settles the matter, and expiry is not looked at.
            const QString next = issuedToken(*grants[i]);
            if (!next.isEmpty() && next != used)
                return out + QStringLiteral("，它已在 %1 被“%2”换成令牌 %3。")
                                 .arg(clock(grants[i]->startedAt), grants[i]->action, named(next));
        }
        if (expiresIn >= 0) {
            // The lifetime counts from the end of the exchange: started 10:00:00, taking 2000 ms,
            // with 3600 seconds, it ends at 11:00:02. A call started at that very moment counts as
            // too late.
            const QDateTime until = issued.startedAt.addMSecs(issued.durationMs).addSecs(expiresIn);
            if (refused.startedAt >= until)
                return out + QStringLiteral("，它已于 %1 过期。").arg(clock(until));
            out += QStringLiteral("，有效至 %1").arg(clock(until));
        }
    }
    // Reached only when neither replacement nor expiry explained the refusal, including for a
    // token of unknown origin; the present token is then the last clue.
    if (currentToken.isEmpty()) return out + QStringLiteral("；程序现在没有令牌，它已被清空。");
    if (currentToken != used)
        return out + QStringLiteral("；程序现在的令牌是 %1。").arg(named(currentToken));
    return out + QStringLiteral("；它仍是程序现在的令牌，平台却不认它。");
}

}  // namespace TokenTrail
