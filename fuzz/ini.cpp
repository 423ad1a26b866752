// The INI engine on fuzzed file bytes. Input: four lines, then the file.
//   control  byte 0: bit 0 takes section and key from the file's own names
//            (bits 2-6 pick which), bits 1 and 7 both set go through IniFile
//            on disk (slow: it syncs);
//            byte 1: the byte limit for the truncated read
//   section, key, value  UTF-8
// Properties: a written value reads back; every line but the one changed (or
// the ones added) stays byte for byte; every other key reads as before;
// writing the same value again changes nothing; truncation keeps whole
// characters.
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "fuzz/FuzzCheck.h"
#include "settings/IniFile.h"
#include "settings/IniText.h"
#include "text/NarrowText.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

QByteArray trimmedBytes(QByteArray b) {
    qsizetype from = 0, to = b.size();
    while (from < to && isBlank(b[from])) ++from;
    while (to > from && isBlank(b[to - 1])) --to;
    return b.mid(from, to - from);
}

// How a written value reads back: blanks around it go, then one pair of quotes.
QByteArray readForm(const QByteArray& written) {
    QByteArray v = trimmedBytes(written);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

// Lines with their terminators, as stored.
QList<QByteArray> rawLines(const QByteArray& text) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype lf = text.indexOf('\n', start);
        const qsizetype end = lf < 0 ? text.size() : lf + 1;
        lines.append(text.mid(start, end - start));
        start = end;
    }
    return lines;
}

struct Name {
    QString section;
    QString key;
};

// Section and key names as a reader of the file would see them.
QList<Name> namesIn(const QByteArray& text) {
    QList<Name> names;
    QString section;
    bool first = true;
    for (QByteArray line : rawLines(text)) {
        if (first && line.startsWith("\xEF\xBB\xBF")) line = line.mid(3);
        first = false;
        if (line.endsWith('\n')) line.chop(1);
        line = trimmedBytes(line);
        if (line.startsWith('[') && line.indexOf(']') > 0) {
            section = NarrowText::fromNarrow(trimmedBytes(line.mid(1, line.indexOf(']') - 1)));
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        const QByteArray key = eq < 0 ? line : trimmedBytes(line.left(eq));
        if (!section.isEmpty()) names.append({section, NarrowText::fromNarrow(key)});
        if (names.size() == 64) break;
    }
    return names;
}

// Names match without regard to case, and a leading U+FEFF (which the UTF-8
// decoder drops from a file's bytes) is no part of a name.
QString nameForm(const QString& name) {
    QString out = name.trimmed();
    while (out.startsWith(QChar(0xFEFF))) out = out.mid(1).trimmed();
    return out;
}

bool sameName(const QString& a, const QString& b) {
    return nameForm(a).compare(nameForm(b), Qt::CaseInsensitive) == 0;
}

std::string describe(const QByteArray& before, const QByteArray& after, const Name& n,
                     const QString& value) {
    return "section " + FuzzCheck::shown(n.section) + " key " + FuzzCheck::shown(n.key) +
           " value " + FuzzCheck::shown(value) + "\nbefore " + FuzzCheck::shown(before) +
           "\nafter  " + FuzzCheck::shown(after);
}

void checkWrite(const QByteArray& text, const Name& n, const QString& value) {
    const QByteArray narrow = NarrowText::toNarrow(value);
    const QByteArray out = IniText::withValue(text, n.section, n.key, narrow);
    const auto what = [&] { return describe(text, out, n, value); };

    const std::optional<QByteArray> back = IniText::value(out, n.section, n.key);
    FUZZ_CHECK(back.has_value(), "written key not found\n" + what());
    FUZZ_CHECK(*back == readForm(narrow), "read back " + FuzzCheck::shown(*back) + "\n" + what());
    FUZZ_CHECK(IniText::withValue(out, n.section, n.key, narrow) == out,
               "writing again changed the text\n" + what());

    // Lines outside the edit are untouched.
    const QList<QByteArray> a = rawLines(text);
    const QList<QByteArray> b = rawLines(out);
    qsizetype p = 0;
    while (p < a.size() && p < b.size() && a[p] == b[p]) ++p;
    qsizetype q = 0;
    while (q < a.size() - p && q < b.size() - p && a[a.size() - 1 - q] == b[b.size() - 1 - q]) ++q;
    const qsizetype changedA = a.size() - p - q;
    const qsizetype changedB = b.size() - p - q;
    const bool hadKey = IniText::value(text, n.section, n.key).has_value();
    if (hadKey) {
        FUZZ_CHECK(changedA <= 1 && changedB == changedA,
                   "replacing touched other lines\n" + what());
        if (changedA == 1) {
            const QByteArray& oldLine = a[p];
            const QByteArray& newLine = b[p];
            const auto ending = [](const QByteArray& l) {
                return l.endsWith("\r\n") ? 2 : (l.endsWith('\n') ? 1 : 0);
            };
            FUZZ_CHECK(ending(oldLine) == ending(newLine), "line end changed\n" + what());
        }
    } else {
        FUZZ_CHECK(changedA <= 1 && changedB >= 1 && changedB <= changedA + 2,
                   "adding touched other lines\n" + what());
        if (changedA == 1) {
            // Only a last line without a line end may gain one.
            FUZZ_CHECK(p == a.size() - 1 && !a[p].endsWith('\n') && b[p].startsWith(a[p]) &&
                           (b[p] == a[p] + "\n" || b[p] == a[p] + "\r\n"),
                       "a line other than the last changed\n" + what());
        }
    }

    // Every other key reads as it did.
    for (const Name& other : namesIn(text)) {
        if (sameName(other.section, n.section) && sameName(other.key, n.key)) continue;
        const auto was = IniText::value(text, other.section, other.key);
        const auto now = IniText::value(out, other.section, other.key);
        FUZZ_CHECK(was == now, "key " + FuzzCheck::shown(other.section) + "/" +
                                   FuzzCheck::shown(other.key) + " changed\n" + what());
    }
}

void checkTruncate(const QByteArray& value, qsizetype maxBytes) {
    const QByteArray cut = NarrowText::truncateBytes(value, maxBytes);
    const std::string what = "value " + FuzzCheck::shown(value) + " limit " +
                             std::to_string(maxBytes) + " gave " + FuzzCheck::shown(cut);
    FUZZ_CHECK(value.startsWith(cut), "not a prefix: " + what);
    FUZZ_CHECK(cut.size() <= maxBytes, "too long: " + what);
    if (value.size() <= maxBytes)
        FUZZ_CHECK(cut == value, "cut a value that fits: " + what);
    else
        FUZZ_CHECK(cut.size() >= maxBytes - 3, "cut more than one character: " + what);
    if (QByteArrayView(value).isValidUtf8())
        FUZZ_CHECK(QByteArrayView(cut).isValidUtf8(), "split a UTF-8 character: " + what);
}

// The same through a real file: reads agree with IniText, a write stores
// exactly what IniText computes.
void checkOnDisk(const QByteArray& text, const Name& n, const QString& value, qsizetype maxBytes) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("setting.ini"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate),
                   "cannot write " + path.toStdString());
        file.write(text);
    }
    const IniFile ini(path);
    const auto inText = IniText::value(text, n.section, n.key);
    const QByteArray read = ini.readValue(n.section, n.key, maxBytes);
    FUZZ_CHECK(read == NarrowText::truncateBytes(inText.value_or(QByteArray()), maxBytes),
               "IniFile read " + FuzzCheck::shown(read) + "\n" + describe(text, text, n, value));
    const bool stored = ini.writeValue(n.section, n.key, value);
    FUZZ_CHECK(stored == IniText::isWritable(n.section, n.key, value),
               "writeValue said " + std::to_string(stored) + "\n" + describe(text, text, n, value));
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly), "cannot read back " + path.toStdString());
    const QByteArray now = file.readAll();
    const QByteArray want =
        stored ? IniText::withValue(text, n.section, n.key, NarrowText::toNarrow(value)) : text;
    FUZZ_CHECK(now == want, "file holds other bytes\n" + describe(text, now, n, value));
}

QByteArray takeLine(QByteArrayView& rest) {
    const qsizetype lf = rest.indexOf('\n');
    const QByteArray line = (lf < 0 ? rest : rest.first(lf)).toByteArray();
    rest = lf < 0 ? QByteArrayView() : rest.sliced(lf + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArrayView rest(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray control = takeLine(rest);
    Name name{QString::fromUtf8(takeLine(rest)), QString::fromUtf8(takeLine(rest))};
    const QString value = QString::fromUtf8(takeLine(rest));
    const QByteArray text = rest.toByteArray();

    const uint8_t flags = control.isEmpty() ? 0 : static_cast<uint8_t>(control[0]);
    const qsizetype maxBytes = control.size() > 1 ? static_cast<uint8_t>(control[1]) : 1439;
    if (flags & 1) {
        const QList<Name> names = namesIn(text);
        if (!names.isEmpty()) name = names[((flags >> 2) & 31) % names.size()];
    }

    const std::optional<QByteArray> found = IniText::value(text, name.section, name.key);
    if (found) {
        FUZZ_CHECK(!found->contains('\n'), "value spans lines: " + FuzzCheck::shown(*found));
        checkTruncate(*found, maxBytes);
    }
    // ini-final-cr: a file ending in a lone CR gets the new line glued onto its last line.
    const bool mutedFinalCr = FuzzCheck::known("ini-final-cr") && text.endsWith('\r');
    // ini-bom-name: a name starting with U+FEFF is written but never matches when read.
    const bool mutedBomName =
        FuzzCheck::known("ini-bom-name") && (name.section.trimmed().startsWith(QChar(0xFEFF)) ||
                                             name.key.trimmed().startsWith(QChar(0xFEFF)));
    if (IniText::isWritable(name.section, name.key, value) && !mutedFinalCr && !mutedBomName)
        checkWrite(text, name, value);
    if ((flags & 0x82) == 0x82 && !mutedFinalCr && !mutedBomName)
        checkOnDisk(text, name, value, maxBytes);
    return 0;
}
