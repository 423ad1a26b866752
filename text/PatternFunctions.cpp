/*
 * Extracts chosen groups from regex matches as one joined string, or builds a copy of a text with
 * its matches replaced. Both entry points compile a PcrePattern for the call and work in a
 * callback that forEachMatch runs per match, appending to a captured result string. Extraction
 * first turns the index list and the strip flags into two parallel lists, so position i in one
 * belongs to position i in the other. Replacement instead tracks how much of the source text has
 * already been written.
 */
#include "text/PatternFunctions.h"

#include <QList>

#include "text/PcrePattern.h"

namespace Module_func {

namespace {

// Index entries are 0-based over the parenthesised groups; PCRE2 counts the
// whole match as group 0, so entry k is PCRE2 group k + 1.
QList<int> pcreGroups(const QString& indexList, int captureCount) {
    // An empty list yields no groups, so extraction ends up with "". An empty entry is an error,
    // though: "0|" splits into "0" and "", and the second throws.
    QList<int> groups;
    if (indexList.isEmpty()) return groups;
    const QStringList entries = indexList.split(u'|');
    for (const QString& entry : entries) {
        bool ok = false;
        const int index = entry.trimmed().toInt(&ok);
        if (!ok) {
            throw PatternError(
                QStringLiteral("分组序号“%1”不是数字（序号列表“%2”）。").arg(entry, indexList));
        }
        // With two groups the valid entries are 0 and 1, stored below as 1 and 2.
        if (index < 0 || index >= captureCount) {
            throw PatternError(QStringLiteral("分组序号 %1 超出范围：正则表达式只有 %2 个分组。")
                                   .arg(index)
                                   .arg(captureCount));
        }
        groups.append(index + 1);
    }
    return groups;
}

bool readFlag(const QString& entry) {
    // Surrounding blanks don't count: " TRUE " and "-1" are set, while "0", "yes" and an empty
    // entry are not.
    const QString flag = entry.trimmed();
    if (flag.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    bool ok = false;
    const int number = flag.toInt(&ok);
    return ok && number != 0;
}

// One flag per index entry: a Boolean (or a one-entry text) applies to all,
// a list of two or more gives entry i to index entry i.
QList<bool> stripFlagsFor(const StripFlags& flags, qsizetype count) {
    if (!flags.isText()) return QList<bool>(count, flags.boolValue());
    const QStringList entries = flags.text().split(u'|');
    if (entries.size() < 2) return QList<bool>(count, readFlag(flags.text()));
    // Surplus flags are ignored, but too few would make entries[i] below run past the end.
    if (entries.size() < count) {
        throw PatternError(QStringLiteral("去空白标志“%1”只有 %2 项，少于分组序号的 %3 项。")
                               .arg(flags.text())
                               .arg(entries.size())
                               .arg(count));
    }
    QList<bool> result;
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i) result.append(readFlag(entries[i]));
    return result;
}

// What "\s" matches: space, tab, LF, VT, FF, CR.
inline bool isPatternSpace(QChar c) {
    const char16_t u = c.unicode();
    // The range covers codes 9 to 13; other Unicode spaces, such as U+00A0 and U+3000, are kept.
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

QString withoutWhitespace(QStringView value) {
    // Whitespace inside the value goes too, not just at its ends: "a b" gives "ab".
    QString result;
    result.reserve(value.size());
    for (QChar c : value)
        if (!isPatternSpace(c)) result.append(c);
    return result;
}

// The replacement's "$$", "$&" and "$1".."$99" (PCRE2's numbering: $1 is the
// first parenthesised group); any other "$" stands for itself.
void appendReplacement(QString& out, const QString& replacement, const PcrePattern::Match& match,
                       int captureCount) {
    const qsizetype n = replacement.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = replacement[i];
        if (c != u'$' || i + 1 == n) {
            out.append(c);
            continue;
        }
        const QChar next = replacement[i + 1];
        if (next == u'$') {
            out.append(u'$');
            ++i;
        } else if (next == u'&') {
            out.append(match.group(0));
            ++i;
        } else if (next >= u'0' && next <= u'9') {
            int group = next.unicode() - u'0';
            int used = 1;
            // Two digits win when they name an existing group: "$12" is group 12 if the pattern
            // has that many, but with three groups it is group 1 followed by a literal "2".
            if (i + 2 < n && replacement[i + 2] >= u'0' && replacement[i + 2] <= u'9') {
                const int two = group * 10 + (replacement[i + 2].unicode() - u'0');
                if (two >= 1 && two <= captureCount) {
                    group = two;
                    used = 2;
                }
            }
            if (group >= 1 && group <= captureCount) {
                out.append(match.group(group));
                i += used;
            } else {
                // Only the "$" is written and i stays put, so the digits follow as plain text:
                // "$0" comes out as "$0".
                out.append(c);
            }
        } else {
            out.append(c);
        }
    }
}

}  // namespace

QString RegexExtract(const QString& text, const QString& pattern, const QString& indexList,
                     const StripFlags& stripFlags, bool global) {
    if (pattern.isEmpty()) return QString();
    const PcrePattern regex(pattern);
    const QList<int> groups = pcreGroups(indexList, regex.captureCount());
    const QList<bool> strip = stripFlagsFor(stripFlags, groups.size());

    QString result;
    regex.forEachMatch(text, global, [&](const PcrePattern::Match& match) {
        QString groupText;
        for (qsizetype i = 0; i < groups.size(); ++i) {
            const QStringView view = match.group(groups[i]);
            const QString value = strip[i] ? withoutWhitespace(view) : view.toString();
            // While nothing is built yet a value replaces rather than joins.
            if (groupText.isEmpty()) {
                groupText = value;
            } else {
                // Values "a" and "" give "a$$", but "" and "b" give just "b".
                groupText += QLatin1String("$$");
                groupText += value;
            }
        }
        if (result.isEmpty()) {
            result = groupText;
        } else {
            result += u'|';
            result += groupText;
        }
    });
    return result;
}

QString RegexReplace(const QString& text, const QString& pattern, const QString& replacement) {
    const PcrePattern regex(pattern);
    const bool plain = !replacement.contains(u'$');
    QString result;
    result.reserve(text.size());
    qsizetype last = 0;
    regex.forEachMatch(text, true, [&](const PcrePattern::Match& match) {
        // A \K in the pattern can move a match's start, so start and last are clamped: last never
        // moves back, and no source text is copied twice.
        const qsizetype start = qMax(match.start(), last);
        result.append(QStringView(text).mid(last, start - last));
        if (plain)
            result.append(replacement);
        else
            appendReplacement(result, replacement, match, regex.captureCount());
        last = qMax(match.end(), start);
    });
    // The tail after the last match, or the whole text when nothing matched.
    result.append(QStringView(text).mid(last));
    return result;
}

}  // namespace Module_func
