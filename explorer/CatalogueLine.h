#pragma once

#include <QString>

// One catalogue line, "name|path|params|method|docPath", split into what the
// explorer keeps as its selection.
struct CatalogueLine {
    QString path;    // field 1, without ".json"
    QString param;   // field 2, names joined by "=&"
    QString method;  // field 3, letter case as written
    QString docUrl;  // docSiteRoot followed directly by field 4

    // Split at every "|", nothing trimmed; fields after the fifth are ignored.
    // Throws CatalogueError naming the line when it has fewer than five fields
    // (an empty line too), or when field 4, a path on the documentation site,
    // is neither empty nor begins with "/": the address would leave the site's host.
    static CatalogueLine parse(const QString& line, const QString& docSiteRoot);

    // Caption of the parameter frame for a submit method: "提交方式:" + method.
    static QString frameCaption(const QString& method);
};
