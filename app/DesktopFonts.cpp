/*
 * Fits a web view's text to the desktop: one part asks fontconfig for a family and sets it as the
 * view's default, the other injects a style for table headings. When no family is found, the
 * view's font settings stay as they were.
 */
#include "app/DesktopFonts.h"

#include <fontconfig/fontconfig.h>

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace DesktopFonts {

QString sansSerifCjkFamily() {
    if (!FcInit()) return QString();
    QString family;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn"));
    if (!pattern) return family;
    // Both substitutions come before the match: they add the user's configured rules and fill in
    // unset properties, which FcFontMatch relies on.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* name = nullptr;
        // The name points into the match, so it is copied into the QString before the pattern is
        // destroyed.
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
            family = QString::fromUtf8(reinterpret_cast<const char*>(name));
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return family;
}

void useSansSerifCjk(QWebEngineView* view) {
    const QString family = sansSerifCjkFamily();
    if (family.isEmpty()) return;
    QWebEngineSettings* settings = view->settings();
    settings->setFontFamily(QWebEngineSettings::StandardFont, family);
    settings->setFontFamily(QWebEngineSettings::SansSerifFont, family);
}

void keepHeadingsWhole(QWebEngineView* view) {
    // A style of the view's own, beside whatever fragment it is given.
    QWebEngineScript script;
    script.setName(QStringLiteral("quillo-headings-whole"));
    // A world apart from the page's own scripts that still shares its DOM, so the style element
    // takes effect there.
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(
        QStringLiteral("(function () { var s = document.createElement('style');"
                       " s.textContent = 'th { white-space: nowrap; }';"
                       " (document.head || document.documentElement).appendChild(s); })();"));
    // Goes into the collection of the page the view has now; a page set later would not carry it.
    view->page()->scripts().insert(script);
}

}  // namespace DesktopFonts
