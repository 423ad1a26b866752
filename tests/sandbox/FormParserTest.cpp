/*
 * Feeds raw form text to two parsers and compares the ordered name and value pairs they return.
 * The API parser is given the known parameter names, because an unescaped & may be part of a
 * status text; the HTML parser splits at & with no such list. pairsOf flattens a result so that
 * one comparison covers names, values and order. Text that does not decode as UTF-8 must end in
 * FormError from either parser.
 */
#include "sandbox/FormParser.h"

#include <gtest/gtest.h>

#include "sandbox/SandboxErrors.h"

namespace {

using Pairs = std::vector<std::pair<std::string, QString>>;

Pairs pairsOf(const FormFields& fields) {
    Pairs out;
    for (const auto& field : fields.fields()) out.emplace_back(field.name, field.value);
    return out;
}

const std::vector<std::string> kAddNames{"access_token", "status", "pic_id"};

// After status, a piece opens a new parameter only if its name is listed and not yet used, so
// status=a&b=c&pic_id=7 yields "a&b=c" and "7". After access_token an unknown piece is dropped,
// while an unknown first piece is kept. A plus stays a plus, and a surrogate pair escaped as two
// three-byte groups becomes one character.
TEST(FormParser, ApiFormJoinsPiecesThatAreNoParameterBackOn) {
    const struct {
        std::string raw;
        Pairs expected;
    } cases[] = {
        {"status=caf%C3%A9 a&b", {{"status", QStringLiteral("café a&b")}}},
        {"status=1+1", {{"status", QStringLiteral("1+1")}}},
        {"status=100%", {{"status", QStringLiteral("100%")}}},
        {"status=%ED%A0%BD%ED%B8%80", {{"status", QString::fromUtf8("\xF0\x9F\x98\x80")}}},
        {"status=a=b", {{"status", QStringLiteral("a=b")}}},
        {"status=a&b=c&pic_id=7",
         {{"status", QStringLiteral("a&b=c")}, {"pic_id", QStringLiteral("7")}}},
        {"status=x&status=y", {{"status", QStringLiteral("x&status=y")}}},
        {"status=a&&b&", {{"status", QStringLiteral("a&&b&")}}},
        {"access_token=T&", {{"access_token", QStringLiteral("T")}}},
        {"access_token=T&junk&status=5",
         {{"access_token", QStringLiteral("T")}, {"status", QStringLiteral("5")}}},
        {"status=%zz%4", {{"status", QStringLiteral("%zz%4")}}},
        {"status=%E4%BD%A0%E5%A5%BD", {{"status", QStringLiteral("你好")}}},
        {"status=\xE4\xBD\xA0", {{"status", QStringLiteral("你")}}},  // raw bytes, as typed
        {"junk&status=1", {{"junk", QString()}, {"status", QStringLiteral("1")}}},
        {"%73tatus=ok", {{"status", QStringLiteral("ok")}}},
        {"access_token=T&pic_id=&status=s",
         {{"access_token", QStringLiteral("T")},
          {"pic_id", QString()},
          {"status", QStringLiteral("s")}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(pairsOf(FormParser::parseApiForm(c.raw, kAddNames)), c.expected);
    }
}

// One half of a surrogate pair (%ED%A0%BD) is refused, and so is x=%C3: x is no listed name, so
// its broken byte would become part of status.
TEST(FormParser, ApiFormRefusesValuesThatAreNotUtf8) {
    for (const char* raw : {"status=%FF", "status=%ED%A0%BD", "status=ok&x=%C3", "status=%E4%"}) {
        SCOPED_TRACE(raw);
        EXPECT_THROW(FormParser::parseApiForm(raw, kAddNames), FormError);
    }
}

// Unlike in the API form, + means a space and only %2B gives a plus. Empty pieces, as in
// a=1&&b=2&, yield no pair.
TEST(FormParser, HtmlFormDecodesPlusAsSpaceAndKeepsEveryPiece) {
    const struct {
        std::string raw;
        Pairs expected;
    } cases[] = {
        {"account=tester%40quillo.local&password=a+b%2B",
         {{"account", QStringLiteral("tester@quillo.local")},
          {"password", QStringLiteral("a b+")}}},
        {"a=1&&b=2&", {{"a", QStringLiteral("1")}, {"b", QStringLiteral("2")}}},
        {"x=%E4%BD%A0&y", {{"x", QStringLiteral("你")}, {"y", QString()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(pairsOf(FormParser::parseHtmlForm(c.raw)), c.expected);
    }
    EXPECT_THROW(FormParser::parseHtmlForm("a=%FF"), FormError);
}

}  // namespace
