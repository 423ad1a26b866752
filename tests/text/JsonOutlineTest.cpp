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

}  // namespace
