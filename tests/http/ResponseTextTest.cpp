/*
 * Turns raw response bodies into text under two tables of cases: one pins how the charset label is
 * taken out of a Content-Type value, the other how a body decodes under that value. Each row runs
 * inside SCOPED_TRACE with a non-fatal check, so a failure names its row and the rows after it
 * still run.
 */
#include <gtest/gtest.h>

#include "http/ResponseText.h"

namespace {

// The label comes back in lower case, without quotes or surrounding spaces, and the parameter name
// matches in any case. A missing or empty charset yields an empty string, so the choice of UTF-8
// is made in decoding, not here.
TEST(ResponseText, CharsetOfContentType) {
    const struct {
        QString contentType;
        QString charset;
    } cases[] = {
        {"text/html; charset=UTF-8", "utf-8"},
        {"text/html;charset=gbk", "gbk"},
        {"text/html; Charset = \"GB18030\" ", "gb18030"},
        {"text/plain; format=flowed; charset=big5", "big5"},
        {"application/json", ""},
        {"", ""},
        {"text/html; charset=", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentType.toStdString());
        EXPECT_EQ(CharsetOf(c.contentType), c.charset);
    }
}

TEST(ResponseText, DecodesByCharsetAndFallsBackToUtf8) {
    const QString chinese = QStringLiteral("你好，世界");
    const QByteArray gbk("\xc4\xe3\xba\xc3\xa3\xac\xca\xc0\xbd\xe7");  // 你好，世界 in GBK
    // A decoder limited to two-byte GBK could not read this, so it shows that the four-byte form
    // is covered too.
    const QByteArray emojiGb18030("\x94\x39\xfc\x36");                 // U+1F600, four bytes
    // Two literals need care when edited: "a\xff" and "b\xc3" are split because b is a hex digit
    // and would join the escape before it, and "a\0b" needs its length of 3 because a plain
    // literal would end at the NUL.
    const struct {
        const char* name;
        QByteArray body;
        QString contentType;
        QString text;
    } cases[] = {
        {"no charset is UTF-8", chinese.toUtf8(), "application/json", chinese},
        {"no Content-Type at all is UTF-8", chinese.toUtf8(), "", chinese},
        {"unknown charset is UTF-8", chinese.toUtf8(), "text/html; charset=x-nonsense", chinese},
        {"unknown charset, cut-off UTF-8", QByteArray("ok\xe4\xbd"),
         "text/html; charset=x-nonsense", QStringLiteral("ok\uFFFD\uFFFD")},  // Qt: one per byte
        {"GBK", gbk, "text/html; charset=GBK", chinese},
        {"gb2312 label read as GB18030", gbk, "text/html; charset=gb2312", chinese},
        {"GB18030 four-byte form", emojiGb18030, "text/plain; charset=GB18030",
         QStringLiteral("😀")},
        {"Latin-1", QByteArray("caf\xe9"), "text/plain; charset=ISO-8859-1",
         QStringLiteral("café")},
        {"invalid UTF-8 becomes replacement characters",
         QByteArray("a\xff"
                    "b\xc3"),
         "", QStringLiteral("a\uFFFDb\uFFFD")},
        {"GBK cut off after a lead byte", QByteArray("\xc4\xe3\xba"), "text/html; charset=gbk",
         QStringLiteral("你\uFFFD")},
        {"UTF-16 cut off in a code unit", QByteArray("a\0b", 3), "text/plain; charset=utf-16le",
         QStringLiteral("a\uFFFD")},
        {"empty body", QByteArray(), "text/html; charset=gbk", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeResponseText(c.body, c.contentType), c.text);
    }
}

}  // namespace
