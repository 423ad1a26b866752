/*
 * Streams a request body made of memory and file pieces into a caller's buffer, and turns a
 * detected change in a file into a failure. The constructor checks each file and notes its
 * identity before a byte is read. read() then walks the pieces in order, opening a file when it is
 * reached and checking it again after its last byte. Piece index, offset and open descriptor form
 * the position that read() and seek() share. The first failure is kept and ends further reading
 * and seeking.
 */
#include "http/BodyReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

using Kind = BodyFileError::Kind;

QString reasonOf(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

// Keeps a reference to body, so the body must outlive the reader. m_checked gets one entry per
// piece, so that one index serves both lists; entries of memory pieces stay at their defaults.
BodyReader::BodyReader(const RequestBody& body) : m_body(body) {
    m_checked.resize(body.pieces.size());
    for (qsizetype i = 0; i < body.pieces.size(); ++i) {
        const BodyPiece& piece = body.pieces.at(i);
        m_size += piece.size();
        if (!piece.isFile()) continue;
        struct stat st {};
        if (::stat(QFile::encodeName(piece.filePath).constData(), &st) != 0) {
            // errno is copied first, because building the message may overwrite it.
            const int error = errno;
            throw BodyFileError(
                Kind::Unreadable, piece.filePath,
                QStringLiteral("无法读取文件 \"%1\"：%2").arg(piece.filePath, reasonOf(error)));
        }
        if (st.st_size != piece.fileSize)
            throw BodyFileError(Kind::ChangedBeforeSending, piece.filePath,
                                QStringLiteral("文件 \"%1\" 在准备上传之后大小变了（原为 %2 字节，"
                                               "现为 %3 字节），什么也没有发送")
                                    .arg(piece.filePath)
                                    .arg(piece.fileSize)
                                    .arg(static_cast<qint64>(st.st_size)));
        m_checked[i] = {st.st_dev, st.st_ino, st.st_mtim};
    }
}

BodyReader::~BodyReader() { closeFile(); }

void BodyReader::closeFile() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

// Records the failure against the current piece, so m_piece must still point at the file
// concerned. The -1 lets read() pass the result straight on.
qint64 BodyReader::fail(Kind kind, const QString& message) {
    m_failure.emplace(kind, m_body.pieces.at(m_piece).filePath, message, true);
    closeFile();
    return -1;
}

bool BodyReader::openPiece() {
    const BodyPiece& piece = m_body.pieces.at(m_piece);
    const QString& path = piece.filePath;
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        const int error = errno;
        fail(Kind::Unreadable,
             QStringLiteral("无法读取文件 \"%1\"：%2，上传已中止").arg(path, reasonOf(error)));
        return false;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        const int error = errno;
        fail(Kind::Unreadable,
             QStringLiteral("无法读取文件 \"%1\"：%2，上传已中止").arg(path, reasonOf(error)));
        return false;
    }
    // A file renamed over the path keeps the name but has another inode. The descriptor is
    // compared, not the path, as the bytes come from it.
    const Identity& checked = m_checked.at(m_piece);
    if (st.st_dev != checked.device || st.st_ino != checked.inode) {
        fail(Kind::Replaced,
             QStringLiteral("文件 \"%1\" 在发送期间被另一个文件替换了，上传已中止").arg(path));
        return false;
    }
    if (st.st_size != piece.fileSize) {
        fail(st.st_size < piece.fileSize ? Kind::Shrank : Kind::Grew,
             QStringLiteral(
                 "文件 \"%1\" 在发送期间大小变了（原为 %2 字节，现为 %3 字节），上传已中止")
                 .arg(path)
                 .arg(piece.fileSize)
                 .arg(static_cast<qint64>(st.st_size)));
        return false;
    }
    m_open = {st.st_dev, st.st_ino, st.st_mtim};
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

// After the last byte of a file: nothing may follow it (a file that grew, or
// one such as /proc's that tells no size), and it must not have changed.
bool BodyReader::finishPiece() {
    const BodyPiece& piece = m_body.pieces.at(m_piece);
    char extra;
    ssize_t n;
    do {
        // Reads one byte just past the expected end: for a file of 100 bytes at offset 100, where
        // 0 means nothing follows.
        n = ::pread(m_fd, &extra, 1, piece.fileSize);
    } while (n < 0 && errno == EINTR);
    struct stat st {};
    const bool statted = ::fstat(m_fd, &st) == 0;
    if (n > 0 || (statted && st.st_size > piece.fileSize)) {
        fail(Kind::Grew,
             QStringLiteral("文件 \"%1\" 在发送期间变长了，上传已中止").arg(piece.filePath));
        return false;
    }
    if (statted && st.st_size < piece.fileSize) {
        fail(Kind::Shrank,
             QStringLiteral("文件 \"%1\" 在发送期间变短了，上传已中止").arg(piece.filePath));
        return false;
    }
    if (n < 0 || !statted) {
        const int error = errno;
        fail(Kind::Unreadable, QStringLiteral("无法读取文件 \"%1\"：%2，上传已中止")
                                   .arg(piece.filePath, reasonOf(error)));
        return false;
    }
    // Catches a rewrite in place that left the size as it was.
    if (!sameTime(st.st_mtim, m_open.modified)) {
        fail(Kind::Modified,
             QStringLiteral("文件 \"%1\" 在发送期间被修改了，上传已中止").arg(piece.filePath));
        return false;
    }
    closeFile();
    return true;
}

// One call may span pieces: with 3 bytes in memory, then a 5-byte file, and max 4, it copies 3,
// opens the file, copies 1 and returns 4 with m_offset at 1. The file stays open for the next
// call.
qint64 BodyReader::read(char* dest, qint64 max) {
    if (m_failure) return -1;
    qint64 done = 0;
    while (done < max && m_piece < m_body.pieces.size()) {
        const BodyPiece& piece = m_body.pieces.at(m_piece);
        if (piece.isFile() && m_fd < 0 && !openPiece()) return -1;
        const qint64 want = std::min(piece.size() - m_offset, max - done);
        if (want > 0) {
            qint64 n = want;
            if (!piece.isFile()) {
                std::memcpy(dest + done, piece.bytes.constData() + m_offset,
                            static_cast<size_t>(want));
            } else {
                n = ::pread(m_fd, dest + done, static_cast<size_t>(want), m_offset);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    const int error = errno;
                    return fail(Kind::Unreadable,
                                QStringLiteral("无法读取文件 \"%1\"：%2，上传已中止")
                                    .arg(piece.filePath, reasonOf(error)));
                }
                // want is above zero here, so 0 means the file ended before its expected size.
                if (n == 0)
                    return fail(Kind::Shrank,
                                QStringLiteral("文件 \"%1\" 在发送期间变短了，上传已中止")
                                    .arg(piece.filePath));
            }
            done += n;
            m_offset += n;
        }
        // The check runs in the call that read the last byte, so on failure -1 replaces the count
        // of bytes copied. An empty file gets here without a read and is checked too.
        if (m_offset == piece.size()) {
            if (piece.isFile() && !finishPiece()) return -1;
            ++m_piece;
            m_offset = 0;
        }
    }
    return done;
}

bool BodyReader::seek(qint64 position) {
    // A body that failed is not sent again.
    if (m_failure || position < 0 || position > m_size) return false;
    closeFile();
    qint64 start = 0;
    m_piece = 0;
    while (m_piece < m_body.pieces.size()) {
        const qint64 size = m_body.pieces.at(m_piece).size();
        // Stops at an empty piece instead of skipping it, so an empty file is still checked. With
        // pieces of 10, 0 and 5 bytes, position 10 stops at the second, and 15 passes all three,
        // after which read() returns 0.
        if (position < start + size || (size == 0 && position == start)) break;
        start += size;
        ++m_piece;
    }
    m_offset = position - start;
    return true;
}
