/*
 * Picks the authorization code out of a finished page's address, or keeps the present one when the
 * address mentions no code.
 */
#include "client/CodeCapture.h"

#include "text/PatternFunctions.h"

QString CodeCapture::codePattern() { return QStringLiteral("\\?code\\=([a-z_0-9_A-Z]{1,100})"); }

QString CodeCapture::codeAfterPage(const QString& address, const QString& current) {
    if (!address.contains(QLatin1String("code"), Qt::CaseSensitive)) return current;
    return Module_func::RegexExtract(address, codePattern(), QStringLiteral("0"), false, false);
}
