/*
 * Checks the conversion between QString and byte text in UTF-8 or GB18030. Writing gives UTF-8;
 * reading decides line by line, taking UTF-8 where the line is valid and GB18030 otherwise.
 * Truncation must follow the same choice, or its cuts would split characters, so the last test
 * sends its results back through fromNarrow().
 */
#include "text/NarrowText.h"

#include <gtest/gtest.h>

using NarrowText::fromNarrow;
using NarrowText::toNarrow;
using NarrowText::truncateBytes;

namespace {

// GB18030 bytes of a few texts, as a Simplified-Chinese system writes them.
const QByteArray kGbZhongWen("\xD6\xD0\xCE\xC4");                       // 中文
const QByteArray kGbQingQiuCanShu("\xC7\xEB\xC7\xF3\xB2\xCE\xCA\xFD");  // 请求参数
const QByteArray kGbGrinning("\x94\x39\xFC\x36");                       // U+1F600, four bytes
const QByteArray kGbEuro("\xA2\xE3");                                   // €

// Comparing hex texts makes a failure print readable bytes instead of broken characters.
std::string hex(const QByteArray& b) { return b.toHex(' ').toStdString(); }

}  // namespace

TEST(NarrowText, WritesUtf8) {
    // The literal is split because a, b and c are hex digits and would otherwise be read as part
    // of the \x87 escape.
    EXPECT_EQ(toNarrow(QStringLiteral("中文abc")), QByteArray("\xE4\xB8\xAD\xE6\x96\x87"
                                                              "abc"));
    EXPECT_EQ(toNarrow(QString()), QByteArray());
}

TEST(NarrowText, ReadsUtf8AndFallsBackToGb18030) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    // One text may mix both encodings, since a bad line does not affect its neighbours. In the
    // last case D6 D0 alone would be a valid pair, but the stray CE spoils the line, so all three
    // bytes become U+FFFD.
    const Case cases[] = {
        {"empty", QByteArray(), QString()},
        {"ASCII", "AppKey=abc\r\n", "AppKey=abc\r\n"},
        {"UTF-8", toNarrow(QStringLiteral("名称=请求参数 😀")), QStringLiteral("名称=请求参数 😀")},
        {"GB18030", "[Quillo]\r\nName=" + kGbZhongWen + "\r\n",
         QStringLiteral("[Quillo]\r\nName=中文\r\n")},
        {"GB18030 four-byte and euro", kGbQingQiuCanShu + kGbGrinning + kGbEuro,
         QStringLiteral("请求参数😀€")},
        {"a GB18030 line among UTF-8 lines",
         toNarrow(QStringLiteral("a=中文\n")) + "b=" + kGbZhongWen + "\n" +
             toNarrow(QStringLiteral("c=请求参数")),
         QStringLiteral("a=中文\nb=中文\nc=请求参数")},
        {"neither: UTF-8 with replacement", "x=\xFF\xFF\n" + toNarrow(QStringLiteral("y=中")),
         QStringLiteral("x=\uFFFD\uFFFD\ny=中")},
        // A line must be valid GB18030 as a whole to be read as GB18030.
        {"GB18030 cut short", "x=" + kGbZhongWen.left(3), QStringLiteral("x=\uFFFD\uFFFD\uFFFD")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromNarrow(c.bytes), c.text);
    }
}

TEST(NarrowText, TruncatesAtCharacterBoundaries) {
    struct Case {
        const char* name;
        QByteArray bytes;
        qsizetype max;
        QByteArray kept;
    };
    const QByteArray utf8 = toNarrow(QStringLiteral("中文abc"));  // 3 + 3 + 3 bytes
    const QByteArray utf8Grin = toNarrow(QStringLiteral("a😀"));   // 1 + 4 bytes
    const QByteArray gbLine = "x=" + kGbZhongWen;
    // Eight bytes: a UTF-8 character of three, a line feed, and two GB18030 pairs.
    const QByteArray mixed = toNarrow(QStringLiteral("中\n")) + kGbZhongWen;
    // The limit is in bytes and the result may be shorter: 5 bytes of "中文abc" keep 3, because the
    // second character would need 6. A limit of zero or less keeps nothing. For the mixed text a
    // limit of 7 keeps 6, which requires the last line to be judged as GB18030 although the first
    // is UTF-8.
    const Case cases[] = {
        {"nothing allowed", utf8, 0, ""},
        {"negative", utf8, -5, ""},
        {"room to spare", utf8, 100, utf8},
        {"exact size", utf8, 9, utf8},
        {"UTF-8 inside the first character", utf8, 2, ""},
        {"UTF-8 at a boundary", utf8, 3, utf8.left(3)},
        {"UTF-8 inside the second character", utf8, 5, utf8.left(3)},
        {"UTF-8 ASCII tail", utf8, 7, utf8.left(7)},
        {"UTF-8 four-byte character", utf8Grin, 4, "a"},
        {"GB18030 inside a pair", gbLine, 3, "x="},
        {"GB18030 after a pair", gbLine, 5, gbLine.left(4)},
        {"GB18030 four-byte character", "a" + kGbGrinning + "b", 4, "a"},
        {"GB18030 after four bytes", "a" + kGbGrinning + "b", 5, "a" + kGbGrinning},
        {"cut in a GB18030 line after a UTF-8 line", mixed, mixed.size() - 1,
         mixed.left(mixed.size() - 2)},
        {"cut right after a line feed", mixed, 4, mixed.left(4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hex(truncateBytes(c.bytes, c.max)), hex(c.kept));
    }
}

TEST(NarrowText, TruncationNeverSplitsACharacterAtAnyLength) {
    const QString text = QStringLiteral("状态 ok 😀 €中文");
    // The same kinds of characters in both encodings, with lengths from one to four bytes, so that
    // the limits below fall at different places inside a character.
    const QByteArray encodings[] = {
        toNarrow(text),
        "a" + kGbZhongWen + kGbGrinning + "b" + kGbEuro + kGbQingQiuCanShu,
    };
    for (const QByteArray& bytes : encodings) {
        const QString whole = fromNarrow(bytes);
        for (qsizetype max = 0; max <= bytes.size(); ++max) {
            SCOPED_TRACE(testing::Message() << hex(bytes) << " max " << max);
            const QByteArray kept = truncateBytes(bytes, max);
            EXPECT_LE(kept.size(), max);
            EXPECT_TRUE(bytes.startsWith(kept));
            // A clean cut reads back as a prefix of the whole text.
            EXPECT_TRUE(whole.startsWith(fromNarrow(kept)));
            // And it keeps as much as it can: one more character would not fit.
            if (kept.size() < bytes.size()) {
                // No character in either encoding is longer than four bytes, so four more bytes
                // have room for the next one. If that longer result still fitted within max, the
                // first cut dropped too much. For "a😀" with max 4, 1 byte is kept, and a limit of
                // 5 gives 5, which is more than 4.
                const QByteArray longer = truncateBytes(bytes, kept.size() + 4);
                EXPECT_GT(longer.size(), max);
            }
        }
    }
}
