#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The program's narrow text (settings file, catalogue, multipart headers) is
// UTF-8; bytes that are not valid UTF-8 are read as GB18030, so files written
// on a Simplified-Chinese system still read correctly.
namespace NarrowText {

QByteArray toNarrow(const QString& text);
// Valid UTF-8 is read as UTF-8. Otherwise each line (up to and including its
// LF) is read on its own: as UTF-8 if it is valid UTF-8, else as GB18030 if it
// is valid GB18030, else as UTF-8 with replacement characters.
QString fromNarrow(const QByteArray& bytes);

// At most maxBytes bytes of UTF-8 (or GB18030) text, never cutting a character in two.
// The line that holds the cut is measured as fromNarrow reads it: UTF-8 backs
// off continuation bytes; anything else is walked as GB18030 characters of 1, 2
// or 4 bytes (4 when the second byte is a digit), so a GB18030 character is
// never split either. maxBytes <= 0 gives the empty array.
QByteArray truncateBytes(const QByteArray& bytes, qsizetype maxBytes);

// How one line is read, decided once from the whole line (CR and LF are single
// bytes in every encoding here, never part of a character): valid UTF-8, else
// valid GB18030, else UTF-8 with replacement characters.
enum class Encoding { Utf8, Gb18030, Utf8WithReplacements };
Encoding encodingOf(QByteArrayView line);

// Part of a line read in the line's encoding.
QString decode(QByteArrayView bytes, Encoding encoding);

// At most maxBytes bytes, never cutting a character of the given encoding in
// two, so that the text of the cut is the start of the text of the whole.
QByteArray truncateBytes(const QByteArray& bytes, qsizetype maxBytes, Encoding encoding);

}  // namespace NarrowText
