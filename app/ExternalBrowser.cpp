/*
 * Checks an address before handing it to the desktop: open() trims and parses it, and launch()
 * runs only if isAllowed() finds a valid http or https URL with a host.
 */
#include "app/ExternalBrowser.h"

#include <QDesktopServices>

bool ExternalBrowser::isAllowed(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool ExternalBrowser::open(const QString& address) {
    const QUrl url(address.trimmed());
    if (!isAllowed(url)) return false;
    return launch(url);
}

bool ExternalBrowser::launch(const QUrl& url) { return QDesktopServices::openUrl(url); }
