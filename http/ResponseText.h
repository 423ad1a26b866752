#pragma once

#include <QByteArray>
#include <QString>

// The charset parameter of a Content-Type value, lower-case and unquoted;
// empty when there is none.
QString CharsetOf(const QString& contentType);

// A response body as text: decoded by the Content-Type's charset when Qt knows
// it, as UTF-8 otherwise. Bytes that do not decode become U+FFFD.
QString DecodeResponseText(const QByteArray& body, const QString& contentType);
