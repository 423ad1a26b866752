// The formatted view of an answer keeps member order and every scalar as written.
#include <gtest/gtest.h>

#include "text/JsonOutline.h"

namespace {

TEST(JsonOutlineTest, IndentsKeepingOrderAndScalarsAsWritten) {
    const QString answer =
        QStringLiteral(R"({"id":9007199254740993,"text":"a\"b\u4f60","user":{"z":1,"a":[]},)"
                       R"("list":[1.50,true,null,{}],"e":-1e+20})");
    const auto root = JsonOutline::parse(answer);
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(JsonOutline::indented(*root).toStdString(),
              "{\n"
              "  \"id\": 9007199254740993,\n"
              "  \"text\": \"a\\\"b\\u4f60\",\n"
              "  \"user\": {\n"
              "    \"z\": 1,\n"
              "    \"a\": []\n"
              "  },\n"
              "  \"list\": [\n"
              "    1.50,\n"
              "    true,\n"
              "    null,\n"
              "    {}\n"
              "  ],\n"
              "  \"e\": -1e+20\n"
              "}");
    ASSERT_EQ(root->children.size(), 5);
    // Child 2 is "user", and its first key is still "z" although "a" sorts before it. Keys keep
    // their quotes.
    EXPECT_EQ(root->children[2].children[0].key, "\"z\"");
}

TEST(JsonOutlineTest, RefusesWhatIsNotOneJsonValue) {
    for (const char* text : {"", "{", "{\"a\":1,}", "[1 2]", "{\"a\":1} x", "nope", "{'a':1}",
                             "[\"line\nbreak\"]", "NaN"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(JsonOutline::parse(QString::fromUtf8(text)).has_value());
    }
    // Nesting is bounded: 300 levels are refused although well formed, and 200 must still parse,
    // so the limit lies between them.
    EXPECT_FALSE(JsonOutline::parse(QString(300, u'[') + QString(300, u']')).has_value());
    EXPECT_TRUE(JsonOutline::parse(QString(200, u'[') + QString(200, u']')).has_value());
    // A bare scalar counts as a value, and blanks around it are allowed.
    EXPECT_TRUE(JsonOutline::parse(QStringLiteral(" \"s\" ")).has_value());
}

TEST(JsonOutlineTest, DecodesUnicodeEscapesKeepingWhatWouldChangeTheJson) {
    const struct {
        const char16_t* written;
        const char16_t* shown;
    } cases[] = {
        {u"\"\\u4f60\\u597D\"", u"\"你好\""},
        {u"\"\\ud83d\\ude00!\"", u"\"\U0001F600!\""},  // a surrogate pair is one character
        {u"\"\\ud83d x\"", u"\"\\ud83d x\""},          // a lone high half stays
        {u"\"\\ude00\"", u"\"\\ude00\""},              // a lone low half stays
        {u"\"\\ud83d\\u0041\"", u"\"\\ud83dA\""},      // high half, then no low half
        {u"\"\\u0022\\u005c\\u000a\"", u"\"\\u0022\\u005c\\u000a\""},  // quote, backslash, LF
        {u"\"\\\\u4f60\"", u"\"\\\\u4f60\""},      // an escaped backslash, then text
        {u"\"\\n\\\"\\u00e9\"", u"\"\\n\\\"é\""},  // other escapes as written
        {u"\"\\u4f6\"", u"\"\\u4f6\""},            // three digits
        {u"\"\\u12G4\"", u"\"\\u12G4\""},
        {u"9007199254740993", u"9007199254740993"},
    };
    for (const auto& c : cases) {
        const QString written = QString::fromUtf16(c.written);
        SCOPED_TRACE(written.toStdString());
        EXPECT_EQ(JsonOutline::decodeEscapes(written).toStdString(),
                  QString::fromUtf16(c.shown).toStdString());
    }
}

TEST(JsonOutlineTest, TheFormattedViewDecodesKeysAndValuesOrShowsThemAsWritten) {
    const QString answer =
        QStringLiteral(R"({"id":9223372036854775807,"\u540d":"\u4e2d\u6587","n":[-0.0]})");
    const auto root = JsonOutline::parse(answer);
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(
        JsonOutline::indented(*root, JsonOutline::Escapes::Decoded).toStdString(),
        "{\n  \"id\": 9223372036854775807,\n  \"名\": \"中文\",\n  \"n\": [\n    -0.0\n  ]\n}");
    EXPECT_EQ(JsonOutline::indented(*root, JsonOutline::Escapes::AsWritten).toStdString(),
              "{\n  \"id\": 9223372036854775807,\n  \"\\u540d\": \"\\u4e2d\\u6587\",\n  \"n\": [\n"
              "    -0.0\n  ]\n}");
}

}  // namespace
