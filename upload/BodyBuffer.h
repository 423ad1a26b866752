#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "http/RequestBody.h"

// The request body as it is built: bytes in memory and whole files, in order.
// Files are only sized and checked here; the sender reads them from disk as
// the body goes out, so a file of a gigabyte costs no memory. assemble()
// gives the same bytes in one block for those who want them whole.
class BodyBuffer {
public:
    void append(const QByteArray& bytes);
    // Throws UploadError naming the file when it is missing, not a regular
    // file, or cannot be opened for reading.
    void appendFile(const QString& path);

    qint64 size() const { return m_size; }
    const RequestBody& body() const { return m_body; }
    RequestBody take() { return std::move(m_body); }

    // The concatenation of every piece. Throws UploadError naming the file when
    // a file cannot be read or no longer has the size it had when appended.
    QByteArray assemble() const { return assemble(m_body); }
    static QByteArray assemble(const RequestBody& body);

private:
    void grow(qint64 by);
    static void readFileInto(const BodyPiece& piece, char* dest);

    RequestBody m_body;
    qint64 m_size = 0;
};
