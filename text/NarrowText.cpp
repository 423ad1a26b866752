#include "text/NarrowText.h"

#include <QByteArrayView>

#include "text/Gb18030.h"

namespace NarrowText {

namespace {

QString decodeLine(QByteArrayView line) {
    if (line.isValidUtf8()) return QString::fromUtf8(line);
    if (std::optional<QString> text = Gb18030::decode(line)) return *text;
    return QString::fromUtf8(line);  // neither: UTF-8 with replacement characters
}

}  // namespace

QByteArray toNarrow(const QString& text) { return text.toUtf8(); }

QString fromNarrow(const QByteArray& bytes) {
    const QByteArrayView all(bytes);
    if (all.isValidUtf8()) return QString::fromUtf8(all);
    // Line by line: a legacy file may have gained UTF-8 lines since. LF is a
    // single byte in both encodings and never part of a GB18030 character.
    QString result;
    result.reserve(bytes.size());
    qsizetype start = 0;
    while (start < all.size()) {
        const qsizetype lf = bytes.indexOf('\n', start);
        const qsizetype end = lf < 0 ? all.size() : lf + 1;
        result += decodeLine(all.sliced(start, end - start));
        start = end;
    }
    return result;
}

QByteArray truncateBytes(const QByteArray& bytes, qsizetype maxBytes) {
    if (maxBytes <= 0) return QByteArray();
    if (bytes.size() <= maxBytes) return bytes;
    // The line that holds the cut decides how its characters are measured, as
    // fromNarrow decides how they are read.
    const qsizetype lineStart = bytes.lastIndexOf('\n', maxBytes - 1) + 1;
    if (lineStart == maxBytes) return bytes.left(maxBytes);
    const qsizetype lf = bytes.indexOf('\n', maxBytes);
    const qsizetype lineEnd = lf < 0 ? bytes.size() : lf + 1;
    const QByteArrayView all(bytes);
    qsizetype cut = maxBytes;
    if (all.sliced(lineStart, lineEnd - lineStart).isValidUtf8()) {
        // Back off continuation bytes to the start of the character being cut.
        while (cut > lineStart && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
    } else {
        qsizetype pos = lineStart;
        while (pos < maxBytes) {
            const qsizetype length = Gb18030::characterLength(all, pos);
            if (pos + length > maxBytes) break;
            pos += length;
        }
        cut = pos;
    }
    return bytes.left(cut);
}

}  // namespace NarrowText
