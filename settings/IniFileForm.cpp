#include "settings/IniFileForm.h"

#include <QString>
#include <QStringDecoder>

namespace {

const QByteArray kUtf16LeMark("\xFF\xFE");
const QByteArray kUtf16BeMark("\xFE\xFF");
// The length is given because the literal holds zero bytes: measured as a C string, this mark
// would shrink to the UTF-16LE one and those files would be refused.
const QByteArray kUtf32LeMark("\xFF\xFE\x00\x00", 4);
const QByteArray kUtf32BeMark("\x00\x00\xFE\xFF", 4);

std::optional<QString> utf16LeText(const QByteArray& bytes) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    QString text(bytes.size() / 2, Qt::Uninitialized);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8)));
    // An unpaired surrogate has no UTF-8 form: it would not come back as it was.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            return std::nullopt;
        }
    }
    return text;
}

}  // namespace

namespace IniFileForm {

std::optional<Working> open(const QByteArray& file) {
    if (file.startsWith(kUtf32LeMark) || file.startsWith(kUtf32BeMark) ||
        file.startsWith(kUtf16BeMark))
        return std::nullopt;
    Form form = Form::Narrow;
    if (file.startsWith(kUtf16LeMark))
        form = Form::Utf16Le;
    else if (file.size() >= 2 && file[0] != '\0' && file[1] == '\0')
        form = Form::Utf16LeWithoutMark;  // narrow text has no zero byte: "[" "\0" is UTF-16LE
    else if (file.size() >= 2 && file[0] == '\0')
        return std::nullopt;  // UTF-16BE or UTF-32 without a mark
    if (form == Form::Narrow) return Working{Form::Narrow, file};
    const qsizetype mark = form == Form::Utf16Le ? kUtf16LeMark.size() : 0;
    const std::optional<QString> text = utf16LeText(file.mid(mark));
    if (!text) return std::nullopt;
    return Working{form, text->toUtf8()};
}

QByteArray save(const QByteArray& text, Form form) {
    if (form == Form::Narrow) return text;
    // A U+FEFF at the start of the text is a character of the file, not a mark to drop.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString unicode = utf8(text);
    QByteArray out = form == Form::Utf16Le ? kUtf16LeMark : QByteArray();
    out.reserve(out.size() + unicode.size() * 2);
    for (const QChar c : unicode) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    return out;
}

}  // namespace IniFileForm
