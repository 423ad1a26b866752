#pragma once

#include <QByteArray>
#include <QString>

// The address as it goes to libcurl: space, control characters and every
// non-ASCII byte (of the UTF-8 form) become "%XX"; "%" and all other ASCII
// characters stay exactly as given, so text the caller encoded is not encoded twice.
// A "#" in the path or query becomes "%23": the program sends no fragments,
// and curl would drop everything after it (a value "a#b" and the pairs that follow).
QByteArray UrlForWire(const QString& url);
