#pragma once

#include <QString>

class QWebEngineView;

namespace DesktopFonts {

// The face the desktop picks for sans-serif Chinese text (its fontconfig
// match for "sans-serif:lang=zh-cn"); empty when there is none.
QString sansSerifCjkFamily();

// Standard and sans-serif text of the view in that face: a page that names
// no font of its own then reads as the rest of the window does.
void useSansSerifCjk(QWebEngineView* view);

// Table headings on one line: a short Chinese heading ("必填") over a column
// of short Latin words is otherwise broken between its characters.
void keepHeadingsWhole(QWebEngineView* view);

}  // namespace DesktopFonts
