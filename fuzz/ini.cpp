// The INI engine on fuzzed file bytes. Input: four lines, then the file.
//   control  byte 0: bit 0 takes section and key from the file's own names
//            (bits 2-6 pick which), bits 1 and 7 both set go through IniFile
//            on disk (slow: it syncs);
//            byte 1: the byte limit for the truncated read
//   section, key, value  UTF-8
// Checked against a model of the file of its own (IniModel.h), not the engine:
// a read finds what the model finds; a written value reads back in the model;
// every line but the one changed (or the ones added) stays byte for byte with
// its own CR, LF or CRLF, and added lines take the file's line end (CRLF where
// a lone CR would join the empty LF line after it); every other
// key reads as before; writing the same value again changes nothing; a cut
// keeps whole characters, and its text is the start of the text of the whole.
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "fuzz/FuzzCheck.h"
#include "fuzz/IniModel.h"
#include "settings/IniFile.h"
#include "settings/IniText.h"
#include "text/NarrowText.h"

namespace {

using IniModel::Match;

struct Name {
    QString section;
    QString key;
};

std::string describe(const QByteArray& before, const QByteArray& after, const Name& n,
                     const QString& value) {
    return "section " + FuzzCheck::shown(n.section) + " key " + FuzzCheck::shown(n.key) +
           " value " + FuzzCheck::shown(value) + "\nbefore " + FuzzCheck::shown(before) +
           "\nafter  " + FuzzCheck::shown(after);
}

void checkRead(const QByteArray& text, const Name& n) {
    const IniModel::Lookup model = IniModel::find(text, n.section, n.key);
    const std::optional<QByteArray> found = IniText::value(text, n.section, n.key);
    const auto what = [&] {
        return "read " + (found ? FuzzCheck::shown(*found) : std::string("nothing")) + "\n" +
               describe(text, text, n, {});
    };
    if (found) {
        FUZZ_CHECK(!found->contains('\n') && !found->contains('\r'), "value spans lines " + what());
    }
    if (model.found == Match::Unknown) return;
    FUZZ_CHECK(found.has_value() == (model.found == Match::Yes), "found differs " + what());
    if (found)
        FUZZ_CHECK(*found == model.value,
                   "model reads " + FuzzCheck::shown(model.value) + " " + what());
}

// The cut of a UTF-8 line: the longest prefix that ends between characters.
QByteArray utf8Cut(const QByteArray& value, qsizetype maxBytes) {
    if (maxBytes <= 0) return {};
    if (value.size() <= maxBytes) return value;
    qsizetype cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
    return value.left(cut);
}

void checkCut(const QByteArray& text, const Name& n, qsizetype maxBytes) {
    const std::optional<IniText::Value> found = IniText::find(text, n.section, n.key);
    if (!found) return;
    const IniModel::Lookup model = IniModel::find(text, n.section, n.key);
    const QByteArray& value = found->bytes;
    const QByteArray cut = NarrowText::truncateBytes(value, maxBytes, found->encoding);
    const std::string what = "value " + FuzzCheck::shown(value) + " limit " +
                             std::to_string(maxBytes) + " gave " + FuzzCheck::shown(cut);
    if (model.found == Match::Yes && model.utf8) {
        FUZZ_CHECK(found->encoding == NarrowText::Encoding::Utf8, "UTF-8 line not UTF-8: " + what);
        FUZZ_CHECK(cut == utf8Cut(value, maxBytes), "UTF-8 cut elsewhere: " + what);
    }
    FUZZ_CHECK(value.startsWith(cut), "not a prefix: " + what);
    FUZZ_CHECK(cut.size() <= qMax<qsizetype>(maxBytes, 0), "too long: " + what);
    if (value.size() <= maxBytes)
        FUZZ_CHECK(cut == value, "cut a value that fits: " + what);
    else
        FUZZ_CHECK(cut.size() >= maxBytes - 3, "cut more than one character: " + what);
    // Whatever the length, a line reads the same way: the cut's text starts the whole's.
    const QString whole = NarrowText::decode(value, found->encoding);
    const QString part = NarrowText::decode(cut, found->encoding);
    FUZZ_CHECK(whole.startsWith(part), "the cut reads otherwise: " + FuzzCheck::shown(part) +
                                           " of " + FuzzCheck::shown(whole) + " " + what);
}

void checkWrite(const QByteArray& text, const Name& n, const QString& value) {
    const QByteArray narrow = value.toUtf8();
    const QByteArray out = IniText::withValue(text, n.section, n.key, narrow);
    const auto what = [&] { return describe(text, out, n, value); };

    const IniModel::Lookup before = IniModel::find(text, n.section, n.key);
    const IniModel::Lookup back = IniModel::find(out, n.section, n.key);
    if (back.found != Match::Unknown) {
        FUZZ_CHECK(back.found == Match::Yes, "written key not found\n" + what());
        FUZZ_CHECK(back.value == IniModel::readForm(narrow),
                   "read back " + FuzzCheck::shown(back.value) + "\n" + what());
    }
    FUZZ_CHECK(IniText::withValue(out, n.section, n.key, narrow) == out,
               "writing again changed the text\n" + what());

    // Lines outside the edit are untouched, each with its own line end.
    const QList<IniModel::Line> a = IniModel::lines(text);
    const QList<IniModel::Line> b = IniModel::lines(out);
    qsizetype p = 0;
    while (p < a.size() && p < b.size() && a[p] == b[p]) ++p;
    qsizetype q = 0;
    while (q < a.size() - p && q < b.size() - p && a[a.size() - 1 - q] == b[b.size() - 1 - q]) ++q;
    const qsizetype changedA = a.size() - p - q;
    const qsizetype changedB = b.size() - p - q;
    const QByteArray eol = IniModel::lineEndOf(text);
    if (before.found == Match::Yes) {
        FUZZ_CHECK(changedA <= 1 && changedB == changedA,
                   "replacing touched other lines\n" + what());
        if (changedA == 1) FUZZ_CHECK(a[p].end == b[p].end, "line end changed\n" + what());
    } else if (before.found == Match::No) {
        FUZZ_CHECK(changedA <= 1 && changedB >= 1 && changedB <= changedA + 2,
                   "adding touched other lines\n" + what());
        if (changedA == 1) {
            // Only a last line without a line end may gain one.
            FUZZ_CHECK(p == a.size() - 1 && a[p].end.isEmpty() && b[p].content == a[p].content &&
                           b[p].end == eol,
                       "a line other than the last changed\n" + what());
        }
        for (qsizetype i = p; i < p + changedB; ++i) {
            const bool last = i == b.size() - 1;
            // A lone CR before an empty LF line would join it; the pair keeps that line.
            const bool pairBeforeLf = eol == "\r" && b[i].end == "\r\n" && !last &&
                                      b[i + 1].content.isEmpty() && b[i + 1].end == "\n";
            FUZZ_CHECK(b[i].end == eol || (last && b[i].end.isEmpty()) || pairBeforeLf,
                       "an added line with another line end\n" + what());
        }
    }

    // Every other key reads as it did.
    for (const IniModel::Name& other : IniModel::names(text)) {
        const Match sameSection = IniModel::sameName(other.section.toUtf8(), true, n.section);
        const Match sameKey = IniModel::sameName(other.key.toUtf8(), true, n.key);
        if (sameSection != Match::No && sameKey != Match::No) continue;
        const IniModel::Lookup was = IniModel::find(text, other.section, other.key);
        const IniModel::Lookup now = IniModel::find(out, other.section, other.key);
        if (was.found == Match::Unknown || now.found == Match::Unknown) continue;
        FUZZ_CHECK(was.found == now.found && was.value == now.value,
                   "key " + FuzzCheck::shown(other.section) + "/" + FuzzCheck::shown(other.key) +
                       " changed\n" + what());
    }
}

// The same through a real file: IniFile reads what the engine finds, cut and
// read as its line reads, and a write stores exactly what the engine computes.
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
    const IniFile::Value read = ini.readValue(n.section, n.key, maxBytes);
    // A file starting with a UTF-16 or UTF-32 mark, or with a zero byte first or
    // second (UTF-16 without a mark), is another form; only narrow files here.
    const bool narrow = !text.startsWith("\xFF\xFE") && !text.startsWith("\xFE\xFF") &&
                        !text.startsWith(QByteArray("\x00\x00\xFE\xFF", 4)) &&
                        !(text.size() >= 2 && (text[0] == '\0' || text[1] == '\0'));
    if (narrow) {
        const std::optional<IniText::Value> found = IniText::find(text, n.section, n.key);
        const QByteArray want =
            found ? NarrowText::truncateBytes(found->bytes, maxBytes, found->encoding)
                  : QByteArray();
        FUZZ_CHECK(read.bytes == want, "IniFile read " + FuzzCheck::shown(read.bytes) + "\n" +
                                           describe(text, text, n, value));
        const IniModel::Lookup model = IniModel::find(text, n.section, n.key);
        if (model.found == Match::Yes && model.utf8) {
            FUZZ_CHECK(read.text == QString::fromUtf8(utf8Cut(model.value, maxBytes)),
                       "IniFile text " + FuzzCheck::shown(read.text) + "\n" +
                           describe(text, text, n, value));
        }
    }
    const IniFile::Written stored = ini.writeValue(n.section, n.key, value);
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly), "cannot read back " + path.toStdString());
    const QByteArray now = file.readAll();
    if (!narrow) return;
    FUZZ_CHECK((stored != IniFile::Written::Refused) == IniModel::writable(n.section, n.key, value),
               "writeValue refused or stored wrongly\n" + describe(text, now, n, value));
    const QByteArray want = stored != IniFile::Written::Refused
                                ? IniText::withValue(text, n.section, n.key, value.toUtf8())
                                : text;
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
        const QList<IniModel::Name> names = IniModel::names(text);
        if (!names.isEmpty()) {
            const IniModel::Name& picked = names[((flags >> 2) & 31) % names.size()];
            name = {picked.section, picked.key};
        }
    }

    checkRead(text, name);
    checkCut(text, name, maxBytes);
    const bool writable = IniModel::writable(name.section, name.key, value);
    FUZZ_CHECK(IniText::isWritable(name.section, name.key, value) == writable,
               "isWritable differs\n" + describe(text, text, name, value));
    if (writable) checkWrite(text, name, value);
    if ((flags & 0x82) == 0x82) checkOnDisk(text, name, value, maxBytes);
    return 0;
}
