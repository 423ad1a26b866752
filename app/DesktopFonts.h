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

}  // namespace DesktopFonts
