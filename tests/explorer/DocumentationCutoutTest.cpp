#include "explorer/DocumentationCutout.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <random>

#include "text/PatternFunctions.h"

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
        const QString page = c.page;
        EXPECT_EQ(DocumentationCutout::viewHtml(page),
                  QStringLiteral("<style>td,p{font-size:12px;}</style>") + c.table);
        EXPECT_EQ(page, c.page);  // cut in place only in a page of its own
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

// The answer the published pattern gives, by the general matcher.
QString publishedAnswer(const QString& page) {
    return Module_func::RegexExtract(page, DocumentationCutout::TablePattern.toString(),
                                     QStringLiteral("0"), false, false);
}

TEST(DocumentationCutout, SameAnswerAsThePublishedPatternOnMixedPages) {
    // Pieces that make or almost make the two markers, in every letter case the
    // matcher folds (long s folds to s), line ends and characters of two code units.
    const QString pieces[] = {
        QStringLiteral("请求参数</span></h2>"), QStringLiteral("请求参数</SPAN></H2>"),
        QStringLiteral("请求参数</ſpan></h2>"), QStringLiteral("请求参数</span>"),
        QStringLiteral("请求参数"), QStringLiteral("</table>"), QStringLiteral("</TaBlE>"),
        QStringLiteral("</tabl"), QStringLiteral("e>"), QStringLiteral("<table>"),
        QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("x"),
        QStringLiteral("参"), QString(QChar(0xD800)), QStringLiteral("\U0001F600"),
        // Letters that fold to, or look like, letters of the markers.
        QStringLiteral("请求参数</ſPAN></H2>"), QStringLiteral("</TABLE>"),
        QStringLiteral("请求参数</Span></ｈ2>"), QStringLiteral("</ｔable>"),
        QStringLiteral("</tab\u212Ae>"), QStringLiteral("</t\u00C5ble>"),
        QStringLiteral("</tab\u0131e>"), QStringLiteral("请求参数</\u0455pan></h2>")};
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> pick(0, int(std::size(pieces)) - 1);
    std::uniform_int_distribution<int> length(0, 24);
    int matched = 0;
    for (int round = 0; round < 6000; ++round) {
        QString page;
        for (int n = length(random); n > 0; --n) page += pieces[pick(random)];
        const QString want = publishedAnswer(page);
        ASSERT_EQ(DocumentationCutout::extractTable(page), want) << page.toStdString();
        // Cut in place out of a page of its own, whatever room lies before the table.
        QString own(page.constData(), page.size());
        ASSERT_EQ(DocumentationCutout::viewHtml(std::move(own)),
                  DocumentationCutout::StylePrefix.toString() + want)
            << page.toStdString();
        matched += want.isEmpty() ? 0 : 1;
    }
    EXPECT_GT(matched, 600);  // the mix makes both outcomes common
}

TEST(DocumentationCutout, ManyHeadingsWithoutATableEndCostTheirLengthOnce) {
    // 10,000 headings and no "</table>" in 1.1 MB took the published pattern
    // about 20 s; four times the page, forty times the headings.
    const QString heading = QStringLiteral("<h2><span>请求参数</span></h2>");
    const QString section =
        heading + QStringLiteral("<p>") + QString(80, QLatin1Char('x')) + QStringLiteral("</p>\n");
    const QString page = section.repeated(40000);
    ASSERT_GT(page.size(), 4'000'000);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(DocumentationCutout::extractTable(page), QString());
    // With one "</table>" at the very end, the first heading's table runs to it.
    const QString ended = page + QStringLiteral("</table>");
    const QString table = DocumentationCutout::extractTable(ended);
    EXPECT_EQ(table, ended.mid(ended.indexOf(QStringLiteral("</h2>")) + 5));
    EXPECT_LT(timer.elapsed(), 30'000) << "did not hang";  // the old way: hours
}

TEST(DocumentationCutout, PatternAsPublished) {
    EXPECT_EQ(DocumentationCutout::TablePattern.size(), 36);
    EXPECT_EQ(DocumentationCutout::TablePattern.toString(),
              QStringLiteral("请求参数</span></h2>(((.|") + QLatin1Char('\\') +
                  QStringLiteral("n)*?)</table>)"));
}

}  // namespace
