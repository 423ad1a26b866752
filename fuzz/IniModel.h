#pragma once

// A plain model of the settings file for the fuzz oracle, written on its own
// from the file's rules and sharing nothing with the engine it checks: a line
// ends at CR, LF or CRLF; ";" and "#" start comments; "[name]" opens a
// section; names match ignoring the case of ASCII letters only, after spaces
// and leading U+FEFF marks; a value ends at a Ctrl-Z and loses the blanks
// around it and one pair of quotes. Names in a line that is not UTF-8 (GB18030) are not modelled,
// nor where such a line's section header ends: a lookup that meets one is
// Unknown.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace IniModel {

struct Line {
    QByteArray content;
    QByteArray end;  // "", "\r", "\n" or "\r\n"
    bool operator==(const Line&) const = default;
};

inline QList<Line> lines(const QByteArray& text) {
    QList<Line> out;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype stop = start;
        while (stop < text.size() && text[stop] != '\r' && text[stop] != '\n') ++stop;
        Line line{text.mid(start, stop - start), {}};
        if (stop < text.size()) line.end = text.mid(stop, text.mid(stop, 2) == "\r\n" ? 2 : 1);
        out.append(line);
        start = stop + line.end.size();
    }
    return out;
}

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

inline QByteArray trimBlanks(const QByteArray& b) {
    qsizetype from = 0, to = b.size();
    while (from < to && isBlank(b[from])) ++from;
    while (to > from && isBlank(b[to - 1])) --to;
    return b.mid(from, to - from);
}

// How a value written reads back.
inline QByteArray readForm(const QByteArray& written) {
    QByteArray v = trimBlanks(written);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

// Unsure: a header whose "]" may be the second byte of a GB18030 character; whether it
// closes the header is left to the engine.
enum class Kind { Blank, Comment, Section, Key, Unsure };

struct Parsed {
    Kind kind = Kind::Blank;
    QByteArray name;
    QByteArray value;
    bool utf8 = true;  // the whole line is valid UTF-8
};

inline Parsed parse(const Line& line, bool firstLine) {
    Parsed p;
    p.utf8 = QByteArrayView(line.content).isValidUtf8();
    QByteArray c = line.content;
    if (firstLine && c.startsWith("\xEF\xBB\xBF")) c = c.mid(3);
    c = trimBlanks(c);
    if (c.isEmpty()) return p;
    if (c[0] == ';' || c[0] == '#') {
        p.kind = Kind::Comment;
        return p;
    }
    const qsizetype close = c[0] == '[' ? c.indexOf(']', 1) : -1;
    bool asciiBeforeClose = true;
    for (qsizetype i = 1; i < close; ++i) asciiBeforeClose = asciiBeforeClose && c[i] >= 0;
    if (close > 0 && !p.utf8 && !asciiBeforeClose) {
        p.kind = Kind::Unsure;
        return p;
    }
    if (close > 0) {
        p.kind = Kind::Section;
        p.name = trimBlanks(c.mid(1, close - 1));
        return p;
    }
    p.kind = Kind::Key;
    const qsizetype eq = c.indexOf('=');
    p.name = eq < 0 ? c : trimBlanks(c.left(eq));
    if (eq >= 0) {
        QByteArray written = c.mid(eq + 1);
        const qsizetype ctrlZ = written.indexOf('\x1A');  // ends the value
        if (ctrlZ >= 0) written.truncate(ctrlZ);
        p.value = readForm(written);
    }
    return p;
}

inline QString normalName(QString name) {
    name = name.trimmed();
    while (name.startsWith(QChar(0xFEFF))) name = name.mid(1).trimmed();
    return name;
}

enum class Match { No, Yes, Unknown };

inline Match sameName(const QByteArray& inFile, bool lineIsUtf8, const QString& asked) {
    const QString want = normalName(asked);
    if (want.isEmpty()) return Match::No;
    bool ascii = true;
    for (const char c : inFile) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii && !lineIsUtf8) return Match::Unknown;
    const QString have = normalName(QString::fromUtf8(inFile));
    if (have.size() != want.size()) return Match::No;
    for (qsizetype i = 0; i < have.size(); ++i) {
        char16_t a = have[i].unicode(), b = want[i].unicode();
        if (a >= u'A' && a <= u'Z') a += 32;
        if (b >= u'A' && b <= u'Z') b += 32;
        if (a != b) return Match::No;
    }
    return Match::Yes;
}

struct Lookup {
    Match found = Match::No;
    QByteArray value;
    bool utf8 = true;  // the value's line is valid UTF-8
};

// The first key of the first section of that name.
inline Lookup find(const QByteArray& text, const QString& section, const QString& key) {
    const QList<Line> all = lines(text);
    bool inSection = false;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Parsed p = parse(all[i], i == 0);
        if (p.kind == Kind::Unsure) return {Match::Unknown, {}, false};
        if (p.kind == Kind::Section) {
            if (inSection) return {};
            const Match m = sameName(p.name, p.utf8, section);
            if (m == Match::Unknown) return {Match::Unknown, {}, false};
            inSection = m == Match::Yes;
            continue;
        }
        if (!inSection || p.kind != Kind::Key) continue;
        const Match m = sameName(p.name, p.utf8, key);
        if (m != Match::No) return {m, p.value, p.utf8};
    }
    return {};
}

struct Name {
    QString section;
    QString key;
};

// Section and key names of the UTF-8 lines, as a reader would ask for them.
inline QList<Name> names(const QByteArray& text, qsizetype most = 64) {
    QList<Name> out;
    const QList<Line> all = lines(text);
    QString section;
    bool sectionKnown = false;
    for (qsizetype i = 0; i < all.size() && out.size() < most; ++i) {
        const Parsed p = parse(all[i], i == 0);
        if (p.kind == Kind::Unsure) sectionKnown = false;
        if (p.kind == Kind::Section) {
            section = QString::fromUtf8(p.name);
            sectionKnown = p.utf8;
        } else if (p.kind == Kind::Key && sectionKnown && p.utf8 && !section.isEmpty()) {
            out.append({section, QString::fromUtf8(p.name)});
        }
    }
    return out;
}

inline bool breaksLine(const QString& s) {
    return s.contains(u'\r') || s.contains(u'\n') || s.contains(QChar(0));
}

// What may be written so that it reads back as given.
inline bool writable(const QString& section, const QString& key, const QString& value) {
    const QString s = normalName(section), k = normalName(key);
    if (s.isEmpty() || k.isEmpty() || breaksLine(section) || breaksLine(key) || breaksLine(value))
        return false;
    if (s.contains(u']') || k.contains(u'=') || value.contains(u'\x1A')) return false;
    return k[0] != u';' && k[0] != u'#' && k[0] != u'[';
}

// The line end new lines take: the file's first, LF for a file without one.
inline QByteArray lineEndOf(const QByteArray& text) {
    for (const Line& line : lines(text))
        if (!line.end.isEmpty()) return line.end;
    return "\n";
}

}  // namespace IniModel
