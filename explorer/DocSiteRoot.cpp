#include "explorer/DocSiteRoot.h"

QString DocSiteRoot() { return QStringLiteral(QUILLO_DOC_SITE_ROOT); }
