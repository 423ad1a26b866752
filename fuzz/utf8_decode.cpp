// UTF8Decode against a plain reading of its contract, and the round trip
// through UTF8Encode for text without "%".
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "text/Module_utf8.h"

namespace {

// Gives 0 to 15, or -1 for anything but an ASCII hex digit of either case.
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// "%xx" at text[at]: the byte, or -1.
int percentByte(const QString& text, qsizetype at) {
    // The length is tested before text[at] is read, so callers may pass a position past the end,
    // as referenceDecode does with i + 3 and i + 6.
    if (at + 3 > text.size() || text[at] != u'%') return -1;
    const int hi = hexDigit(text[at + 1]);
    const int lo = hexDigit(text[at + 2]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

// Written from the header's description, one case at a time.
QString referenceDecode(const QString& text) {
    QString out;
    qsizetype i = 0;
    // Each round takes a whole escape of six or nine units, or copies one unit. A broken escape
    // loses nothing: its "%" is copied and scanning goes on at the next character.
    while (i < text.size()) {
        if (text[i] == u'%' && i + 1 < text.size()) {
            const QChar letter = text[i + 1];
            // Only an uppercase C, D or E after the "%" starts an escape, so "%c3%A9" is copied
            // unchanged; the other hex digits may be of either case.
            if (letter == u'C' || letter == u'D') {
                const int lead = percentByte(text, i);
                const int cont = percentByte(text, i + 3);
                if (lead >= 0 && cont >= 0) {
                    // For "%C3%A9", 0xC3 gives 3 and 0xA9 gives 0x29, so the result is 0xC0 |
                    // 0x29, U+00E9. The second byte is masked, not checked, so "%C3%29" gives the
                    // same.
                    out += QChar(static_cast<char16_t>(((lead & 0x1F) << 6) | (cont & 0x3F)));
                    i += 6;
                    continue;
                }
            } else if (letter == u'E') {
                const int lead = percentByte(text, i);
                const int cont1 = percentByte(text, i + 3);
                const int cont2 = percentByte(text, i + 6);
                if (lead >= 0 && cont1 >= 0 && cont2 >= 0) {
                    // "%E4%B8%AD" gives 0x4000 | 0xE00 | 0x2D, U+4E2D. The largest result is
                    // 0xFFFF, so one code unit is enough.
                    out += QChar(static_cast<char16_t>(((lead & 0x0F) << 12) |
                                                       ((cont1 & 0x3F) << 6) | (cont2 & 0x3F)));
                    i += 9;
                    continue;
                }
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = FuzzInput::text(
        data, size,
        {u"%", u"C",      u"D",         u"E",      u"c",      u"d",      u"e",      u"0",
         u"3", u"8",      u"9",         u"A",      u"B",      u"F",      u"a",      u"f",
         u"x", u"%C3%A9", u"%E4%B8%AD", u"\u00E9", u"\xD83D", u"\xDE00", u"\u4E2D", u" "});

    const QString decoded = Module_utf8::UTF8Decode(text);
    const QString expected = referenceDecode(text);
    FUZZ_CHECK(decoded == expected, "input " + FuzzCheck::shown(text) + "\ngot " +
                                        FuzzCheck::shown(decoded) + "\nwant " +
                                        FuzzCheck::shown(expected));

    const QString encoded = Module_utf8::UTF8Encode(text);
    for (const QChar c : encoded)
        FUZZ_CHECK(c.unicode() < 0x80, "non-ASCII in " + FuzzCheck::shown(encoded));
    // Text such as "%C3%A9" already reads as an escape, so it is kept out of the round trip. Lone
    // surrogates are not: they too must come back unchanged.
    if (!text.contains(u'%')) {
        const QString back = Module_utf8::UTF8Decode(encoded);
        FUZZ_CHECK(back == text, "input " + FuzzCheck::shown(text) + "\nencoded " +
                                     FuzzCheck::shown(encoded) + "\ndecoded " +
                                     FuzzCheck::shown(back));
    }
    return 0;
}
