#pragma once

#include <sys/stat.h>

#include <optional>

#include "http/BodyFileError.h"
#include "http/RequestBody.h"

// Reads a RequestBody front to back for the transfer, file pieces straight
// from disk into the caller's buffer, so the body is never held whole.
// Every file is checked against the size the body was assembled with before
// anything is sent; while it is read, the open file must stay the file that
// was checked, with that size and unmodified, or reading stops with a failure.
class BodyReader {
public:
    // Throws BodyFileError when a file is missing or no longer has its size.
    explicit BodyReader(const RequestBody& body);
    ~BodyReader();
    BodyReader(const BodyReader&) = delete;
    BodyReader& operator=(const BodyReader&) = delete;

    qint64 size() const { return m_size; }
    const RequestBody& body() const { return m_body; }

    // Up to max bytes of the body from the current position; 0 at the end,
    // -1 when a file failed (see failure()).
    qint64 read(char* dest, qint64 max);
    // Back (or forward) to a position, for a resent body. false if out of range.
    bool seek(qint64 position);

    const std::optional<BodyFileError>& failure() const { return m_failure; }

private:
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified{};
    };

    bool openPiece();
    bool finishPiece();
    void closeFile();
    qint64 fail(BodyFileError::Kind kind, const QString& message);

    const RequestBody& m_body;
    QList<Identity> m_checked;  // per piece, from the check before sending
    qint64 m_size = 0;
    qsizetype m_piece = 0;  // the piece being read
    qint64 m_offset = 0;    // within that piece
    int m_fd = -1;          // the open file of the current file piece
    Identity m_open;        // of m_fd when it was opened
    std::optional<BodyFileError> m_failure;
};
