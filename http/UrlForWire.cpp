#include "http/UrlForWire.h"

QByteArray UrlForWire(const QString& url) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = url.toUtf8();
    QByteArray wire;
    wire.reserve(utf8.size());
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F) {
            wire.append('%');
            wire.append(hex[b >> 4]);
            wire.append(hex[b & 0x0F]);
        } else {
            wire.append(c);
        }
    }
    return wire;
}
