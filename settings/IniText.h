#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include "text/NarrowText.h"

// INI text held as bytes, read and edited the way the profile functions do it:
// a line ends at CR, LF or CRLF; section and key names match without regard to
// the case of ASCII letters (no other letters fold), the first matching
// section and the first matching key in it win, lines starting with ";" or "#"
// are comments. An edit touches one line (or adds lines) and leaves every other
// byte as it was, so foreign encodings and line ends survive.
namespace IniText {

struct Value {
    QByteArray bytes;               // spaces around it and one pair of enclosing quotes removed
    NarrowText::Encoding encoding;  // of the whole line that holds it
};

// A value ends at the line's end or at a Ctrl-Z (0x1A), as the profile
// functions read it.

// The key's value; nullopt when the section or the key is missing.
std::optional<Value> find(const QByteArray& text, const QString& section, const QString& key);
std::optional<QByteArray> value(const QByteArray& text, const QString& section, const QString& key);

// The value of every line of that key in every section of that name, in file
// order (a file edited by hand may repeat both).
QList<QByteArray> allValues(const QByteArray& text, const QString& section, const QString& key);

// The text with the key set to value: replaced in place, added after the last
// key of its section, or added with a new section at the end of the text.
// A replaced line keeps its spaces around "=" and after the value; a key that
// already reads as value leaves the text as it is. A new line takes the file's
// first line end (CRLF, LF or CR).
QByteArray withValue(const QByteArray& text, const QString& section, const QString& key,
                     const QByteArray& value);

// Whether section, key and value can be written so that they read back as
// given: no line breaks or NUL anywhere, no Ctrl-Z in the value, no "=" in the key, no "]" in the
// section, and neither name empty.
bool isWritable(const QString& section, const QString& key, const QString& value);

}  // namespace IniText
