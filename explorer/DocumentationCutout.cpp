#include "explorer/DocumentationCutout.h"

namespace DocumentationCutout {

namespace {

// The two markers of TablePattern, lower case.
constexpr QStringView kHeading = u"请求参数</span></h2>";
constexpr QStringView kTableEnd = u"</table>";

// One character against one of a marker, caselessly as the matcher compares
// them: an ASCII letter in either case, and "s" also as U+017F (long s), the
// only other character that folds to a letter of the markers.
bool sameCaseless(QChar c, char16_t lower) {
    const char16_t u = c.unicode();
    if (u == lower) return true;
    if (lower >= u'a' && lower <= u'z' && u == lower - (u'a' - u'A')) return true;
    return lower == u's' && u == 0x017F;
}

bool markerAt(QStringView text, qsizetype at, QStringView marker) {
    if (text.size() - at < marker.size()) return false;
    for (qsizetype i = 0; i < marker.size(); ++i)
        if (!sameCaseless(text[at + i], marker[i].unicode())) return false;
    return true;
}

// TablePattern's answer in one pass. Only the first heading can give it: the
// heading has a fixed length, so any later one ends later and has no
// "</table>" after it unless the first has. So: the first heading, then the
// first "</table>" after it, or nothing. The markers' first characters have
// no other case, so a plain search finds every place one may start.
QStringView tableIn(const QString& page) {
    const QStringView text(page);
    qsizetype start = -1;
    for (qsizetype at = text.indexOf(kHeading.front()); at >= 0;
         at = text.indexOf(kHeading.front(), at + 1)) {
        if (markerAt(text, at, kHeading)) {
            start = at + kHeading.size();
            break;
        }
    }
    if (start < 0) return {};
    for (qsizetype at = text.indexOf(kTableEnd.front(), start); at >= 0;
         at = text.indexOf(kTableEnd.front(), at + 1)) {
        if (markerAt(text, at, kTableEnd)) return text.mid(start, at + kTableEnd.size() - start);
    }
    return {};
}

}  // namespace

QString extractTable(const QString& page) { return tableIn(page).toString(); }

QString viewHtml(QString page) {
    const QStringView table = tableIn(page);
    if (table.isEmpty()) return StylePrefix.toString();
    const qsizetype start = table.data() - page.constData();
    const qsizetype end = start + table.size();
    // Cut out in place: dropping the front only moves the text's start, and
    // the prefix goes into the room that leaves, so a page of many megabytes
    // costs no copy (a page shared with the caller is copied once).
    page.truncate(end);
    page.remove(0, start);
    page.prepend(StylePrefix);
    return page;
}

}  // namespace DocumentationCutout
