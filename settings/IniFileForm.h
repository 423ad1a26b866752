#pragma once

#include <QByteArray>

#include <optional>

// The settings file's bytes as the INI engine works on them. Narrow files
// (UTF-8, GB18030) are worked on as they are. A file that starts with the
// UTF-16LE byte-order mark, as editors on Windows save "Unicode" text, is worked
// on as UTF-8 and written back as UTF-16LE with its mark; one without the mark
// (its first character ASCII, so its second byte zero) is written back without
// it. Every unchanged line gives back its own bytes; no file ever holds two
// encodings.
namespace IniFileForm {

enum class Form {
    Narrow,
    Utf16Le,             // with its byte-order mark
    Utf16LeWithoutMark,  // told by its first character being ASCII: a zero second byte
};

struct Working {
    Form form = Form::Narrow;
    QByteArray text;  // narrow text
};

// nullopt for a file we could not write back faithfully: another Unicode form
// (UTF-16BE, UTF-32, with a mark or starting with a zero byte), an odd number
// of bytes in UTF-16, or an unpaired surrogate.
std::optional<Working> open(const QByteArray& file);

// The file's bytes for narrow text in the given form.
QByteArray save(const QByteArray& text, Form form);

}  // namespace IniFileForm
