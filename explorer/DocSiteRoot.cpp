#include "explorer/DocSiteRoot.h"

QString DocSiteRoot() {
    QString root = qEnvironmentVariable("QUILLO_DOC_SITE_ROOT").trimmed();
    while (root.endsWith(QLatin1Char('/'))) root.chop(1);
    return root.isEmpty() ? QStringLiteral(QUILLO_DOC_SITE_ROOT) : root;
}
