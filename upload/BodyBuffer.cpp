/*
 * Collects a request body as an ordered list of pieces, bytes or sized files, and can lay them out
 * in one block. append and appendFile first pass through grow, which adds to the running total, so
 * an oversized body throws before its piece is added. assemble allocates the whole block once and
 * fills it piece by piece, with readFileInto holding each file to the size recorded earlier.
 */
#include "upload/BodyBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "upload/UploadError.h"

namespace {

UploadError unreadable(const QString& path, const QString& reason) {
    return UploadError(QStringLiteral("无法读取文件 \"%1\"：%2").arg(path, reason));
}

// A body of many megabytes is filled once, right after it is allocated: in huge
// pages that costs a few hundred page faults instead of one for every 4 KiB.
void preferHugePages(char* data, qint64 size) {
#ifdef MADV_HUGEPAGE
    constexpr qint64 kWorthIt = qint64(8) << 20;
    if (size < kWorthIt) return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // madvise needs a page-aligned start, so the range shrinks to whole pages inside the block:
    // with 4096-byte pages, data at 10000 gives a begin of 12288, and the end is rounded down. The
    // result is ignored because this is only a hint.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

}  // namespace

void BodyBuffer::grow(qint64 by) {
    // Compared by subtraction, since m_size + by could itself overflow.
    if (by > std::numeric_limits<qsizetype>::max() - m_size)
        throw UploadError(QStringLiteral("上传内容过大，无法放入内存"));
    m_size += by;
}

void BodyBuffer::append(const QByteArray& bytes) {
    grow(bytes.size());
    // Runs of syntax and text become one piece: fewer pieces to send and to log.
    if (!m_body.pieces.isEmpty() && !m_body.pieces.last().isFile())
        m_body.pieces.last().bytes.append(bytes);
    else
        m_body.pieces.append({bytes, QString(), 0});
}

void BodyBuffer::appendFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) throw unreadable(path, QStringLiteral("文件不存在"));
    if (!info.isFile()) throw unreadable(path, QStringLiteral("不是普通文件"));
    // Unreadable files are found now, before anything is sent.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw unreadable(path, file.errorString());
    grow(info.size());
    m_body.pieces.append({QByteArray(), path, info.size()});
}

// dest must have room for piece.fileSize bytes.
void BodyBuffer::readFileInto(const BodyPiece& piece, char* dest) {
    QFile file(piece.filePath);
    // Unbuffered: large reads go from the kernel straight into the body.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw unreadable(piece.filePath, file.errorString());
    qint64 done = 0;
    while (done < piece.fileSize) {
        // A read may return less than asked: if 6 of 10 bytes arrive, the next round asks for 4 at
        // dest + 6.
        const qint64 n = file.read(dest + done, piece.fileSize - done);
        if (n < 0) throw unreadable(piece.filePath, file.errorString());
        if (n == 0) throw unreadable(piece.filePath, QStringLiteral("读取期间文件变短了"));
        done += n;
    }
    // The probe for a grown file reads into a local byte, because dest may end exactly at
    // fileSize.
    char extra;
    const qint64 n = file.read(&extra, 1);
    if (n < 0) throw unreadable(piece.filePath, file.errorString());
    if (n > 0) throw unreadable(piece.filePath, QStringLiteral("读取期间文件变长了"));
}

QByteArray BodyBuffer::assemble(const RequestBody& pieces) {
    const qint64 size = pieces.size();
    if (size > std::numeric_limits<qsizetype>::max())
        throw UploadError(QStringLiteral("上传内容过大，无法放入内存"));
    QByteArray body;
    try {
        // Left uninitialized because the pieces below overwrite it from end to end.
        body = QByteArray(size, Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        throw UploadError(QStringLiteral("内存不足，无法准备 %1 字节的上传内容").arg(size));
    }
    char* out = body.data();
    preferHugePages(out, size);
    for (const BodyPiece& piece : pieces.pieces) {
        if (piece.isFile()) {
            readFileInto(piece, out);
        } else if (!piece.bytes.isEmpty()) {
            std::memcpy(out, piece.bytes.constData(), piece.bytes.size());
        }
        // Moves by the recorded size, which readFileInto has filled exactly or thrown.
        out += piece.size();
    }
    return body;
}
