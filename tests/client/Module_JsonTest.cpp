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
        // other numbers: shortest text that reads back the same
        {"fraction", R"({"n":1.5})", "n", "1.5"},
        {"negative fraction", R"({"n":-0.25})", "n", "-0.25"},
        {"tenth", R"({"n":0.1})", "n", "0.1"},
        {"large double", R"({"n":1e20})", "n", "1e+20"},
        {"small double", R"({"n":1E-7})", "n", "1e-07"},
        // other kinds
        {"true", R"({"b":true})", "b", "true"},
        {"false", R"({"b":false})", "b", "false"},
        {"object as compact JSON", R"({"o": { "z" : 1, "a" : [ 1, 2 ] } })", "o",
         R"({"a":[1,2],"z":1})"},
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
        {"escaped key and tricky strings before",
         R"({"s":"\"n\":1,","o":{"n":[1,{"n":2}]},"\u006e" : 18446744073709551617 })", "n",
         "18446744073709551617"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetJsonValue(c.json, c.member), c.text);
    }
}

}  // namespace
