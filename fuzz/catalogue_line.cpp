// Catalogue text split into lines and each line into its fields, against
// plain splits. The first byte: 'f' reads the rest through a real file
// (CatalogueFile::readLines, narrow text), otherwise as FuzzInput describes.
// CatalogueError is the allowed answer for a line of fewer than five fields or
// one whose documentation path does not begin with "/".
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "explorer/CatalogueError.h"
#include "explorer/CatalogueFile.h"
#include "explorer/CatalogueLine.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "text/NarrowText.h"

namespace {

const QString kRoot = QStringLiteral("http://127.0.0.1:8460");

QStringList referenceLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype lf = text.indexOf(u'\n', start);
        if (lf < 0) {
            lines.append(text.mid(start));
            break;
        }
        qsizetype end = lf;
        if (end > start && text[end - 1] == u'\r') --end;
        lines.append(text.mid(start, end - start));
        start = lf + 1;
    }
    return lines;
}

void checkLine(const QString& line) {
    QStringList fields;
    qsizetype start = 0;
    for (;;) {
        const qsizetype bar = line.indexOf(u'|', start);
        fields.append(line.mid(start, bar < 0 ? -1 : bar - start));
        if (bar < 0) break;
        start = bar + 1;
    }
    // Field 4 is a path on the site: empty, or "/" first; anything else could
    // carry the address to another host.
    const bool onSite = fields.size() >= 5 && (fields[4].isEmpty() || fields[4].front() == u'/');
    try {
        const CatalogueLine parsed = CatalogueLine::parse(line, kRoot);
        FUZZ_CHECK(onSite, "accepted " + FuzzCheck::shown(line));
        FUZZ_CHECK(parsed.path == fields[1] && parsed.param == fields[2] &&
                       parsed.method == fields[3] && parsed.docUrl == kRoot + fields[4],
                   "fields of " + FuzzCheck::shown(line) + ": " + FuzzCheck::shown(parsed.path) +
                       " " + FuzzCheck::shown(parsed.param) + " " +
                       FuzzCheck::shown(parsed.method) + " " + FuzzCheck::shown(parsed.docUrl));
    } catch (const CatalogueError& error) {
        FUZZ_CHECK(!onSite, "refused " + FuzzCheck::shown(line));
        FUZZ_CHECK(!error.message().isEmpty(), "an error without a message");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QStringList lines;
    QString text;
    if (size > 0 && data[0] == 'f') {
        static QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quilloapi.txt"));
        const QByteArray bytes(reinterpret_cast<const char*>(data + 1),
                               static_cast<qsizetype>(size - 1));
        {
            QFile file(path);
            FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate),
                       "cannot write " + path.toStdString());
            file.write(bytes);
        }
        lines = CatalogueFile::readLines(path);
        text = NarrowText::fromNarrow(bytes);
    } else {
        text = FuzzInput::text(data, size,
                               {u"|", u"\n", u"\r", u"\r\n", u"a", u".json", u"=&", u"GET", u"post",
                                u"/", u"\u4E2D", u"\xD83D", u" ", u"\t"});
        lines = CatalogueFile::splitLines(text);
    }
    const QStringList want = referenceLines(text);
    FUZZ_CHECK(lines == want, "lines of " + FuzzCheck::shown(text) + ": got " +
                                  std::to_string(lines.size()) + ", want " +
                                  std::to_string(want.size()));
    // A refused line costs an exception, slow under ASan: a few lines say enough.
    for (qsizetype i = 0; i < lines.size() && i < 16; ++i) checkLine(lines[i]);
    return 0;
}
