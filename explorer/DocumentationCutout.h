#pragma once

#include <QString>
#include <QStringView>

// The request-parameter table cut out of a method's documentation page.
namespace DocumentationCutout {

// Group 1 runs from just after the heading to the first "</table>", across line breaks.
inline constexpr QStringView TablePattern = u"请求参数</span></h2>(((.|\\n)*?)</table>)";
// Put before the table so that its cells and paragraphs show in a 12-pixel font.
inline constexpr QStringView StylePrefix = u"<style>td,p{font-size:12px;}</style>";

// The first table after the heading, or "" when the page has none: what
// TablePattern finds (caseless, across line breaks), in time linear in the
// page's size. (The pattern itself retries from every heading, so a page of
// many headings and no "</table>" costs the square of its size.)
QString extractTable(const QString& page);

// What the documentation view shows for a page: StylePrefix followed by the
// table. Pass the page over (std::move, or a temporary): the table is then cut
// out of it without a copy.
QString viewHtml(QString page);

}  // namespace DocumentationCutout
