#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <vector>

// The request body as a list of chunks that is laid out in one allocation of
// exactly the right size: files are sized now and read straight into place
// later, so even a file of a gigabyte is held once.
class BodyBuffer {
  public:
    void append(QByteArray bytes);
    // Throws UploadError naming the file when it is missing or not a regular file.
    void appendFile(const QString& path);

    qint64 size() const { return m_size; }

    // The concatenation of every chunk. Throws UploadError naming the file when
    // a file cannot be read or no longer has the size it had when appended.
    QByteArray assemble() const;

  private:
    struct Chunk {
        QByteArray bytes;
        QString path;  // empty for an in-memory chunk
        qint64 fileSize = 0;
    };

    void grow(qint64 by);
    static void readFileInto(const Chunk& chunk, char* dest);

    std::vector<Chunk> m_chunks;
    qint64 m_size = 0;
};
