#include "text/Module_utf8.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Module_utf8 {

namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

// Hex value of an ASCII character, -1 for anything else.
constexpr std::array<std::int8_t, 128> makeHexValues() {
    std::array<std::int8_t, 128> table{};
    for (auto& v : table) v = -1;
    for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<std::int8_t>(i);
    for (int i = 0; i < 6; ++i) {
        table['A' + i] = static_cast<std::int8_t>(10 + i);
        table['a' + i] = static_cast<std::int8_t>(10 + i);
    }
    return table;
}
constexpr auto kHexValues = makeHexValues();

inline int hexValue(char16_t c) { return c < 128 ? kHexValues[c] : -1; }

// Value of the byte written as two hex digits at p, -1 if they are not hex digits.
inline int hexByte(const char16_t* p) {
    const int hi = hexValue(p[0]);
    const int lo = hexValue(p[1]);
    return (hi < 0 || lo < 0) ? -1 : (hi << 4) | lo;
}

inline char16_t* putByte(char16_t* out, unsigned byte) {
    out[0] = u'%';
    out[1] = kHexDigits[byte >> 4];
    out[2] = kHexDigits[byte & 0xF];
    return out + 3;
}

// Code unit of a complete sequence at p (p[0] == '%'), or -1 when the characters
// from p on are not one. Only the letter after the first "%" is case-sensitive.
inline int decodeSequence(const char16_t* p, qsizetype left, qsizetype* consumed) {
    if (left >= 6 && (p[1] == u'C' || p[1] == u'D')) {
        const int lead = hexValue(p[2]);
        const int cont = p[3] == u'%' ? hexByte(p + 4) : -1;
        if (lead < 0 || cont < 0) return -1;
        *consumed = 6;
        // Five payload bits of the lead byte, six of the continuation byte.
        const int leadByte = ((p[1] - u'A' + 10) << 4) | lead;
        return ((leadByte & 0x1F) << 6) | (cont & 0x3F);
    }
    if (left >= 9 && p[1] == u'E') {
        const int lead = hexValue(p[2]);
        const int cont1 = p[3] == u'%' ? hexByte(p + 4) : -1;
        const int cont2 = p[6] == u'%' ? hexByte(p + 7) : -1;
        if (lead < 0 || cont1 < 0 || cont2 < 0) return -1;
        *consumed = 9;
        return (lead << 12) | ((cont1 & 0x3F) << 6) | (cont2 & 0x3F);
    }
    return -1;
}

inline QChar digitChar(int v) { return QChar(static_cast<char16_t>(v < 10 ? u'0' + v : v + 55)); }

}  // namespace

QString UTF8Encode(const QString& text) {
    const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    qsizetype outLen = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = in[i];
        outLen += u < 0x80 ? 1 : (u < 0x800 ? 6 : 9);
    }
    if (outLen == n) return text;  // all ASCII: nothing changes

    QString result(outLen, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned u = in[i];
        if (u < 0x80) {
            *out++ = static_cast<char16_t>(u);
        } else if (u < 0x800) {
            out = putByte(out, 0xC0 + (u >> 6));
            out = putByte(out, 0x80 + (u & 0x3F));
        } else {
            out = putByte(out, 0xE0 + (u >> 12));
            out = putByte(out, 0x80 + ((u >> 6) & 0x3F));
            out = putByte(out, 0x80 + (u & 0x3F));
        }
    }
    return result;
}

QString UTF8Decode(const QString& text) {
    const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    // Every accepted sequence shrinks, everything else is copied: n is enough.
    QString result(n, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = in[i];
        if (c == u'%') {
            qsizetype consumed = 0;
            const int unit = decodeSequence(in + i, n - i, &consumed);
            if (unit >= 0) {
                *out++ = static_cast<char16_t>(unit);
                i += consumed;
                continue;
            }
        }
        *out++ = c;
        ++i;
    }
    result.truncate(out - reinterpret_cast<char16_t*>(result.data()));
    return result;
}

QString DecToBase(qint32 n, qint16 base) {
    // A negative number keeps its decimal form; a base below 2 has no digits of
    // its own, so it gets the decimal form too.
    if (n < 0 || base < 2) return QString::number(n);
    if (n < base) return QString(digitChar(n));
    QChar digits[32];
    int count = 0;
    while (n > 0) {
        digits[count++] = digitChar(n % base);
        n /= base;
    }
    QString result(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) result[i] = digits[count - 1 - i];
    return result;
}

QString BinToDec(const QString& bits) {
    const qsizetype n = bits.size();
    if (n <= 64) {
        quint64 value = 0;
        for (qsizetype i = 0; i < n; ++i) value = (value << 1) | (bits[i] == u'1' ? 1 : 0);
        return QString::number(value);
    }
    // Longer texts: double a little-endian list of decimal digits.
    std::vector<quint8> digits{0};
    for (qsizetype i = 0; i < n; ++i) {
        int carry = bits[i] == u'1' ? 1 : 0;
        for (auto& d : digits) {
            const int v = d * 2 + carry;
            d = static_cast<quint8>(v % 10);
            carry = v / 10;
        }
        if (carry) digits.push_back(static_cast<quint8>(carry));
    }
    QString result(static_cast<qsizetype>(digits.size()), Qt::Uninitialized);
    for (size_t i = 0; i < digits.size(); ++i)
        result[static_cast<qsizetype>(i)] = QChar(u'0' + digits[digits.size() - 1 - i]);
    return result;
}

QString BinToHex(const QString& bits) {
    const qsizetype n = bits.size();
    QString result((n + 3) / 4, Qt::Uninitialized);
    for (qsizetype g = 0; g * 4 < n; ++g) {
        int value = 0;
        for (qsizetype i = g * 4; i < qMin(n, g * 4 + 4); ++i)
            value = (value << 1) | (bits[i] == u'1' ? 1 : 0);
        result[g] = QChar(kHexDigits[value]);
    }
    return result;
}

}  // namespace Module_utf8
