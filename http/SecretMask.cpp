/*
 * Replaces secret values with "***" in addresses, form bodies, header lines and JSON text, working
 * on copies. Names are judged by one shared list. Header lines other than credentials, and JSON
 * text after its own scan, also go through the address masking, so a secret in an embedded address
 * is hidden too.
 */
#include "http/SecretMask.h"

#include <QList>

#include "http/TransportError.h"
#include "text/SecretNames.h"

namespace SecretMask {

namespace {
const QByteArray kHidden = QByteArrayLiteral("***");
}  // namespace

bool isSecretName(QStringView name) { return SecretNames::contains(name); }

QString url(const QString& url) { return MaskSecretsInUrl(url); }

QByteArray formBody(const QByteArray& body) {
    QByteArray out;
    out.reserve(body.size());
    bool first = true;
    for (const QByteArray& pair : body.split('&')) {
        if (!first) out.append('&');
        first = false;
        const qsizetype eq = pair.indexOf('=');
        // A pair needs both a name and a value to be masked: "code=x" becomes "code=***", while
        // "code=" stays as it is.
        if (eq > 0 && eq + 1 < pair.size() && isSecretName(QString::fromUtf8(pair.left(eq))))
            out.append(pair.left(eq + 1)).append(kHidden);
        else
            out.append(pair);
    }
    return out;
}

QByteArray headerLine(const QByteArray& line) {
    const qsizetype colon = line.indexOf(':');
    // A request line ("GET /p?access_token=… HTTP/1.1") has no colon before its address.
    if (colon < 0 || line.left(colon).contains(' '))
        return MaskSecretsInUrl(QString::fromUtf8(line)).toUtf8();
    const QByteArray name = line.left(colon).trimmed();
    if (name.compare("Authorization", Qt::CaseInsensitive) == 0 ||
        name.compare("Proxy-Authorization", Qt::CaseInsensitive) == 0) {
        // Keep the scheme ("OAuth2", "Bearer"), hide the credentials.
        const QByteArray value = line.mid(colon + 1).trimmed();
        // "OAuth2 abc" keeps "OAuth2 " and hides the rest; a value without a space may be a bare
        // credential and is hidden whole.
        const qsizetype space = value.indexOf(' ');
        return line.left(colon + 1) + ' ' + (space > 0 ? value.left(space + 1) : QByteArray()) +
               kHidden;
    }
    return MaskSecretsInUrl(QString::fromUtf8(line)).toUtf8();
}

QByteArray jsonText(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const char c = text[i];
        out.append(c);
        ++i;
        if (c != '"') continue;
        // A string: copy it through; if it names a secret and a string value follows, hide that.
        const qsizetype nameStart = i;
        // A backslash skips the character after it, so an escaped quote does not end the string.
        // This can carry the index past the end, hence the >= below.
        while (i < text.size() && text[i] != '"') {
            if (text[i] == '\\') ++i;
            ++i;
        }
        if (i >= text.size()) {
            out.append(text.mid(nameStart));
            break;
        }
        const QByteArray name = text.mid(nameStart, i - nameStart);
        out.append(name).append('"');
        ++i;
        qsizetype j = i;
        while (j < text.size() &&
               (text[j] == ' ' || text[j] == '\t' || text[j] == '\r' || text[j] == '\n'))
            ++j;
        // The index still stands just after the name, so what follows is copied by the outer loop
        // and a value string is scanned like any other.
        if (j >= text.size() || text[j] != ':' || !isSecretName(QString::fromUtf8(name))) continue;
        ++j;
        while (j < text.size() &&
               (text[j] == ' ' || text[j] == '\t' || text[j] == '\r' || text[j] == '\n'))
            ++j;
        // Only a string is a secret: a number ("code":21327 of an error) stays what it is.
        if (j >= text.size() || text[j] != '"') continue;
        // In {"code":"abc"} the value opens at 8 and closes at 12; scanning resumes at 13 with the
        // brace. An unterminated value is hidden to the end of the text, where the index is
        // clamped.
        qsizetype end = j + 1;
        while (end < text.size() && text[end] != '"') {
            if (text[end] == '\\') ++end;
            ++end;
        }
        ++end;
        out.append(text.mid(i, j - i)).append('"').append(kHidden).append('"');
        i = std::min(end, text.size());
    }
    return MaskSecretsInUrl(QString::fromUtf8(out)).toUtf8();
}

QString text(const QString& text) { return QString::fromUtf8(jsonText(text.toUtf8())); }

}  // namespace SecretMask
