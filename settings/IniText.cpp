#include "settings/IniText.h"

#include "text/Gb18030.h"
#include "text/NarrowText.h"

#include <QByteArrayView>
#include <QList>

#include <cstring>
#include <utility>

namespace {

constexpr char kCtrlZ = '\x1A';

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

bool isAscii(QByteArrayView bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

struct Span {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype size() const { return end - begin; }
};

Span trimmed(const char* data, qsizetype begin, qsizetype end) {
    while (begin < end && isSpace(data[begin])) ++begin;
    while (end > begin && isSpace(data[end - 1])) --end;
    return {begin, end};
}

enum class Kind { Blank, Comment, Section, Key };

struct Line {
    qsizetype begin = 0;  // first byte of the line
    qsizetype end = 0;    // end of its content, before CR LF
    qsizetype next = 0;   // first byte of the next line
    Kind kind = Kind::Blank;
    Span name;              // section or key name, trimmed
    qsizetype equals = -1;  // the "=" of a key line, if it has one
    Span value;             // a key's value, trimmed

    bool terminated = false;  // the line has a CR, LF or CRLF of its own

    bool hasLineEnd() const { return terminated; }
};

// Splits at CR, LF or CRLF, as the profile functions do; the line end is kept
// out of the line's content. One pass, no copies.
class LineReader {
public:
    explicit LineReader(const QByteArray& text) : m_data(text.constData()), m_size(text.size()) {}

    bool atEnd() const { return m_pos >= m_size; }

    Line next() {
        Line line;
        line.begin = m_pos;
        qsizetype end = m_pos;
        while (end < m_size && m_data[end] != '\n' && m_data[end] != '\r') ++end;
        line.end = end;
        line.terminated = end < m_size;
        if (end < m_size && m_data[end] == '\r' && end + 1 < m_size && m_data[end + 1] == '\n')
            ++end;
        line.next = line.terminated ? end + 1 : m_size;
        m_pos = line.next;
        classify(line);
        return line;
    }

private:
    void classify(Line& line) const {
        qsizetype start = line.begin;
        // A byte-order mark, as editors on the reference platform write it, is not part of the
        // line.
        if (start == 0 && line.end >= 3 && std::memcmp(m_data, "\xEF\xBB\xBF", 3) == 0) start = 3;
        const Span content = trimmed(m_data, start, line.end);
        if (content.size() == 0) return;
        const char first = m_data[content.begin];
        if (first == ';' || first == '#') {
            line.kind = Kind::Comment;
            return;
        }
        if (first == '[') {
            const qsizetype close = sectionClose(line, content);
            if (close >= 0) {
                line.kind = Kind::Section;
                line.name = trimmed(m_data, content.begin + 1, close);
                return;
            }
        }
        // Anything else is a key, with or without "=" (a bare name is a key without a value).
        line.kind = Kind::Key;
        const void* eq =
            std::memchr(m_data + content.begin, '=', static_cast<size_t>(content.size()));
        if (eq) {
            line.equals = static_cast<const char*>(eq) - m_data;
            line.name = trimmed(m_data, content.begin, line.equals);
            line.value = trimmed(m_data, line.equals + 1, endOfValue(line.equals + 1, content.end));
        } else {
            line.name = content;
            line.value = {content.end, content.end};
        }
    }

    // Ctrl-Z ends a value, as it ends the text for the profile functions.
    qsizetype endOfValue(qsizetype begin, qsizetype end) const {
        const void* stop = std::memchr(m_data + begin, kCtrlZ, static_cast<size_t>(end - begin));
        return stop ? static_cast<const char*>(stop) - m_data : end;
    }

    // The "]" that closes a section header. In a GB18030 line "]" can be the second byte of a
    // character, which closes nothing, so such a line is walked a character at a time.
    qsizetype sectionClose(const Line& line, Span content) const {
        const char* from = m_data + content.begin + 1;
        const void* found = std::memchr(from, ']', static_cast<size_t>(content.size() - 1));
        if (!found) return -1;
        const qsizetype close = static_cast<const char*>(found) - m_data;
        const QByteArrayView lineBytes(m_data + line.begin, line.end - line.begin);
        if (isAscii(QByteArrayView(from, m_data + close - from)) ||
            NarrowText::encodingOf(lineBytes) != NarrowText::Encoding::Gb18030)
            return close;
        const QByteArrayView rest(m_data + content.begin, content.size());
        for (qsizetype at = 1; at < rest.size(); at += Gb18030::characterLength(rest, at)) {
            if (rest[at] == ']') return content.begin + at;
        }
        return -1;
    }

    const char* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

QString withoutLeadingBom(const QString& name) {
    QString out = name.trimmed();
    while (out.startsWith(QChar(0xFEFF))) out = out.mid(1).trimmed();
    return out;
}

char16_t foldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// Only ASCII letters fold, as the narrow code page of the profile functions
// folds them: KELVIN SIGN is not "K", LONG S is not "s".
bool sameName(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i].unicode()) != foldAscii(b[i].unicode())) return false;
    }
    return true;
}

// Compares names without regard to ASCII case; ASCII names, the usual case, are
// compared as bytes without decoding anything. Others are read in the
// encoding of the line that holds them.
class NameMatcher {
public:
    // A leading U+FEFF is dropped as the UTF-8 decoder drops it from the file's
    // bytes, so that a name written is a name found.
    explicit NameMatcher(const QString& name)
        : m_name(withoutLeadingBom(name.trimmed())),
          m_narrow(NarrowText::toNarrow(m_name)),
          m_ascii(isAscii(m_narrow)) {}

    bool matches(const QByteArray& text, const Line& line, Span span) const {
        if (m_narrow.isEmpty()) return false;  // an empty name names nothing
        const QByteArrayView bytes(text.constData() + span.begin, span.size());
        if (isAscii(bytes)) {
            return m_ascii && bytes.size() == m_narrow.size() &&
                   qstrnicmp(bytes.data(), bytes.size(), m_narrow.constData(), m_narrow.size()) ==
                       0;
        }
        const NarrowText::Encoding encoding = NarrowText::encodingOf(
            QByteArrayView(text.constData() + line.begin, line.end - line.begin));
        // Bytes that read only with replacement characters spell no name anyone wrote.
        if (encoding == NarrowText::Encoding::Utf8WithReplacements && !bytes.isValidUtf8())
            return false;
        return sameName(withoutLeadingBom(NarrowText::decode(bytes, encoding)), m_name);
    }

    const QByteArray& narrow() const { return m_narrow; }

private:
    QString m_name;
    QByteArray m_narrow;
    bool m_ascii;
};

struct Location {
    bool sectionFound = false;
    bool keyFound = false;
    Line key;
    qsizetype insertAt = -1;     // after the section's last key line, or after its header
    bool insertAfterEnd = true;  // the line before insertAt ends with a line break
};

Location locate(const QByteArray& text, const NameMatcher& section, const NameMatcher& key) {
    Location loc;
    LineReader reader(text);
    bool inSection = false;
    while (!reader.atEnd()) {
        const Line line = reader.next();
        if (line.kind == Kind::Section) {
            if (inSection) break;  // only the first matching section counts
            inSection = section.matches(text, line, line.name);
            if (inSection) {
                loc.sectionFound = true;
                loc.insertAt = line.next;
                loc.insertAfterEnd = line.hasLineEnd();
            }
            continue;
        }
        if (!inSection || line.kind != Kind::Key) continue;
        if (key.matches(text, line, line.name)) {
            loc.keyFound = true;
            loc.key = line;
            return loc;
        }
        loc.insertAt = line.next;
        loc.insertAfterEnd = line.hasLineEnd();
    }
    return loc;
}

// Every key line of that name in every section of that name.
QList<Line> locateAll(const QByteArray& text, const NameMatcher& section, const NameMatcher& key) {
    QList<Line> found;
    LineReader reader(text);
    bool inSection = false;
    while (!reader.atEnd()) {
        const Line line = reader.next();
        if (line.kind == Kind::Section)
            inSection = section.matches(text, line, line.name);
        else if (inSection && line.kind == Kind::Key && key.matches(text, line, line.name))
            found.append(line);
    }
    return found;
}

// A value's bytes without one pair of enclosing quotes.
Span unquoted(const QByteArray& text, Span v) {
    if (v.size() >= 2) {
        const char quote = text.at(v.begin);
        if ((quote == '"' || quote == '\'') && text.at(v.end - 1) == quote) {
            ++v.begin;
            --v.end;
        }
    }
    return v;
}

// The file's first line end, so that added lines look like the others; LF for
// a file without one.
QByteArray lineEndOf(const QByteArray& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') return QByteArrayLiteral("\n");
        if (text[i] == '\r') {
            return i + 1 < text.size() && text[i + 1] == '\n' ? QByteArrayLiteral("\r\n")
                                                              : QByteArrayLiteral("\r");
        }
    }
    return QByteArrayLiteral("\n");
}

bool breaksLine(const QString& s) {
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) || s.contains(QChar(0));
}

}  // namespace

namespace IniText {

std::optional<Value> find(const QByteArray& text, const QString& section, const QString& key) {
    const Location loc = locate(text, NameMatcher(section), NameMatcher(key));
    if (!loc.keyFound) return std::nullopt;
    const Span v = unquoted(text, loc.key.value);
    const Line& line = loc.key;
    return Value{text.mid(v.begin, v.size()),
                 NarrowText::encodingOf(
                     QByteArrayView(text.constData() + line.begin, line.end - line.begin))};
}

std::optional<QByteArray> value(const QByteArray& text, const QString& section,
                                const QString& key) {
    std::optional<Value> found = find(text, section, key);
    if (!found) return std::nullopt;
    return std::move(found->bytes);
}

QList<QByteArray> allValues(const QByteArray& text, const QString& section, const QString& key) {
    QList<QByteArray> values;
    for (const Line& line : locateAll(text, NameMatcher(section), NameMatcher(key))) {
        const Span v = unquoted(text, line.value);
        values.append(text.mid(v.begin, v.size()));
    }
    return values;
}

QByteArray withValue(const QByteArray& text, const QString& section, const QString& key,
                     const QByteArray& value) {
    const NameMatcher sectionName(section);
    const NameMatcher keyName(key);
    const Location loc = locate(text, sectionName, keyName);
    const QByteArray eol = lineEndOf(text);
    QByteArray out;
    out.reserve(text.size() + sectionName.narrow().size() + keyName.narrow().size() + value.size() +
                8);

    if (loc.keyFound) {
        const Line& line = loc.key;
        // A value that reads as the one there already: not a byte changes, however
        // the line is spelt.
        const Span old = unquoted(text, line.value);
        const Span asRead = unquoted(value, trimmed(value.constData(), 0, value.size()));
        if (line.equals >= 0 && QByteArrayView(text.constData() + old.begin, old.size()) ==
                                    QByteArrayView(value.constData() + asRead.begin, asRead.size()))
            return text;
        // Keep the line as the file spells it, spaces around "=" included; only
        // the value itself is replaced.
        qsizetype keep = line.equals >= 0 ? line.value.begin : line.name.end;
        qsizetype resume = line.equals >= 0 ? line.value.end : line.name.end;
        if (line.equals >= 0 && line.value.size() == 0) {
            // "code = " stays "code = x": the spaces after "=" stand before the value.
            keep = line.equals + 1;
            while (keep < line.end && isSpace(text.at(keep)) && text.at(keep) != '\r') ++keep;
            resume = keep;
        }
        const QByteArrayView lineBytes(text.constData() + line.begin, line.end - line.begin);
        if (NarrowText::encodingOf(lineBytes) == NarrowText::Encoding::Gb18030) {
            // The new value is UTF-8, so the line will be read as UTF-8: the name goes over
            // to UTF-8 too, or it would read as other characters, or not at all.
            const QByteArrayView name(text.constData() + line.name.begin, line.name.size());
            out.append(text.constData(), line.name.begin);
            out.append(NarrowText::decode(name, NarrowText::Encoding::Gb18030).toUtf8());
            out.append(text.constData() + line.name.end, keep - line.name.end);
        } else {
            out.append(text.constData(), keep);
        }
        if (line.equals < 0) out.append('=');
        out.append(value);
        // What follows the value (spaces, or bytes after a Ctrl-Z) goes over to UTF-8
        // with it, so that it cannot make the line read in another encoding.
        const QByteArrayView tail(text.constData() + resume, line.end - resume);
        if (tail.isValidUtf8())
            out.append(tail);
        else
            out.append(NarrowText::decode(tail, NarrowText::encodingOf(lineBytes)).toUtf8());
        out.append(text.constData() + line.end, text.size() - line.end);
        return out;
    }

    const QByteArray keyLine = keyName.narrow() + '=' + value;
    if (loc.sectionFound) {
        out.append(text.constData(), loc.insertAt);
        if (loc.insertAfterEnd) {
            out.append(keyLine).append(eol);
            // A lone CR before an LF would read as one CRLF and swallow the empty line that
            // follows; end the added line with the whole pair instead.
            if (eol == "\r" && loc.insertAt < text.size() && text.at(loc.insertAt) == '\n')
                out.append('\n');
        } else {
            out.append(eol).append(keyLine);  // the file had no final line break; it still has none
        }
        out.append(text.constData() + loc.insertAt, text.size() - loc.insertAt);
        return out;
    }

    const bool ended = text.isEmpty() || text.endsWith('\n') || text.endsWith('\r');
    out.append(text);
    if (!ended) out.append(eol);
    out.append('[').append(sectionName.narrow()).append(']').append(eol).append(keyLine);
    if (ended) out.append(eol);
    return out;
}

bool isWritable(const QString& section, const QString& key, const QString& value) {
    const QString s = withoutLeadingBom(section);
    const QString k = withoutLeadingBom(key);
    if (s.isEmpty() || k.isEmpty()) return false;
    if (breaksLine(section) || breaksLine(key) || breaksLine(value)) return false;
    if (value.contains(QLatin1Char(kCtrlZ))) return false;  // the value would read cut there
    if (s.contains(QLatin1Char(']')) || k.contains(QLatin1Char('='))) return false;
    // A key line starting like this would read as a comment or a section.
    const QChar first = k.front();
    return first != QLatin1Char(';') && first != QLatin1Char('#') && first != QLatin1Char('[');
}

}  // namespace IniText
