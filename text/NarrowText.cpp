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

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Bytes a UTF-8 sequence led by c claims, 0 for a byte that leads none.
qsizetype utf8SequenceLength(char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

qsizetype gb18030Cut(QByteArrayView bytes, qsizetype maxBytes) {
    qsizetype pos = 0;
    while (pos < maxBytes) {
        const qsizetype length = Gb18030::characterLength(bytes, pos);
        if (pos + length > maxBytes) break;
        pos += length;
    }
    return pos;
}

// Backs off to the lead byte of a sequence that the cut would split; stray
// continuation bytes stand for themselves (one replacement character each).
qsizetype utf8Cut(QByteArrayView bytes, qsizetype maxBytes) {
    qsizetype lead = maxBytes;
    while (lead > 0 && maxBytes - lead < 3 && isContinuation(bytes[lead])) --lead;
    if (lead == maxBytes) return maxBytes;
    const qsizetype length = utf8SequenceLength(bytes[lead]);
    return length > 1 && lead + length > maxBytes ? lead : maxBytes;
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

Encoding encodingOf(QByteArrayView line) {
    if (line.isValidUtf8()) return Encoding::Utf8;
    if (Gb18030::decode(line)) return Encoding::Gb18030;
    return Encoding::Utf8WithReplacements;
}

QString decode(QByteArrayView bytes, Encoding encoding) {
    if (encoding == Encoding::Gb18030) {
        if (std::optional<QString> text = Gb18030::decode(bytes)) return *text;
    }
    return QString::fromUtf8(bytes);
}

QByteArray truncateBytes(const QByteArray& bytes, qsizetype maxBytes, Encoding encoding) {
    if (maxBytes <= 0) return QByteArray();
    if (bytes.size() <= maxBytes) return bytes;
    const QByteArrayView all(bytes);
    return bytes.left(encoding == Encoding::Gb18030 ? gb18030Cut(all, maxBytes)
                                                    : utf8Cut(all, maxBytes));
}

}  // namespace NarrowText
