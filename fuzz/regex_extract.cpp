// RegexExtract with the program's two patterns (index "0", flags false, not
// global) against plain scans that say what each pattern must find.
// PatternError is an allowed answer; any other outcome that differs is a finding.
#include <QChar>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "explorer/DocumentationCutout.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "text/PatternFunctions.h"

namespace {

const QString kCodePattern = QStringLiteral("\\?code\\=([a-z_0-9_A-Z]{1,100})");

// Characters as PCRE2 sees them: code points, a lone surrogate stands for
// U+FFFD (the program replaces it before matching).
char32_t pointAt(const QString& text, qsizetype i, qsizetype* length) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    *length = 1;
    return c.isSurrogate() ? 0xFFFD : c.unicode();
}

// Caseless match of one character against a character of the pattern.
bool sameCaseless(char32_t c, char16_t patternChar) {
    return QChar::toCaseFolded(c) == QChar::toCaseFolded(char32_t(patternChar));
}

// The literal at text[at], caselessly; its length in code units, or -1.
qsizetype literalAt(const QString& text, qsizetype at, const char16_t* literal) {
    qsizetype i = at;
    for (const char16_t* p = literal; *p; ++p) {
        if (i >= text.size()) return -1;
        qsizetype len = 0;
        if (!sameCaseless(pointAt(text, i, &len), *p)) return -1;
        i += len;
    }
    return i - at;
}

bool isCodeChar(char32_t c) {
    const char32_t f = QChar::toCaseFolded(c);
    return (f >= U'a' && f <= U'z') || (f >= U'0' && f <= U'9') || f == U'_';
}

// First "?code=" followed by one to a hundred code characters, greedy.
QString expectedCode(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype head = literalAt(text, i, u"?code=");
        if (head < 0) continue;
        qsizetype j = i + head;
        int count = 0;
        while (j < text.size() && count < 100) {
            qsizetype len = 0;
            if (!isCodeChar(pointAt(text, j, &len))) break;
            j += len;
            ++count;
        }
        if (count > 0) return text.mid(i + head, j - i - head);
    }
    return QString();
}

// From the first heading to the first "</table>" after it, the closing tag included.
QString expectedTable(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype head = literalAt(text, i, u"请求参数</span></h2>");
        if (head < 0) continue;
        const qsizetype from = i + head;
        for (qsizetype j = from; j < text.size(); ++j) {
            const qsizetype close = literalAt(text, j, u"</table>");
            if (close >= 0) return text.mid(from, j + close - from);
        }
        return QString();  // no later heading can find a closing tag either
    }
    return QString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the pattern, the rest is read as FuzzInput describes.
    const bool table = data[0] & 1;
    const QString text = FuzzInput::text(data + 1, size - 1,
                                         {u"?code=",
                                          u"?CODE=",
                                          u"请求参数</span></h2>",
                                          u"请求参数</SPAN></H2>",
                                          u"</table>",
                                          u"</TABLE>",
                                          u"\n",
                                          u"\r",
                                          u"a",
                                          u"Z",
                                          u"_",
                                          u"9",
                                          u"-",
                                          u"<",
                                          u"\u017F",
                                          u"\u212A",
                                          u"\xD83D",
                                          u"\xDE00",
                                          u"\U0001F600",
                                          u"请",
                                          u"x",
                                          u" ",
                                          u"&",
                                          u"?"});
    const QString pattern = table ? DocumentationCutout::TablePattern.toString() : kCodePattern;

    std::optional<QString> got;
    try {
        got = Module_func::RegexExtract(text, pattern, QStringLiteral("0"), false, false);
    } catch (const Module_func::PatternError&) {
        return 0;  // the engine gave up and said so
    }
    const QString want = table ? expectedTable(text) : expectedCode(text);
    FUZZ_CHECK(*got == want, std::string(table ? "table" : "code") + " pattern on " +
                                 FuzzCheck::shown(text) + "\ngot " + FuzzCheck::shown(*got) +
                                 "\nwant " + FuzzCheck::shown(want));
    return 0;
}
