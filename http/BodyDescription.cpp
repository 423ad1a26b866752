#include "http/BodyDescription.h"

#include <QByteArrayView>
#include <QRegularExpression>
#include <algorithm>

#include "text/PercentBytes.h"

namespace BodyDescription {

QByteArray boundaryOf(const QString& contentType) {
    static const QRegularExpression pattern(QStringLiteral("boundary=(\"([^\"]*)\"|[^;\\s]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(contentType);
    if (!m.hasMatch()) return {};
    const QString value = m.captured(2).isNull() ? m.captured(1) : m.captured(2);
    return value.toUtf8();
}

namespace {

// The body as one address space over its pieces. Memory pieces can be read
// and searched; a file piece is an opaque stretch of known size in which no
// delimiter is looked for.
class PieceStream {
public:
    explicit PieceStream(const QList<BodyPiece>& pieces) {
        qint64 at = 0;
        for (const BodyPiece& piece : pieces) {
            m_segments.push_back({at, piece.size(), &piece});
            at += piece.size();
        }
        m_size = at;
    }

    qint64 size() const { return m_size; }

    // Position of needle at or after from, not crossing a file piece; -1 if none.
    qint64 find(const QByteArray& needle, qint64 from) const {
        for (size_t i = segmentAt(from); i < m_segments.size(); ++i) {
            const Segment& s = m_segments[i];
            if (s.piece->isFile()) continue;
            const QByteArray& bytes = s.piece->bytes;
            const qint64 start = std::max<qint64>(0, from - s.offset);
            const qsizetype hit = bytes.indexOf(needle, qsizetype(start));
            if (hit >= 0) return s.offset + hit;
            // A match may run on into the following memory pieces.
            const qint64 tailFrom = std::max<qint64>(start, bytes.size() - needle.size() + 1);
            for (qint64 p = tailFrom; p < bytes.size(); ++p)
                if (matchesAt(needle, s.offset + p)) return s.offset + p;
        }
        return -1;
    }

    // The bytes [from, from + length) of memory pieces; a file piece reads as nothing.
    QByteArray bytes(qint64 from, qint64 length) const {
        QByteArray out;
        const qint64 end = std::min(from + length, m_size);
        for (size_t i = segmentAt(from); i < m_segments.size() && from < end; ++i) {
            const Segment& s = m_segments[i];
            const qint64 segEnd = s.offset + s.size;
            const qint64 take = std::min(end, segEnd) - from;
            if (!s.piece->isFile())
                out.append(s.piece->bytes.constData() + (from - s.offset), qsizetype(take));
            from += take;
        }
        return out;
    }

    // The file piece that makes up exactly [from, from + length), if one does.
    QString fileCovering(qint64 from, qint64 length) const {
        for (const Segment& s : m_segments)
            if (s.piece->isFile() && s.offset >= from && s.offset + s.size <= from + length &&
                s.size > 0)
                return s.piece->filePath;
        return {};
    }

private:
    struct Segment {
        qint64 offset;
        qint64 size;
        const BodyPiece* piece;
    };

    size_t segmentAt(qint64 pos) const {
        const auto it =
            std::upper_bound(m_segments.begin(), m_segments.end(), pos,
                             [](qint64 p, const Segment& s) { return p < s.offset + s.size; });
        return size_t(it - m_segments.begin());
    }

    bool matchesAt(const QByteArray& needle, qint64 pos) const {
        const QByteArray got = bytes(pos, needle.size());
        return got == needle && !crossesFile(pos, needle.size());
    }

    bool crossesFile(qint64 from, qint64 length) const {
        for (size_t i = segmentAt(from); i < m_segments.size(); ++i) {
            const Segment& s = m_segments[i];
            if (s.offset >= from + length) break;
            if (s.piece->isFile() && s.size > 0) return true;
        }
        return false;
    }

    std::vector<Segment> m_segments;
    qint64 m_size = 0;
};

// A parameter of a Content-Disposition line, unquoted; isNull() when absent.
QString dispositionParam(const QString& line, const QString& name) {
    const QRegularExpression pattern(QStringLiteral(";\\s*") + QRegularExpression::escape(name) +
                                         QStringLiteral("=(\"([^\"]*)\"|[^;]*)"),
                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(line);
    if (!m.hasMatch()) return QString();
    return m.captured(2).isNull() ? m.captured(1).trimmed() : m.captured(2);
}

constexpr qint64 kMaxParts = 1000;
constexpr qint64 kMaxHeadBytes = 16 * 1024;
constexpr qsizetype kStartBytes = 64;

}  // namespace

QList<LoggedPart> multipartParts(const QList<BodyPiece>& pieces, const QByteArray& boundary,
                                 qint64 textLimit, bool* complete) {
    QList<LoggedPart> parts;
    if (complete) *complete = false;
    if (boundary.isEmpty()) return parts;
    const PieceStream body(pieces);
    const QByteArray dash = "--" + boundary;
    const QByteArray delimiter = "\r\n" + dash;

    // The first delimiter opens the body, or follows a preamble and a CRLF.
    qint64 at = 0;
    if (body.bytes(0, dash.size()) == dash) {
        at = dash.size();
    } else {
        const qint64 first = body.find(delimiter, 0);
        if (first < 0) return parts;
        at = first + delimiter.size();
    }

    while (parts.size() < kMaxParts) {
        if (body.bytes(at, 2) == "--") {
            if (complete) *complete = true;
            break;
        }
        if (body.bytes(at, 2) == "\r\n") at += 2;
        const qint64 headEnd = body.find("\r\n\r\n", at);
        if (headEnd < 0 || headEnd - at > kMaxHeadBytes) break;
        const QString head = QString::fromUtf8(body.bytes(at, headEnd - at));
        const qint64 contentStart = headEnd + 4;
        const qint64 next = body.find(delimiter, contentStart);
        if (next < 0) break;

        LoggedPart part;
        for (const QString& line : head.split(QStringLiteral("\r\n"))) {
            const qsizetype colon = line.indexOf(u':');
            if (colon < 0) continue;
            const QString field = line.left(colon).trimmed();
            const QString value = line.mid(colon + 1).trimmed();
            if (field.compare(u"Content-Disposition", Qt::CaseInsensitive) == 0) {
                part.name = dispositionParam(value, QStringLiteral("name"));
                const QString file = dispositionParam(value, QStringLiteral("filename"));
                part.hasFileName = !file.isNull();
                part.fileName = file;
            } else if (field.compare(u"Content-Type", Qt::CaseInsensitive) == 0) {
                part.contentType = value;
            }
        }
        part.size = next - contentStart;
        part.sourceFile = body.fileCovering(contentStart, part.size);
        part.start = body.bytes(contentStart, std::min<qint64>(part.size, kStartBytes));
        if (!part.hasFileName && part.sourceFile.isEmpty()) {
            QByteArray value = body.bytes(contentStart, std::min(part.size, textLimit));
            // The uploader ends a text value with a CRLF of its own, as the platform reads it.
            if (value.size() == part.size && value.endsWith("\r\n")) value.chop(2);
            part.text = QString::fromUtf8(value);
        }
        parts.append(part);
        at = next + delimiter.size();
    }
    return parts;
}

namespace {

QString percentDecoded(QByteArrayView text) {
    return QString::fromUtf8(PercentDecodedBytes(text, false));
}

}  // namespace

QList<FormField> formFields(const QByteArray& body) {
    QList<FormField> fields;
    if (body.isEmpty()) return fields;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        // "a&b" in a value goes out unescaped: a piece that is no name=value
        // belongs to the value before it, as the platform reads it.
        if (eq < 0 && !fields.isEmpty())
            fields.last().value += u'&' + percentDecoded(pair);
        else if (eq < 0)
            fields.append({percentDecoded(pair), QString()});
        else
            fields.append({percentDecoded(QByteArrayView(pair).first(eq)),
                           percentDecoded(QByteArrayView(pair).sliced(eq + 1))});
    }
    return fields;
}

}  // namespace BodyDescription
