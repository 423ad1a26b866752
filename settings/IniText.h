#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// INI text held as bytes, read and edited the way the profile functions do it:
// section and key names match without regard to case, the first matching
// section and the first matching key in it win, lines starting with ";" or "#"
// are comments. An edit touches one line (or adds lines) and leaves every other
// byte as it was, so foreign encodings and line ends survive.
namespace IniText {

// The key's value with the spaces around it and one pair of enclosing quotes
// removed; nullopt when the section or the key is missing.
std::optional<QByteArray> value(const QByteArray& text, const QString& section, const QString& key);

// The text with the key set to value: replaced in place, added after the last
// key of its section, or added with a new section at the end of the text.
// A new line takes the file's line end (CRLF or LF).
QByteArray withValue(const QByteArray& text, const QString& section, const QString& key,
                     const QByteArray& value);

// Whether section, key and value can be written so that they read back as
// given: no line breaks or NUL anywhere, no "=" in the key, no "]" in the
// section, and neither name empty.
bool isWritable(const QString& section, const QString& key, const QString& value);

}  // namespace IniText
