#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// A request body as the ordered pieces it is sent from: bytes held in memory,
// or a whole regular file read while the body goes out. A large upload is
// then never assembled in memory, and whoever looks at the body afterwards
// (the request log) sees its parts without a copy of the file's bytes.
struct BodyPiece {
    QByteArray bytes;  // used when filePath is empty
    QString filePath;  // a file sent as it is, byte for byte
    qint64 fileSize = 0;  // the size taken when the body was assembled

    bool isFile() const { return !filePath.isEmpty(); }
    qint64 size() const { return isFile() ? fileSize : bytes.size(); }
};

struct RequestBody {
    QList<BodyPiece> pieces;

    qint64 size() const {
        qint64 total = 0;
        for (const BodyPiece& piece : pieces) total += piece.size();
        return total;
    }
};
