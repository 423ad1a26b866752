/*
 * Reads the catalogue in one go, converts it from narrow text and cuts it into lines. Failures to
 * open or read become CatalogueError with Qt's own reason.
 */
#include "explorer/CatalogueFile.h"

#include <QFile>

#include "explorer/CatalogueError.h"
#include "text/NarrowText.h"

namespace CatalogueFile {

QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CatalogueError(
            QStringLiteral("无法打开API接口列表文件：%1（%2）").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll returns just the bytes it got, so a read that broke off shows only in error().
    if (file.error() != QFileDevice::NoError)
        throw CatalogueError(
            QStringLiteral("无法读取API接口列表文件：%1（%2）").arg(path, file.errorString()));
    return splitLines(NarrowText::fromNarrow(bytes));
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype lf = text.indexOf(QLatin1Char('\n'), start);
        if (lf < 0) {
            lines.append(text.mid(start));
            break;
        }
        // Only a CR right before the LF belongs to the terminator.
        qsizetype stop = lf;
        // The test against start keeps an empty line from looking back into the previous one:
        // "a\r\n\nb" gives "a", "" and "b".
        if (stop > start && text.at(stop - 1) == QLatin1Char('\r')) --stop;
        lines.append(text.mid(start, stop - start));
        start = lf + 1;
    }
    return lines;
}

}  // namespace CatalogueFile
