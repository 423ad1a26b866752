#pragma once

#include <QString>
#include <QUrl>

// The desktop's web browser, for the help button. Only http and https
// addresses are handed over: the address comes from the catalogue file.
class ExternalBrowser {
public:
    virtual ~ExternalBrowser() = default;

    static bool isAllowed(const QUrl& url);

    // false, and nothing opened, for an address that is not http or https or
    // when the desktop has no browser to open it.
    bool open(const QString& address);

protected:
    // Tests override this to see what would have been opened.
    virtual bool launch(const QUrl& url);
};
