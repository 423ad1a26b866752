#include "explorer/DocumentationCutout.h"

#include "text/PatternFunctions.h"

namespace DocumentationCutout {

namespace {

// TablePattern's answer with one attempt instead of one per heading. Only the
// first heading can give the answer: the heading has a fixed length, so any
// later one ends later and has no "</table>" after it unless the first has.
// Anchored, the atomic group commits to that first heading, and the match
// fails at once when no "</table>" follows it. Same caseless matching of the
// same literals, and [\s\S] is (.|\n): any character.
const QString kLinearTablePattern =
    QStringLiteral("^(?>[\\s\\S]*?请求参数</span></h2>)([\\s\\S]*?</table>)");

}  // namespace

QString extractTable(const QString& page) {
    return Module_func::RegexExtract(page, kLinearTablePattern, QStringLiteral("0"), false, false);
}

QString viewHtml(const QString& page) { return StylePrefix.toString() + extractTable(page); }

}  // namespace DocumentationCutout
