/*
 * Checks the regular-expression helpers that cut values out of addresses and pages. RegexExtract
 * takes the groups named in an index list, strips whitespace as the flags say, joins values of one
 * match with "$$" and matches with "|", and reports a bad pattern, index or flag list as a
 * PatternError. The first tests pin these rules with small texts; the last ones apply them to the
 * login code and the documentation table, up to very large pages.
 */
#include "text/PatternFunctions.h"

#include <gtest/gtest.h>

#include "tests/support/DocPage.h"

using Module_func::PatternError;
using Module_func::RegexExtract;
using Module_func::RegexReplace;
using Module_func::StripFlags;

namespace {

// The question mark is part of the pattern, so code must be the first parameter of the query. The
// repeat takes 1 to 100 characters.
const QString kCodePattern = QStringLiteral("\\?code\\=([a-z_0-9_A-Z]{1,100})");
// The dot does not match a line feed, hence the (.|\n) alternative. The lazy repeat ends at the
// first closing tag, and group 0 includes that tag.
const QString kTablePattern = QStringLiteral("请求参数</span></h2>(((.|\\n)*?)</table>)");

std::string show(const QString& s) { return s.toStdString(); }

// The index list counts capturing groups from 0, so "0" is the first parenthesis and not the whole
// match. The flags take one Boolean for all values or a text such as "true|false".
struct ExtractCase {
    const char* name;
    QString text;
    QString pattern;
    QString indexList;
    StripFlags flags;
    bool global;
    QString expected;
};

}  // namespace

TEST(RegexExtract, BuildsTheResultByTheJoinRules) {
    // A separator is written once there is text before it. Leading empty values therefore vanish
    // ("" then "b" gives "b"), while later ones leave their mark ("a" then "" gives "a$$"). The
    // same holds for "|" between matches. A group that took no part counts as an empty value. With
    // an empty pattern the result is empty before the index list is read, so even the index "x"
    // raises no error there.
    const ExtractCase cases[] = {
        {"empty pattern", "abc", "", "0", false, true, ""},
        {"empty pattern, bad index unread", "abc", "", "x", false, true, ""},
        {"no match", "abc", "(x)", "0", false, true, ""},
        {"first match only", "a1 a2 a3", "a(\\d)", "0", false, false, "1"},
        {"every match", "a1 a2 a3", "a(\\d)", "0", false, true, "1|2|3"},
        {"empty index list", "a1 a2", "a(\\d)", "", false, true, ""},
        {"groups of two matches", "k1=v1;k2=v2", "(\\w+)=(\\w+)", "0|1", false, true,
         "k1$$v1|k2$$v2"},
        {"index order is kept", "k1=v1", "(\\w+)=(\\w+)", "1|0|1", false, true, "v1$$k1$$v1"},
        {"nested groups by opening parenthesis", "abc", "((a)(b))c", "0|1|2", false, false,
         "ab$$a$$b"},
        {"empty then b", "b", "(x?)(b)", "0|1", false, false, "b"},
        {"a then empty", "a", "(a)(x?)", "0|1", false, false, "a$$"},
        {"match texts empty then x", ";x;", "(x?);", "0", false, true, "x"},
        {"match texts x then empty", "x;;", "(x?);", "0", false, true, "x|"},
        {"middle empty value", "a-c", "(a)-(x?)(c)", "0|1|2", false, false, "a$$$$c"},
        {"group that took no part", "b", "(a)|(b)", "0|1", false, false, "b"},
        {"group that took no part, after", "a", "(a)|(b)", "0|1", false, false, "a$$"},
        {"case-insensitive", "Hello WORLD", "(world)", "0", false, false, "WORLD"},
        {"Chinese matches itself", "参数：值", "参数：(.)", "0", false, false, "值"},
        {"dot matches CR", "a\rb", "(a.b)", "0", false, false, "a\rb"},
        {"dot does not match LF", "a\nb", "(a.b)", "0", false, false, ""},
        {"\\n matches LF", "a\nb", "(a\\nb)", "0", false, false, "a\nb"},
        {"no multi-line mode", "x\nab", "(^a)", "0", false, false, ""},
        {"greedy bounded repeat", "aaaa", "(a{1,3})", "0", false, true, "aaa|a"},
        {"lazy repeat", "<b>1</b><b>2</b>", "<b>(.*?)</b>", "0", false, true, "1|2"},
        {"escaped punctuation", "x?y=z", "(\\?y\\=)", "0", false, false, "?y="},
        {"index entries with spaces", "k=v", "(\\w)=(\\w)", " 1 | 0", false, false, "v$$k"},
    };
    for (const ExtractCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RegexExtract(c.text, c.pattern, c.indexList, c.flags, c.global), c.expected);
    }
}

TEST(RegexExtract, EmptyMatchesEndTheLoop) {
    // The pattern matches emptily at each of the four positions, and four empty values join to
    // nothing.
    EXPECT_EQ(RegexExtract("aaa", "(x*)", "0", false, true), "");
    // The matches are "a", an empty one before "b" and an empty one at the end, hence two bars.
    // The search has to step forward after an empty match or it would stay at the same place.
    EXPECT_EQ(RegexExtract("ab", "(a?)", "0", false, true), "a||");
    // A surrogate pair is stepped over whole.
    EXPECT_EQ(RegexReplace(QStringLiteral("😀😀"), "x?", "-"), QStringLiteral("-😀-😀-"));
    // Unlike RegexExtract, replacement treats an empty pattern as one that matches at each
    // position, the end included.
    EXPECT_EQ(RegexReplace("ab", "", "-"), "-a-b-");
}

TEST(RegexExtract, StripFlags) {
    const QString spaced = QStringLiteral("<v>a b\tc\r\nd\ne\f\vf</v>");
    const QString valuePattern = QStringLiteral("<v>((.|\\n)*?)</v>");
    const QString pairs = QStringLiteral("<a b|c d><e\tf|g h>");
    // Group 0 is the text before the bar and group 1 the text after it, both with whitespace
    // inside so that stripping shows.
    const QString pairPattern = QStringLiteral("<([^|>]*)\\|([^>]*)>");
    // A flag belongs to a position in the index list, not to a group number: for the index list
    // "1" the flags "true|false|true" use the first one, so "c d" becomes "cd". A single flag,
    // Boolean or text, covers all values. Letter case does not matter, and 1 and 0 work as true
    // and false. The no-break space and the wide space are not whitespace to \s and stay.
    const ExtractCase cases[] = {
        {"true strips every whitespace", spaced, valuePattern, "0", true, true, "abcdef"},
        {"false leaves the value", spaced, valuePattern, "0", false, true, "a b\tc\r\nd\ne\f\vf"},
        {"other spaces are not \\s", QStringLiteral("<v>a\u00A0b\u3000c</v>"), valuePattern, "0",
         true, true, QStringLiteral("a\u00A0b\u3000c")},
        {"list true|false", pairs, pairPattern, "0|1", "true|false", true, "ab$$c d|ef$$g h"},
        {"list False|TRUE", pairs, pairPattern, "0|1", "False|TRUE", true, "a b$$cd|e\tf$$gh"},
        {"list 1|0", pairs, pairPattern, "0|1", "1|0", true, "ab$$c d|ef$$g h"},
        {"longer list than indexes", pairs, pairPattern, "1", "true|false|true", true, "cd|gh"},
        {"one text flag for all", pairs, pairPattern, "0|1", "True", true, "ab$$cd|ef$$gh"},
        {"one text flag false", pairs, pairPattern, "0|1", "false", true, "a b$$c d|e\tf$$g h"},
        {"Boolean true for all", pairs, pairPattern, "0|1", true, false, "ab$$cd"},
    };
    for (const ExtractCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RegexExtract(c.text, c.pattern, c.indexList, c.flags, c.global), c.expected);
    }
}

TEST(RegexExtract, EngineFailuresAreErrorsNotEmptyResults) {
    struct Case {
        const char* name;
        QString text;
        QString pattern;
        QString indexList;
        StripFlags flags;
    };
    // Indexes are checked even if the pattern matches nothing, so a wrong list shows up on any
    // text. A flag list of two or more entries must be at least as long as the index list: four
    // indexes with three flags is an error.
    const Case cases[] = {
        {"unbalanced parenthesis", "abc", "(a", "0", false},
        {"stray closing parenthesis", "abc", "a)", "0", false},
        {"bad repeat", "abc", "*a", "0", false},
        {"index not a number", "abc", "(a)", "x", false},
        {"empty index entry", "abc", "(a)", "0|", false},
        {"negative index", "abc", "(a)", "-1", false},
        {"index past the last group", "abc", "(a)", "1", false},
        {"no groups at all", "abc", "a", "0", false},
        {"bad index, nothing matches", "zzz", "(a)", "3", false},
        {"flag list runs out", "ab", "(a)(b)", "0|1|1|0", "true|false|true"},
        {"flag list shorter than indexes", "abc", "(a)(b)(c)", "0|1|2", "true|false"},
        // Exponential backtracking stops at the match limit: an error, not "no match".
        {"match limit", QString(40, u'a') + "cb", "((a+)+)b", "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            RegexExtract(c.text, c.pattern, c.indexList, c.flags, true);
            // Reached when nothing was thrown. ADD_FAILURE lets the remaining cases run, and an
            // exception of another type is not caught here and fails the test.
            ADD_FAILURE() << "no PatternError";
        } catch (const PatternError& e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
    EXPECT_THROW(RegexReplace("abc", "(", ""), PatternError);
}

TEST(RegexExtract, FlagListCountIsCheckedOnlyForListsOfTwoOrMore) {
    // Two flags for two indexes are enough; the third index below has no flag. A single flag would
    // have served all three.
    EXPECT_EQ(RegexExtract("ab", "(a)(b)", "0|1", "true|false", false), "a$$b");
    EXPECT_THROW(RegexExtract("ab", "(a)(b)", "0|1|0", "true|false", false), PatternError);
}

TEST(RegexExtract, LoneSurrogatesInTheTextDoNotStopMatching) {
    // The high surrogate is followed by a blank and the low one ends the text, so neither has a
    // partner and the text is not well-formed UTF-16.
    const QString text = QString(QChar(0xD83D)) + QStringLiteral(" abc ") + QChar(0xDE00);
    EXPECT_EQ(RegexExtract(text, "(abc)", "0", false, true), "abc");
    EXPECT_EQ(RegexExtract(text, "(.)abc", "0", false, true), " ");
    // The text around the matches comes back untouched.
    EXPECT_EQ(RegexReplace(text, "\\s", ""), QString(QChar(0xD83D)) + "abc" + QChar(0xDE00));
}

TEST(RegexReplace, ReplacesEveryMatch) {
    struct Case {
        const char* name;
        QString text;
        QString pattern;
        QString replacement;
        QString expected;
    };
    // In the replacement "$&" is the whole match, "$$" a dollar sign and "$1" the first group, so
    // groups count from 1 here but from 0 in an index list. With one group "$10" is read as "$1"
    // followed by "0", while "$2" names no group and is copied as it stands.
    const Case cases[] = {
        {"every whitespace", "a b\tc\nd\re\ff\vg", "\\s", "", "abcdefg"},
        {"wide spaces are kept", QStringLiteral("a\u00A0b\u3000c"), "\\s", "",
         QStringLiteral("a\u00A0b\u3000c")},
        {"case-insensitive", "aAbA", "a", "x", "xxbx"},
        {"no match", "abc", "x", "y", "abc"},
        {"groups", "k=v;a=b", "(\\w)=(\\w)", "$2=$1", "v=k;b=a"},
        {"whole match and dollar", "ab", "b", "[$&$$]", "a[b$]"},
        {"unknown group stays literal", "ab", "(b)", "$2$x$", "a$2$x$"},
        {"two-digit group falls back to one", "ab", "(b)", "$10", "ab0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RegexReplace(c.text, c.pattern, c.replacement), c.expected);
    }
}

TEST(CodeCapture, TakesTheCodeAfterTheQuestionMark) {
    struct Case {
        QString address;
        QString code;
    };
    // 120 allowed characters against a limit of 100: the result is the 60 a's and the first 40
    // B's.
    const QString longCode = QString(60, u'a') + QString(60, u'B');
    // The capture ends at the first character outside the set, such as "&", "#" or "?". A code
    // behind "&" is not found, and an empty one does not match because the repeat needs at least
    // one character. The search covers the first match alone, so "first" wins over "second".
    const Case cases[] = {
        {"http://127.0.0.1:8460/callback?code=ab_12&state=x", "ab_12"},
        {"http://127.0.0.1:8460/callback?CODE=XY", "XY"},
        {"http://127.0.0.1:8460/callback?state=1&code=ab", ""},
        {"http://127.0.0.1:8460/callback?code=abc#top", "abc"},
        {"http://127.0.0.1:8460/callback?code=&state=1", ""},
        {"http://127.0.0.1:8460/callback?code=" + longCode, longCode.left(100)},
        {"http://127.0.0.1:8460/callback?code=first?code=second", "first"},
        {"about:blank", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.address));
        EXPECT_EQ(RegexExtract(c.address, kCodePattern, "0", false, false), c.code);
    }
}

TEST(DocumentationTable, CutsOutTheFirstTableAfterTheHeading) {
    // It starts with the line break after the heading and ends with the closing tag, exactly what
    // group 0 should return. The CR is matched by the dot and the LF by the \n alternative.
    const QString crlfTable = QStringLiteral(
        "\r\n<table>\r\n<tr>\r\n<td>status</td>\r\n<td>必选</td>\r\n</tr>\r\n<tr><td>pic</td></"
        "tr>\r\n"
        "</table>");
    struct Case {
        const char* name;
        QString page;
        QString table;
    };
    // A table before the heading is skipped because the pattern starts at the heading text, and
    // the lazy repeat leaves out a second table. Matching ignores case, but the captured text
    // keeps its own capitals. Without a heading or a closing tag the result is empty and no error
    // is raised.
    const Case cases[] = {
        {"CRLF lines", "<h2><span>请求参数</span></h2>" + crlfTable + "\r\n<p>后文</p>", crlfTable},
        {"table before the heading is skipped",
         "<table>目录</table><h2><span>请求参数</span></h2>" + crlfTable, crlfTable},
        {"two tables after the heading",
         "<span>请求参数</span></h2>" + crlfTable + "\r\n<table><tr><td>返回</td></tr></table>",
         crlfTable},
        {"capitals in the closing tags", "<H2><SPAN>请求参数</SPAN></H2>\n<TABLE>x</TABLE>",
         "\n<TABLE>x</TABLE>"},
        {"no heading", "<h2><span>返回结果</span></h2>" + crlfTable, ""},
        {"heading without a table end", "<span>请求参数</span></h2><table><tr>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString table = RegexExtract(c.page, kTablePattern, "0", false, false);
        EXPECT_EQ(table, c.table);
        // Cases that expect no table have no closing tag to look for.
        if (!c.table.isEmpty()) {
            EXPECT_TRUE(table.endsWith(QStringLiteral("</table>"), Qt::CaseInsensitive));
        }
    }
}

TEST(DocumentationTable, PagesOfGrowingSize) {
    // Past the JIT's default stack (about a thousand characters) and on.
    for (qsizetype tableChars : {qsizetype(500), qsizetype(5'000), qsizetype(200'000)}) {
        SCOPED_TRACE(tableChars);
        // The page is asked to be four times as large as its table, so the search also has to get
        // through text that is not part of the match.
        const DocPage::Page page = DocPage::make(tableChars * 4, tableChars);
        const QString table = RegexExtract(page.html, kTablePattern, "0", false, false);
        // Comparing the sizes first gives a short message with two numbers when the capture stops
        // early.
        EXPECT_EQ(table.size(), page.table.size());
        // Comparing inside EXPECT_TRUE keeps a failure from printing both texts, which run to
        // 200000 characters.
        EXPECT_TRUE(table == page.table);
    }
}

TEST(DocumentationTable, TwentyMegabytePageWithAFiveMegabyteTable) {
    const DocPage::Page page = DocPage::make(20'000'000, 5'000'000);
    // Makes sure the generated table really is about five million characters, give or take 200 for
    // its rows; with a small table the checks below would prove little.
    ASSERT_GE(page.table.size(), 5'000'000 - 200);
    // The group repeats once per character of the table, about five million times, and must end in
    // a match rather than a PatternError from an engine limit.
    const QString table = RegexExtract(page.html, kTablePattern, "0", false, false);
    EXPECT_EQ(table.size(), page.table.size());
    EXPECT_TRUE(table == page.table);
    EXPECT_TRUE(table.endsWith(QStringLiteral("</table>")));
}
