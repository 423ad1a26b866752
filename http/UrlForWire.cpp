#include "http/UrlForWire.h"

namespace {

// Where the path (or the query, when no path comes first) begins: the first
// "/" or "?" after the scheme's "//" and the host. Before it a "#" ends the
// host, as curl reads it, and is kept.
qsizetype pathStart(const QByteArray& utf8) {
    qsizetype from = 0;
    const qsizetype scheme = utf8.indexOf("://");
    if (scheme >= 0) {
        bool isScheme = scheme > 0;
        for (qsizetype i = 0; i < scheme && isScheme; ++i) {
            const char c = utf8.at(i);
            isScheme = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        }
        if (isScheme) from = scheme + 3;
    }
    for (qsizetype i = from; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        if (c == '/' || c == '?') return i;
        if (c == '#') return utf8.size();
    }
    return utf8.size();
}

}  // namespace

QByteArray UrlForWire(const QString& url) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = url.toUtf8();
    const qsizetype path = pathStart(utf8);
    QByteArray wire;
    wire.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F || (c == '#' && i >= path)) {
            wire.append('%');
            wire.append(hex[b >> 4]);
            wire.append(hex[b & 0x0F]);
        } else {
            wire.append(c);
        }
    }
    return wire;
}
