#pragma once

#include <QByteArray>
#include <QtGlobal>

// Bytes kept for a look later: all of them up to a limit, past it only the
// first and the last bytes and the length, so a huge body costs the log a
// small, fixed amount of memory.
struct KeptBytes {
    QByteArray head;  // every byte when complete()
    QByteArray tail;  // empty when complete()
    qint64 size = 0;  // of the whole

    bool complete() const { return head.size() == size; }

    // A body within the limit is shared, not copied.
    static KeptBytes keep(const QByteArray& bytes, qint64 limit) {
        KeptBytes kept;
        kept.size = bytes.size();
        if (bytes.size() <= limit) {
            kept.head = bytes;
        } else {
            const qsizetype half = qsizetype(limit / 2);
            kept.head = bytes.left(half);
            kept.tail = bytes.right(half);
        }
        return kept;
    }
};
