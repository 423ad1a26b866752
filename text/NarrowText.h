#pragma once

#include <QByteArray>
#include <QString>

// The program's narrow text (settings file, catalogue, multipart headers) is
// UTF-8; bytes that are not valid UTF-8 are read as GB18030, so files written
// on a Simplified-Chinese system still read correctly.
namespace NarrowText {

QByteArray toNarrow(const QString& text);
QString fromNarrow(const QByteArray& bytes);

// At most maxBytes bytes of UTF-8 (or GB18030) text, never cutting a character in two.
QByteArray truncateBytes(const QByteArray& bytes, qsizetype maxBytes);

}  // namespace NarrowText
