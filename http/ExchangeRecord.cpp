/*
 * Turns one piece of a request body into its logged form; a file that cannot be opened still keeps
 * its path and size, with an empty start.
 */
#include "http/ExchangeRecord.h"

#include <QFile>

#include "http/RequestBody.h"

LoggedPiece LoggedPiece::of(const BodyPiece& piece, qint64 keepBytes) {
    LoggedPiece logged;
    if (piece.isFile()) {
        logged.filePath = piece.filePath;
        logged.fileSize = piece.fileSize;
        QFile file(piece.filePath);
        if (file.open(QIODevice::ReadOnly)) logged.fileStart = file.read(kFileStartBytes);
    } else {
        logged.bytes = KeptBytes::keep(piece.bytes, keepBytes);
    }
    return logged;
}
