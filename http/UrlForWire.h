#pragma once

#include <QByteArray>
#include <QString>

// The address as it goes to libcurl: space, control characters and every
// non-ASCII byte (of the UTF-8 form) become "%XX"; "%" and all other ASCII
// characters stay exactly as given, so text the caller encoded is not encoded twice.
QByteArray UrlForWire(const QString& url);
