/*
 * Checks the two steps between the rows a user types and the parts of a request: buildDictionary()
 * turns rows into a ParamDict, and multipartParts() turns that dictionary into form parts. The
 * tests are tables of rows with the result expected for each, and entriesOf() converts a
 * dictionary back into rows so the two compare directly. A repeated name must end the first step
 * with DuplicateParameterError, whatever the kind of submit.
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

// Reading by index keeps the dictionary's own order, so a reordered entry fails the comparison as
// surely as a changed value.
ParameterRows entriesOf(const ParamDict& dict) {
    ParameterRows entries;
    for (qsizetype i = 0; i < dict.count(); ++i) entries.append({dict.key(i), dict.item(i)});
    return entries;
}

TEST(TestCallDictionary, RowsInOrderAsTyped) {
    // The kind makes no difference to the result: a "pic" row stays a plain name and path even for
    // PostMultipart, because the choice between file and text falls later, in multipartParts(). An
    // empty name is accepted as long as it occurs once.
    const DictCase cases[] = {
        {"get", SubmitKind::Get, {{"count", "5"}, {"q", "a b"}}, {{"count", "5"}, {"q", "a b"}}},
        {"post keeps pic", SubmitKind::Post, {{"pic", "/tmp/x.jpg"}}, {{"pic", "/tmp/x.jpg"}}},
        {"get keeps pic", SubmitKind::Get, {{"pic", "/tmp/x.jpg"}}, {{"pic", "/tmp/x.jpg"}}},
        {"postmul status then pic",
         SubmitKind::PostMultipart,
         {{"status", QStringLiteral("你好")}, {"pic", "/tmp/x.jpg"}},
         {{"status", QStringLiteral("你好")}, {"pic", "/tmp/x.jpg"}}},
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

// Only the row named exactly "pic" reads a file; every other value is a text, whatever it holds.
TEST(TestCallDictionary, MultipartPartsTextButForPic) {
    using Kind = FormPart::Kind;
    struct Case {
        const char* name;
        ParameterRows rows;
        FormParts parts;
    };
    // Each expected part lists kind, name, value and content type, the last being empty for texts.
    // Bars never split a value, so "/tmp/a|b.jpg" stays one path, and an empty "pic" still yields
    // a file part.
    const Case cases[] = {
        {"status then pic",
         {{"status", QStringLiteral("你好")}, {"pic", "/tmp/x.jpg"}},
         {{Kind::Text, "status", QStringLiteral("你好"), ""},
          {Kind::File, "pic", "/tmp/x.jpg", "image/unknow"}}},
        {"spec-like values stay texts",
         {{"a", "x|y|z"}, {"b", "a|b"}, {"c", "file|txt|/etc/hostname"}, {"d", "txt|raw|"}},
         {{Kind::Text, "a", "x|y|z", ""},
          {Kind::Text, "b", "a|b", ""},
          {Kind::Text, "c", "file|txt|/etc/hostname", ""},
          {Kind::Text, "d", "txt|raw|", ""}}},
        {"Pic is a text", {{"Pic", "/tmp/x.jpg"}}, {{Kind::Text, "Pic", "/tmp/x.jpg", ""}}},
        {"pic path with a bar",
         {{"pic", "/tmp/a|b.jpg"}},
         {{Kind::File, "pic", "/tmp/a|b.jpg", "image/unknow"}}},
        {"empty pic", {{"pic", ""}}, {{Kind::File, "pic", "", "image/unknow"}}},
        {"no rows", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FormParts parts =
            TestCall::multipartParts(TestCall::buildDictionary(SubmitKind::PostMultipart, c.rows));
        // A failure here prints neither list, so the trace above is what identifies the case.
        EXPECT_TRUE(parts == c.parts);
    }
}

TEST(TestCallDictionary, DuplicateNameThrowsNamingIt) {
    // The repeat need not be adjacent, as a, b, a shows, and two empty names count as duplicates
    // too.
    const std::pair<ParameterRows, QString> cases[] = {
        {{{"a", "1"}, {"b", "2"}, {"a", "3"}}, "a"},
        {{{"", "1"}, {"", "2"}}, ""},
        {{{"pic", "x"}, {"pic", "y"}}, "pic"},
    };
    for (SubmitKind kind : {SubmitKind::Get, SubmitKind::Post, SubmitKind::PostMultipart}) {
        for (const auto& [rows, name] : cases) {
            SCOPED_TRACE(name.toStdString());
            try {
                TestCall::buildDictionary(kind, rows);
                ADD_FAILURE() << "duplicate accepted";
            } catch (const DuplicateParameterError& e) {
                EXPECT_EQ(e.name(), name);
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("参数名重复：")));
                // Every string ends with the empty string, so for an empty name the check would
                // prove nothing.
                if (!name.isEmpty()) {
                    EXPECT_TRUE(e.message().endsWith(name)) << e.what();
                }
            }
        }
    }
}

}  // namespace
