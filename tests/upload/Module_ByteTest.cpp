#include "upload/Module_Byte.h"

#include <gtest/gtest.h>

#include "upload/UploadError.h"

using Module_Byte::StrToBytes;
using Module_Byte::TextToBytes;

TEST(StrToBytes, SyntaxTextIsOneBytePerAsciiCharacter) {
    EXPECT_EQ(StrToBytes(QStringLiteral("--")), QByteArray("\x2d\x2d"));
    EXPECT_EQ(StrToBytes(QStringLiteral("\r\n")), QByteArray("\x0d\x0a"));
}

TEST(StrToBytes, NonAsciiNamesGoOutAsUtf8) {
    EXPECT_EQ(StrToBytes(QStringLiteral("图片.png")), QByteArray("\xe5\x9b\xbe\xe7\x89\x87.png"));
}

TEST(TextToBytes, ByCharset) {
    struct Case {
        QString text;
        QString charset;
        QByteArray expected;
    };
    // Null text becomes a single zero byte even under an unknown charset, which is an error only
    // when there is text to encode. UNICODE means UTF-16 with the low byte first and no byte order
    // mark: 发 is U+53D1, so d1 53. The explicit lengths keep zero bytes inside the literals.
    const Case cases[] = {
        {QString(), QStringLiteral("UTF-8"), QByteArray(1, '\0')},
        {QString(), QStringLiteral("UNICODE"), QByteArray(1, '\0')},
        {QString(), QStringLiteral("no-such-charset"), QByteArray(1, '\0')},
        {QStringLiteral("hi"), QStringLiteral("UTF-8"), QByteArray("\x68\x69")},
        {QStringLiteral("hi"), QStringLiteral("utf-8"), QByteArray("\x68\x69")},
        {QStringLiteral("发"), QStringLiteral("UTF-8"), QByteArray("\xe5\x8f\x91")},
        {QStringLiteral("发"), QStringLiteral("Utf-8"), QByteArray("\xe5\x8f\x91")},
        {QStringLiteral("hi"), QStringLiteral("UNICODE"), QByteArray("h\0i\0", 4)},
        {QStringLiteral("发"), QStringLiteral("unicode"), QByteArray("\xd1\x53", 2)},
        {QStringLiteral("é"), QStringLiteral("ISO-8859-1"), QByteArray("\xe9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.text + QStringLiteral(" / ") + c.charset).toStdString());
        // Hex with spaces keeps zero bytes and control characters readable when a case fails.
        EXPECT_EQ(TextToBytes(c.text, c.charset).toHex(' '), c.expected.toHex(' '));
    }
}

TEST(TextToBytes, UnknownCharsetIsAnError) {
    EXPECT_THROW(TextToBytes(QStringLiteral("hi"), QStringLiteral("no-such-charset")), UploadError);
}
