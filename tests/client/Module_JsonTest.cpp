#include <gtest/gtest.h>

#include "client/Module_Json.h"

using Module_Json::GetJsonValue;

namespace {

struct Case {
    const char* name;
    QString json;
    QString member;
    QString text;
};

TEST(GetJsonValue, MembersAsText) {
    const Case cases[] = {
        // strings
        {"string", R"({"access_token":"abc_DEF"})", "access_token", "abc_DEF"},
        {"escapes decoded", R"({"s":"a\"b\\c\/d\n\u4f60\ud83d\ude00"})", "s",
         QStringLiteral("a\"b\\c/d\n你😀")},
        {"raw UTF-8 text", QStringLiteral(R"({"name":"状态"})"), "name", QStringLiteral("状态")},
        {"empty string", R"({"s":""})", "s", ""},
        // whole numbers
        {"integer", R"({"expires_in":2592000})", "expires_in", "2592000"},
        {"negative integer", R"({"n":-42})", "n", "-42"},
        {"zero", R"({"n":0})", "n", "0"},
        {"minus zero", R"({"n":-0})", "n", "0"},
        {"above 2^53", R"({"uid":9007199254740993})", "uid", "9007199254740993"},
        {"int64 minimum", R"({"n":-9223372036854775808})", "n", "-9223372036854775808"},
        {"int64 maximum", R"({"n":9223372036854775807})", "n", "9223372036854775807"},
        {"uint64 maximum", R"({"n":18446744073709551615})", "n", "18446744073709551615"},
        {"beyond 64 bits", R"({"n":-123456789012345678901234567890})", "n",
         "-123456789012345678901234567890"},
        {"whole number with exponent", R"({"n":1e3})", "n", "1000"},
        {"whole number with fraction zero", R"({"n":2.0})", "n", "2"},
        // whole numbers with an exponent: plain digits from the literal, never rounded
        {"1e15", R"({"n":1e15})", "n", "1000000000000000"},
        {"1e6", R"({"expires_in":1e6})", "expires_in", "1000000"},
        {"capital E with plus", R"({"n":2E+3})", "n", "2000"},
        {"negative", R"({"n":-1e15})", "n", "-1000000000000000"},
        {"fraction moved by the exponent", R"({"n":1.5e3})", "n", "1500"},
        {"trailing zeros of the fraction", R"({"n":12.500e1})", "n", "125"},
        {"negative exponent still whole", R"({"n":1500e-2})", "n", "15"},
        {"leading zeros", R"({"n":0.0012e4})", "n", "12"},
        {"minus zero with an exponent", R"({"n":-0.0e5})", "n", "0"},
        {"beyond 2^53, digits not rounded", R"({"uid":9007199254740993e0})", "uid",
         "9007199254740993"},
        {"large whole number", R"({"n":1e20})", "n", "100000000000000000000"},
        {"largest double is whole", R"({"n":1.7976931348623157e308})", "n",
         "17976931348623157" + QString(292, QLatin1Char('0'))},
        // other numbers: shortest text that reads back the same
        {"fraction", R"({"n":1.5})", "n", "1.5"},
        {"negative fraction", R"({"n":-0.25})", "n", "-0.25"},
        {"tenth", R"({"n":0.1})", "n", "0.1"},
        {"small double", R"({"n":1E-7})", "n", "1e-07"},
        {"fraction with an exponent", R"({"n":1234e-2})", "n", "12.34"},
        {"fraction past the exponent", R"({"n":1.25e1})", "n", "12.5"},
        // other kinds
        {"true", R"({"b":true})", "b", "true"},
        {"false", R"({"b":false})", "b", "false"},
        {"object as compact JSON", R"({"o": { "z" : 1, "a" : [ 1, 2 ] } })", "o",
         R"({"z":1,"a":[1,2]})"},
        {"numbers and strings inside as written",
         "{\"a\": [ 18446744073709551616 , 1.50, \"x y\\u0041\" ,{ \"\uFEFFk\" :\n-0 } ]}", "a",
         "[18446744073709551616,1.50,\"x y\\u0041\",{\"\uFEFFk\":-0}]"},
        {"array as compact JSON", R"({"a": [ 1, "x", null, 1.5 ]})", "a", R"([1,"x",null,1.5])"},
        // empty text
        {"null", R"({"uid":null})", "uid", ""},
        {"missing member", R"({"access_token":"x"})", "remind_in", ""},
        {"names compare exactly", R"({"UID":"1"})", "uid", ""},
        {"a nested member is not a top-level one", R"({"o":{"uid":"inner"}})", "uid", ""},
        {"not JSON", "<html>502 Bad Gateway</html>", "access_token", ""},
        {"empty text", "", "access_token", ""},
        {"array at the top", R"([{"access_token":"x"}])", "access_token", ""},
        {"string at the top", R"("access_token")", "access_token", ""},
        {"trailing garbage", R"({"access_token":"x"} tail)", "access_token", ""},
        {"cut-off object", R"({"access_token":"x")", "access_token", ""},
        // duplicates: the last one wins, also for numbers read from their literal text
        {"duplicate member", R"({"a":1,"a":"two"})", "a", "two"},
        {"duplicate big number", R"({"n":1,"n":18446744073709551616,"m":2})", "n",
         "18446744073709551616"},
        // numbers beyond a double or beyond 64 bits: every member still read
        {"token beside a number beyond a double", R"({"access_token":"T","x":1e400})",
         "access_token", "T"},
        {"number beyond a double is its own text", R"({"access_token":"T","x":1e400})", "x",
         "1e400"},
        {"negative beyond a double", R"({"x":-1E+400})", "x", "-1E+400"},
        {"below the smallest double is its own text", R"({"x":1e-400})", "x", "1e-400"},
        {"zero with a huge exponent is zero", R"({"x":0e400})", "x", "0"},
        {"just below int64 minimum", R"({"a":-9223372036854775809})", "a", "-9223372036854775809"},
        {"just above int64 maximum", R"({"a":9223372036854775808})", "a", "9223372036854775808"},
        {"object holding a number beyond a double", R"({"o":{ "b" : 1e400, "a":[ 1 ] }})", "o",
         R"({"b":1e400,"a":[1]})"},
        {"leading byte-order mark", QStringLiteral("\uFEFF{\"a\":1}"), "a", "1"},
        {"DEL and non-ASCII need no escape", QStringLiteral("{\"a\":\"x\u007F\u00E9\"}"), "a",
         QStringLiteral("x\u007F\u00E9")},
        {"lone surrogate escape kept", R"({"a":"\ud800"})", "a", QString(QChar(0xD800))},
        {"escaped key and tricky strings before",
         R"({"s":"\"n\":1,","o":{"n":[1,{"n":2}]},"\u006e" : 18446744073709551617 })", "n",
         "18446744073709551617"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetJsonValue(c.json, c.member), c.text);
    }
}

// Not one valid JSON text: the empty text for every member, also the good ones.
TEST(GetJsonValue, InvalidJsonGivesTheEmptyText) {
    const char* const bodies[] = {
        R"("a":"\y")",       // unknown escape
        R"("a":"\u12")",     // short \u escape
        R"("a":"\u12G4")",   // not hex
        R"("a":"\x41")",     // no \x escapes
        R"("a":.5)",         // no digit before the point
        R"("a":1.)",         // no digit after it
        R"("a":01)",         // leading zero
        R"("a":+1)",         // no plus sign
        R"("a":1e)",         // empty exponent
        R"("a":-)",          // sign alone
        R"("a":0x10)",       // no hex numbers
        R"("a":NaN)",        // no NaN
        R"("a":-Infinity)",  // no infinity
        R"("a":tru)",        // cut-off word
        R"("a":True)",       // words are lower case
        R"("a":'x')",        // single quotes
        R"(a:1)",            // bare key
        R"("a":1,)",         // trailing comma
        R"("a":[1,])",       // trailing comma inside
        R"("a":[1 2])",      // missing comma
        R"("a" 1)",          // missing colon
        R"("a":{"b"})",      // member without value
        R"("a":1}})",        // one bracket too many
        R"("a":[})",         // crossed brackets
        "\"a\":\"x\ty\"",    // raw tab in a string
        "\"a\":\"x\ny\"",    // raw line break in a string
        "\"a\":\"x\x01y\"",  // raw control character
        "\"a\":1\f",         // form feed is no white space
        "\"a\":\"\\",        // string never closed
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        const QString json = QStringLiteral("{\"ok\":\"yes\",") + QString::fromUtf8(body) + "}";
        EXPECT_EQ(GetJsonValue(json, "ok"), "");
        EXPECT_EQ(GetJsonValue(json, "a"), "");
    }
    // The same frame with a good member reads, so the check above can fail.
    EXPECT_EQ(GetJsonValue(R"({"ok":"yes","a":1})", "ok"), "yes");
}

// Several names in one pass read as each would alone: the last of a repeated
// key, the empty text for a missing or null one, nothing from a broken text.
TEST(GetJsonValues, ReadsEachNameAsGetJsonValueWould) {
    struct Case {
        const char* json;
        QStringList names;
        QStringList expected;
    };
    const QStringList token = {"access_token", "expires_in", "remind_in", "uid"};
    const Case cases[] = {
        {R"({"access_token":"t","expires_in":3600,"uid":null,"expires_in":7200})",
         token,
         {"t", "7200", "", ""}},
        {R"({"uid":"1","a\u0063cess_token":"e"})", token, {"e", "", "", "1"}},
        {R"({"access_token":"t","uid":1,})", token, {"", "", "", ""}},
        {R"({"access_token":"t"} [])", token, {"", "", "", ""}},
        {R"(["access_token","t"])", token, {"", "", "", ""}},
        {R"({"a":1})", {"a", "a"}, {"1", "1"}},
        {R"({"a":1})", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(Module_Json::GetJsonValues(QString::fromUtf8(c.json), c.names), c.expected);
        for (qsizetype i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(GetJsonValue(QString::fromUtf8(c.json), c.names[i]), c.expected[i]);
    }
}

// Nesting: a member may nest up to kMaxMemberDepth arrays and objects; one
// nested deeper gives the empty text while its siblings stay readable, at any
// depth and without recursion. A deep document that is not valid gives nothing.
TEST(GetJsonValue, DepthLimitKeepsSiblingsReadable) {
    const auto nested = [](int depth) {
        return QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']'));
    };
    const int limit = 512;
    const QString atLimit = R"({"t":"T","deep":)" + nested(limit) + "}";
    EXPECT_EQ(GetJsonValue(atLimit, "deep"), nested(limit));
    for (const int depth : {limit + 1, 100000, 3000000}) {
        SCOPED_TRACE(depth);
        const QString json = R"({"deep":)" + nested(depth) + R"(,"t":"T"})";
        EXPECT_EQ(GetJsonValue(json, "t"), "T");
        EXPECT_EQ(GetJsonValue(json, "deep"), "");
        QString broken = json;
        broken.remove(broken.indexOf(u']'), 1);
        EXPECT_EQ(GetJsonValue(broken, "t"), "");
    }
}

}  // namespace
