/*
 * Checks the two steps that turn request bytes into text: undoing percent escapes, then decoding
 * UTF-8 strictly. Broken escapes pass through unchanged, while malformed UTF-8 gives no value at
 * all.
 */
#include "sandbox/WireText.h"

#include <gtest/gtest.h>

namespace {

struct DecodeCase {
    const char* raw;
    bool plusIsSpace;
    std::string expected;
};

TEST(WireText, PercentDecodeTakesOnlyTwoHexDigits) {
    // In "%%41" the first percent sign starts no valid escape and stays, then %41 becomes A. "%2B"
    // stays a plus even with plusIsSpace, so only a plus in the raw input turns into a space.
    const DecodeCase cases[] = {
        {"caf%C3%A9", false, "caf\xC3\xA9"},
        {"%41%6a%6A", false, "Ajj"},
        {"100%", false, "100%"},
        {"%", false, "%"},
        {"%4", false, "%4"},
        {"%zz%4g", false, "%zz%4g"},
        {"%%41", false, "%A"},
        {"1+1", false, "1+1"},
        {"1+1", true, "1 1"},
        {"%2B", true, "+"},
        {"%00", false, std::string(1, '\0')},
        {"", false, ""},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(WireText::percentDecode(c.raw, c.plusIsSpace), c.expected);
    }
}

TEST(WireText, DecodeUtf8AcceptsWhatTheProgramAndBrowsersSend) {
    // The split form encodes D83D and DE00 as three bytes each, and they must join into U+1F600.
    // EF BF BD is a genuine U+FFFD, which must not be mistaken for a decoding error.
    const struct {
        std::string bytes;
        QString expected;
    } cases[] = {
        {"plain", QStringLiteral("plain")},
        {"caf\xC3\xA9", QStringLiteral("café")},
        {"\xE4\xBD\xA0\xE5\xA5\xBD", QStringLiteral("你好")},
        {"\xF0\x9F\x98\x80", QString::fromUtf8("\xF0\x9F\x98\x80")},          // four-byte form
        {"\xED\xA0\xBD\xED\xB8\x80", QString::fromUtf8("\xF0\x9F\x98\x80")},  // halves one by one
        {"a\xED\xA0\xBD\xED\xB8\x80z", QString::fromUtf8("a\xF0\x9F\x98\x80z")},
        {"\xEF\xBF\xBD", QString(QChar(0xFFFD))},
        {"", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto decoded = WireText::decodeUtf8(c.bytes);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, c.expected);
    }
}

TEST(WireText, DecodeUtf8RefusesMalformedBytes) {
    // The literal before "a" is split because a is a hex digit and would otherwise be read as part
    // of the \xBD escape.
    const std::string cases[] = {
        "\xFF",              // never a UTF-8 byte
        "\xC3",              // cut short
        "\x80",              // continuation alone
        "\xC0\x80",          // overlong NUL
        "\xE0\x80\x80",      // overlong
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
        "\xED\xA0\xBD",      // high half alone
        "\xED\xB8\x80",      // low half alone
        "\xED\xA0\xBD"
        "a",                         // high half, then no low half
        "\xED\xA0\xBD\xED\xA0\xBD",  // two high halves
        "ok\xE4\xBD",                // cut inside a character
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        EXPECT_FALSE(WireText::decodeUtf8(bytes).has_value());
    }
}

}  // namespace
