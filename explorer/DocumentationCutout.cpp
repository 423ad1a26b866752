#include "explorer/DocumentationCutout.h"

#include "text/PatternFunctions.h"

namespace DocumentationCutout {

QString extractTable(const QString& page) {
    return Module_func::RegexExtract(page, TablePattern.toString(), QStringLiteral("0"), false,
                                     false);
}

QString viewHtml(const QString& page) { return StylePrefix.toString() + extractTable(page); }

}  // namespace DocumentationCutout
