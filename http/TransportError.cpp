#include "http/TransportError.h"

#include "text/SecretNames.h"

namespace {

QString messageFor(const QString& maskedUrl, const QString& host, const QString& reason,
                   bool cancelled, TransportError::Failure failure) {
    // Cancelling wins over any failure kind, and the message then carries neither address nor
    // reason.
    if (cancelled) return QStringLiteral("请求已取消");
    const QString where = host.isEmpty() ? maskedUrl : host;
    // What it means for the user first, then curl's own words.
    const QString why = QStringLiteral("（%1）").arg(reason);
    switch (failure) {
        case TransportError::Failure::Resolve:
            return QStringLiteral(
                       "无法解析主机名 %1：找不到这台主机，请检查地址中的主机名和网络连接")
                       .arg(where) +
                   why;
        case TransportError::Failure::Connect:
            return QStringLiteral("无法连接到 %1：对方没有接受连接，服务器可能没有运行，或端口不对")
                       .arg(where) +
                   why;
        case TransportError::Failure::Timeout:
            return QStringLiteral("与 %1 通信超时：等了很久也没有收到回答").arg(where) + why;
        case TransportError::Failure::Tls:
            return QStringLiteral("与 %1 建立安全连接（TLS）失败：证书或加密握手没有通过")
                       .arg(where) +
                   why;
        case TransportError::Failure::Address:
            // The two-argument arg() fills both places in one pass. Chained calls would take a
            // "%2F" inside the address for the second place and put the reason there.
            return QStringLiteral("地址无效（%1）：%2").arg(maskedUrl, reason);
        case TransportError::Failure::Other:
            break;
    }
    return QStringLiteral("与 %1 通信失败：%2").arg(where, reason);
}

bool isValueEnd(QChar c) { return c == u'&' || c == u'#' || c.isSpace(); }

}  // namespace

// Masked again here (masking is idempotent), so no caller can put a secret in a message.
TransportError::TransportError(const QString& maskedUrl, const QString& host, const QString& reason,
                               bool cancelled, Failure failure)
    : UserError(messageFor(MaskSecretsInUrl(maskedUrl), host, MaskSecretsInUrl(reason), cancelled,
                           failure)),
      m_maskedUrl(MaskSecretsInUrl(maskedUrl)),
      m_host(host),
      m_reason(MaskSecretsInUrl(reason)),
      m_cancelled(cancelled),
      m_failure(failure) {}

QString MaskSecretsInUrl(const QString& url) {
    static const QList<QString> secrets = [] {
        QList<QString> withSign;
        for (const QString& name : SecretNames::all()) withSign.append(name + u'=');
        return withSign;
    }();
    QString out;
    out.reserve(url.size());
    qsizetype i = 0;
    while (i < url.size()) {
        const QChar c = url.at(i);
        out.append(c);
        ++i;
        if (c != u'?' && c != u'&' && c != u'#') continue;
        for (const QString& name : secrets) {
            if (QStringView(url).mid(i).startsWith(name, Qt::CaseInsensitive)) {
                out.append(url.mid(i, name.size()));
                i += name.size();
                const qsizetype start = i;
                while (i < url.size() && !isValueEnd(url.at(i))) ++i;
                if (i > start) out.append(QStringLiteral("***"));
                break;
            }
        }
    }
    return out;
}
