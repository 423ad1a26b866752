/*
 * Checks how the rows typed for a test call become the dictionary that is sent. buildDictionary
 * keeps names, values and order as they are, with one exception for the picture row of a multipart
 * call. A repeated name raises a DuplicateParameterError whatever the kind of request.
 */
#include "explorer/TestCallDictionary.h"

#include <gtest/gtest.h>

#include "explorer/DuplicateParameterError.h"

namespace {

using TestCall::ParameterRows;
using TestCall::SubmitKind;

struct DictCase {
    const char* name;
    SubmitKind kind;
    ParameterRows rows;
    ParameterRows entries;
};

// Reads the dictionary back by index, so a comparison covers the order as well as names and
// values.
ParameterRows entriesOf(const ParamDict& dict) {
    ParameterRows entries;
    for (qsizetype i = 0; i < dict.count(); ++i) entries.append({dict.key(i), dict.item(i)});
    return entries;
}

// In a multipart call the value of the row named exactly "pic" gets the prefix "pic|unkonw|", so
// "a" becomes "pic|unkonw|a". The prefix is added even to an empty value. "Pic" is an ordinary
// text row, and Get and Post leave "pic" alone.
TEST(TestCallDictionary, RowsInOrderWithThePictureRuleForMultipart) {
    const DictCase cases[] = {
        {"get", SubmitKind::Get, {{"count", "5"}, {"q", "a b"}}, {{"count", "5"}, {"q", "a b"}}},
        {"post keeps pic", SubmitKind::Post, {{"pic", "/tmp/x.jpg"}}, {{"pic", "/tmp/x.jpg"}}},
        {"get keeps pic", SubmitKind::Get, {{"pic", "/tmp/x.jpg"}}, {{"pic", "/tmp/x.jpg"}}},
        {"postmul status then pic",
         SubmitKind::PostMultipart,
         {{"status", QStringLiteral("你好")}, {"pic", "/tmp/x.jpg"}},
         {{"status", QStringLiteral("你好")}, {"pic", "pic|unkonw|/tmp/x.jpg"}}},
        {"postmul pic first",
         SubmitKind::PostMultipart,
         {{"pic", "a"}, {"status", "b"}},
         {{"pic", "pic|unkonw|a"}, {"status", "b"}}},
        {"postmul Pic is text",
         SubmitKind::PostMultipart,
         {{"Pic", "/tmp/x.jpg"}},
         {{"Pic", "/tmp/x.jpg"}}},
        {"postmul pic and Pic differ",
         SubmitKind::PostMultipart,
         {{"pic", "1"}, {"Pic", "2"}},
         {{"pic", "pic|unkonw|1"}, {"Pic", "2"}}},
        {"postmul empty pic", SubmitKind::PostMultipart, {{"pic", ""}}, {{"pic", "pic|unkonw|"}}},
        {"empty name row", SubmitKind::Get, {{"", "v"}}, {{"", "v"}}},
        {"values as typed",
         SubmitKind::Post,
         {{"status", "a&b=c %41 "}},
         {{"status", "a&b=c %41 "}}},
        {"no rows", SubmitKind::Post, {}, {}},
    };
    for (const DictCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entriesOf(TestCall::buildDictionary(c.kind, c.rows)), c.entries);
    }
}

// Names are compared as written, so two empty names clash, whereas "pic" and "Pic" may stand
// together as shown above.
TEST(TestCallDictionary, DuplicateNameThrowsNamingIt) {
    const std::pair<ParameterRows, QString> cases[] = {
        {{{"a", "1"}, {"b", "2"}, {"a", "3"}}, "a"},
        {{{"", "1"}, {"", "2"}}, ""},
        {{{"pic", "x"}, {"pic", "y"}}, "pic"},
    };
    // The check must not depend on the kind, nor on the rewriting of the picture row.
    for (SubmitKind kind : {SubmitKind::Get, SubmitKind::Post, SubmitKind::PostMultipart}) {
        for (const auto& [rows, name] : cases) {
            SCOPED_TRACE(name.toStdString());
            try {
                TestCall::buildDictionary(kind, rows);
                ADD_FAILURE() << "duplicate accepted";
            } catch (const DuplicateParameterError& e) {
                EXPECT_EQ(e.name(), name);
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("参数名重复：")));
                // Any text ends with an empty string, so for an empty name this check would prove
                // nothing.
                if (!name.isEmpty()) {
                    EXPECT_TRUE(e.message().endsWith(name)) << e.what();
                }
            }
        }
    }
}

}  // namespace
