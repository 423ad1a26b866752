/*
 * Turns raw bytes from the wire into decoded bytes or QString text, and compares ASCII names
 * without regard to locale. percentDecode() works on bytes alone, and decodeUtf8() is strict about
 * what they spell: it takes one unit at a time from nextUnit(), which rejects malformed sequences
 * but lets surrogate halves through, and pairs those halves itself. One bad sequence refuses the
 * whole text.
 */
#include "sandbox/WireText.h"

#include <algorithm>

#include "text/PercentBytes.h"

namespace WireText {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// One scalar or surrogate half at bytes[i]; advances i. -1 when malformed.
long nextUnit(std::string_view bytes, size_t& i) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char b0 = at(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    size_t length = 0;
    long value = 0;
    long minimum = 0;
    // 0xC0 and 0xC1 are left out because they could only spell ASCII in two bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, value = b0 & 0x1F, minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, value = b0 & 0x0F, minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, value = b0 & 0x07, minimum = 0x10000;
    } else {
        return -1;
    }
    // Checked before the loop below reads on, so a sequence cut off by the end is malformed.
    if (i + length > bytes.size()) return -1;
    for (size_t k = 1; k < length; ++k) {
        if (!isContinuation(at(i + k))) return -1;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (at(i + k) & 0x3F);
    }
    // Refuses overlong forms, such as E0 80 80 for 0, and values past Unicode's last.
    if (value < minimum || value > 0x10FFFF) return -1;
    i += length;
    return value;
}

}  // namespace

bool isAscii(std::string_view bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

std::string percentDecode(std::string_view raw, bool plusIsSpace) {
    // Most fields have nothing to decode.
    const bool plain = std::none_of(raw.begin(), raw.end(), [plusIsSpace](char c) {
        return c == '%' || (plusIsSpace && c == '+');
    });
    if (plain) return std::string(raw);
    const QByteArray bytes =
        PercentDecodedBytes(QByteArrayView(raw.data(), qsizetype(raw.size())), plusIsSpace);
    return std::string(bytes.constData(), size_t(bytes.size()));
}

std::optional<QString> decodeUtf8(std::string_view bytes) {
    // ASCII reads the same as Latin-1, so it needs no checks. Empty input gives an empty string,
    // not nothing.
    if (isAscii(bytes)) return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    size_t i = 0;
    while (i < bytes.size()) {
        const long unit = nextUnit(bytes, i);
        if (unit < 0) return std::nullopt;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;  // low half with no high one
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i >= bytes.size()) return std::nullopt;
            // A malformed sequence gives -1, which the range test below refuses too.
            const long low = nextUnit(bytes, i);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            // ED A0 BD ED B8 80 gives the halves D83D and DE00, which together are U+1F600.
            out.append(QChar(static_cast<char16_t>(unit)));
            out.append(QChar(static_cast<char16_t>(low)));
        } else if (unit >= 0x10000) {
            const char32_t scalar = static_cast<char32_t>(unit);
            out.append(QString::fromUcs4(&scalar, 1));
        } else {
            out.append(QChar(static_cast<char16_t>(unit)));
        }
    }
    return out;
}

bool sameAsciiText(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // Sizes are compared first, since std::equal is given no end for b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace WireText
