#pragma once

#include <QByteArray>

#include <optional>

// The settings file's bytes as the INI engine works on them. Narrow files
// (UTF-8, GB18030) are worked on as they are. A file that starts with the
// UTF-16LE byte-order mark, as editors on Windows save "Unicode" text, is worked
// on as UTF-8 and written back as UTF-16LE with its mark; every unchanged line
// gives back its own bytes.
namespace IniFileForm {

enum class Form { Narrow, Utf16Le };

struct Working {
    Form form = Form::Narrow;
    QByteArray text;  // narrow text
};

// nullopt for a file we could not write back faithfully: another Unicode form
// (UTF-16BE, UTF-32), an odd number of bytes, or an unpaired surrogate.
std::optional<Working> open(const QByteArray& file);

// The file's bytes for narrow text in the given form.
QByteArray save(const QByteArray& text, Form form);

}  // namespace IniFileForm
