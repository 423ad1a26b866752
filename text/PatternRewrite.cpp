#include "text/PatternRewrite.h"

namespace Module_func {

namespace {

const QString kRun = QStringLiteral("(.|\\n)*");
const QString kLazy = QStringLiteral("(?:[\\s\\S]*?([\\s\\S]))??");
// On a run "abc" the star ends up with "ab" and the group with "c".
const QString kGreedy = QStringLiteral("(?:[\\s\\S]*([\\s\\S]))?");

// Index just past the class that opens at `open` ("[" ... "]").
qsizetype skipClass(const QString& p, qsizetype open) {
    qsizetype i = open + 1;
    if (i < p.size() && p[i] == u'^') ++i;
    if (i < p.size() && p[i] == u']') ++i;  // a "]" first in a class is literal
    while (i < p.size() && p[i] != u']') {
        if (p[i] == u'\\') {
            i += (i + 1 < p.size() && p[i + 1] == u'c') ? 3 : 2;
        } else if (p[i] == u'[' && i + 1 < p.size() &&
                   (p[i + 1] == u':' || p[i + 1] == u'.' || p[i + 1] == u'=')) {
            // A POSIX class such as [:alpha:] ends at its own ":]", not at the first "]".
            const QChar kind = p[i + 1];
            const qsizetype close = p.indexOf(QString(kind) + u']', i + 2);
            i = close < 0 ? i + 1 : close + 2;
        } else {
            ++i;
        }
    }
    return std::min(i + 1, p.size());
}

}  // namespace

QString rewriteAnyCharRuns(const QString& p) {
    if (!p.contains(kRun)) return p;
    QString out;
    out.reserve(p.size() + 16);
    qsizetype i = 0;
    while (i < p.size()) {
        const QChar c = p[i];
        if (c == u'\\') {
            if (i + 1 < p.size() && p[i + 1] == u'Q') {
                const qsizetype end = p.indexOf(QStringLiteral("\\E"), i + 2);
                const qsizetype stop = end < 0 ? p.size() : end + 2;
                out += QStringView(p).mid(i, stop - i);
                i = stop;
            } else {
                // "\cX" takes the character after it whatever it is, "(" included.
                const qsizetype width = (i + 1 < p.size() && p[i + 1] == u'c') ? 3 : 2;
                out += QStringView(p).mid(i, width);
                i += width;
            }
        } else if (c == u'[') {
            const qsizetype stop = skipClass(p, i);
            out += QStringView(p).mid(i, stop - i);
            i = stop;
        } else if (QStringView(p).mid(i).startsWith(kRun)) {
            const qsizetype after = i + kRun.size();
            // A "\E" with no "\Q" before it is nothing: a "?" or "+" past it
            // still makes the run lazy or possessive.
            qsizetype look = after;
            while (QStringView(p).mid(look).startsWith(u"\\E")) look += 2;
            const QChar next = look < p.size() ? p[look] : QChar();
            if (next == u'?') {
                out += kLazy;
                out += QStringView(p).mid(after, look - after);
                i = look + 1;
            } else if (next == u'+') {  // possessive: leave as written
                out += kRun;
                i = after;
            } else {
                out += kGreedy;
                i = after;
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace Module_func
