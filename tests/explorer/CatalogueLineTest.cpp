/*
 * Checks how CatalogueLine takes one line of the API list apart at "|" and joins its documentation
 * path to the site root. The fields after the name come back exactly as written, with no trimming
 * and no change of letter case. A line with too few fields, or with a path that would alter the
 * host or port of the address, raises a CatalogueError that quotes the line.
 */
#include "explorer/CatalogueLine.h"

#include <gtest/gtest.h>

#include "explorer/CatalogueError.h"

namespace {

// Ends in a port without a slash. The documentation path is appended directly, so it has to start
// with "/" or be empty.
const QString kRoot = QStringLiteral("http://127.0.0.1:8460");

struct LineCase {
    QString line;
    QString path, param, method, docUrl;
};

// Counting starts at 0 with the name, which is not compared here; fields from index 5 on are
// ignored. "||||" holds five empty fields and is therefore accepted, with the bare root as its
// address.
TEST(CatalogueLine, TakesFieldsOneToFour) {
    const LineCase cases[] = {
        {QStringLiteral("发布一条状态|t/add|status|post|/wiki/t/add"), "t/add", "status", "post",
         kRoot + "/wiki/t/add"},
        {"six|p|a=&b|postmul|/d|ignored", "p", "a=&b", "postmul", kRoot + "/d"},
        {"seven|p|a|get|/d|x|y", "p", "a", "get", kRoot + "/d"},
        {"caps|p||GET|/d", "p", "", "GET", kRoot + "/d"},
        {"||||", "", "", "", kRoot},
        {" n | p | a = & b | Post |/d ", " p ", " a = & b ", " Post ", kRoot + "/d "},
        {"n|p|a|get|//other:81/x@y", "p", "a", "get", kRoot + "//other:81/x@y"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const CatalogueLine parsed = CatalogueLine::parse(c.line, kRoot);
        EXPECT_EQ(parsed.path, c.path);
        EXPECT_EQ(parsed.param, c.param);
        EXPECT_EQ(parsed.method, c.method);
        EXPECT_EQ(parsed.docUrl, c.docUrl);
    }
}

// Four fields are one too few, and an empty line counts as a single field.
TEST(CatalogueLine, FewerThanFiveFieldsThrowsNamingTheLine) {
    const QString lines[] = {"name|path|params|get", "", "just a name", "a|b|c", "%1|%2|x"};
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        try {
            CatalogueLine::parse(line, kRoot);
            ADD_FAILURE() << "accepted";
        } catch (const CatalogueError& e) {
            EXPECT_TRUE(
                e.message().startsWith(QStringLiteral("API接口列表中的这一行少于五个字段：")));
            // The line must be quoted literally: "%1|%2|x" would come out changed if its markers
            // were filled as part of the message.
            EXPECT_TRUE(e.message().endsWith(QStringLiteral("：") + line)) << e.what();
        }
    }
}

// Field 4 is a path on the documentation site: whatever would put another host,
// port or user part into the address is refused, naming the site and the line.
TEST(CatalogueLine, DocumentationAddressStaysOnTheSite) {
    const QString lines[] = {
        "n|p|a|get|@evil.example:8460/wiki/t/add",  // user part: the host becomes evil.example
        "n|p|a|get|.evil.example/wiki",             // a longer host name
        "n|p|a|get|:9999/wiki",                     // another port
        "n|p|a|get|d",                              // glued to the port
        "n|p|a|get| /d",                            // a space before the path
        "n|p|a|get|\\@evil.example/",               // a backslash some parsers read as "/"
        "n|p|a|get|?page=1",
        "n|p|a|get|#top",
    };
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        try {
            CatalogueLine::parse(line, kRoot);
            ADD_FAILURE() << "accepted";
        } catch (const CatalogueError& e) {
            EXPECT_TRUE(e.message().contains(kRoot)) << e.what();
            EXPECT_TRUE(e.message().endsWith(QStringLiteral("：") + line)) << e.what();
        }
    }
}

// Case folding belongs to submitKindOf; the caption shows the catalogue's own spelling.
TEST(CatalogueLine, FrameCaptionKeepsTheMethodAsWritten) {
    EXPECT_EQ(CatalogueLine::frameCaption("GET"), QStringLiteral("提交方式:GET"));
    EXPECT_EQ(CatalogueLine::frameCaption("postmul"), QStringLiteral("提交方式:postmul"));
    EXPECT_EQ(CatalogueLine::frameCaption(""), QStringLiteral("提交方式:"));
}

}  // namespace
