#include "explorer/DocumentationCutout.h"

#include <gtest/gtest.h>

namespace {

const QString kHead = QStringLiteral("<html><body><h2><span>请求参数</span></h2>");

struct CutCase {
    const char* name;
    QString page;
    QString table;
};

TEST(DocumentationCutout, CutsTheFirstTableAfterTheHeading) {
    const QString crlfTable = QStringLiteral(
        "\r\n<table>\r\n<tr><td>status</td><td>必选</td></tr>\r\n<tr><td>pic</td></tr>\r\n</"
        "table>");
    const CutCase cases[] = {
        {"CRLF table", kHead + crlfTable + "\r\n<p>after</p></body></html>", crlfTable},
        {"two tables", kHead + "<table><tr><td>1</td></tr></table><h2>x</h2><table>2</table>",
         "<table><tr><td>1</td></tr></table>"},
        {"capitals", QStringLiteral("<H2><SPAN>请求参数</SPAN></H2><TABLE>x</TABLE>"),
         "<TABLE>x</TABLE>"},
        {"table before the heading ignored", "<table>0</table>" + kHead + "<table>1</table>",
         "<table>1</table>"},
        {"no heading", "<html><table>x</table></html>", ""},
        {"heading without a table", kHead + "<p>none</p>", ""},
        {"heading not directly followed by the tags",
         QStringLiteral("请求参数</span> </h2><table>x</table>"), ""},
        {"empty page", "", ""},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DocumentationCutout::extractTable(c.page), c.table);
        EXPECT_EQ(DocumentationCutout::viewHtml(c.page),
                  QStringLiteral("<style>td,p{font-size:12px;}</style>") + c.table);
    }
}

TEST(DocumentationCutout, LongTableComesWhole) {
    // Far beyond the span where a backtracking matcher with a small stack gives up.
    QString rows;
    for (int i = 0; i < 20000; ++i)
        rows += QStringLiteral("<tr><td>参数%1</td><td>说明</td></tr>\r\n").arg(i);
    const QString table = "\r\n<table>\r\n" + rows + "</table>";
    const QString html = DocumentationCutout::viewHtml(kHead + table + "<table>2</table>");
    EXPECT_EQ(html.size(), DocumentationCutout::StylePrefix.size() + table.size());
    EXPECT_TRUE(html.endsWith(QStringLiteral("参数19999</td><td>说明</td></tr>\r\n</table>")));
}

TEST(DocumentationCutout, PatternAsPublished) {
    EXPECT_EQ(DocumentationCutout::TablePattern.size(), 36);
    EXPECT_EQ(DocumentationCutout::TablePattern.toString(),
              QStringLiteral("请求参数</span></h2>(((.|") + QLatin1Char('\\') +
                  QStringLiteral("n)*?)</table>)"));
}

}  // namespace
