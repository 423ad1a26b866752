/*
 * Strips trailing slashes from the root address compiled into the program.
 */
#include "explorer/DocSiteRoot.h"

QString DocSiteRoot() {
    QString root = QStringLiteral(QUILLO_DOC_SITE_ROOT);
    while (root.endsWith(QLatin1Char('/'))) root.chop(1);
    return root;
}
