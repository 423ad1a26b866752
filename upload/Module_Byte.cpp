/*
 * Turns text into bytes, either in the narrow encoding or in a character set chosen by name.
 */
#include "upload/Module_Byte.h"

#include <QStringEncoder>

#include "text/NarrowText.h"
#include "upload/UploadError.h"

namespace Module_Byte {

QByteArray StrToBytes(const QString& text) { return NarrowText::toNarrow(text); }

QByteArray TextToBytes(const QString& text, const QString& charset) {
    // Returns before the charset is looked at, so an unknown name goes unnoticed for empty text.
    if (text.isEmpty()) return QByteArray(1, '\0');
    const QString name = charset.toUpper();
    if (name == u"UTF-8") return text.toUtf8();
    if (name == u"UNICODE") {
        QStringEncoder utf16le(QStringEncoder::Utf16LE);
        return utf16le.encode(text);
    }
    QStringEncoder encoder(charset.toLatin1().constData());
    if (!encoder.isValid()) throw UploadError(QStringLiteral("不认识的字符集：%1").arg(charset));
    const QByteArray bytes = encoder.encode(text);
    // The encoder records failures while encoding, so this check must follow encode.
    if (encoder.hasError())
        throw UploadError(QStringLiteral("文本无法转换为字符集 %1").arg(charset));
    return bytes;
}

}  // namespace Module_Byte
