#include <gtest/gtest.h>

#include "text/PatternFunctions.h"
#include "text/PatternRewrite.h"

using Module_func::RegexExtract;
using Module_func::rewriteAnyCharRuns;

TEST(PatternRewrite, RewritesOnlyLiveRuns) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"a(.|\\n)*?b", "a(?:[\\s\\S]*?([\\s\\S]))??b"},
        {"a(.|\\n)*b", "a(?:[\\s\\S]*([\\s\\S]))?b"},
        {"a(.|\\n)*+b", "a(.|\\n)*+b"},                       // possessive kept
        {"a\\(.|\\n)*?b", "a\\(.|\\n)*?b"},                   // escaped parenthesis
        {"[(.|\\n)*?]", "[(.|\\n)*?]"},                       // inside a class
        {"[]](.|\\n)*?", "[]](?:[\\s\\S]*?([\\s\\S]))??"},    // "]" first in a class
        {"\\Q(.|\\n)*?\\E", "\\Q(.|\\n)*?\\E"},               // quoted
        {"(.|\\n)*\\E?b", "(?:[\\s\\S]*?([\\s\\S]))??\\Eb"},  // a lone "\\E" is nothing
        {"(.|\\n)*\\E\\E+b", "(.|\\n)*\\E\\E+b"},
        {"(\\c(.|\\n)*", "(\\c(.|\\n)*"},                        // "\\c(" is one escape
        {"([[:alpha:](.|\\n)*(:])", "([[:alpha:](.|\\n)*(:])"},  // a POSIX class inside a class
        {"no run here", "no run here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(rewriteAnyCharRuns(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
}

// The rewritten form must give what the written form means: compare with the
// same pattern spelled with a class, which is not rewritten.
TEST(PatternRewrite, SameGroupsAsTheWrittenForm) {
    const char* texts[] = {"xy", "x1y", "x\r\ny", "xa\nby x中文y", "xxyy", "no match", "x\n"};
    const char* forms[][2] = {
        {"x(.|\\n)*?y", "x([\\s\\S])*?y"},
        {"x(.|\\n)*y", "x([\\s\\S])*y"},
        {"x(.|\\n)*\\E?y", "x([\\s\\S])*?y"},  // lazy past a lone "\\E"
        {"(x)((.|\\n)*?)(y)", "(x)(([\\s\\S])*?)(y)"},
    };
    for (const auto& form : forms) {
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(form[0]) + " on " + text);
            for (bool global : {false, true}) {
                const QString t = QString::fromUtf8(text);
                const QString indexes = QString::fromUtf8(form[0]).startsWith(u'(')
                                            ? QStringLiteral("0|1|2|3")
                                            : QStringLiteral("0");
                EXPECT_EQ(RegexExtract(t, QString::fromUtf8(form[0]), indexes, false, global),
                          RegexExtract(t, QString::fromUtf8(form[1]), indexes, false, global));
            }
        }
    }
}
