/*
 * Reads whole files and replaces them in one step, so that a reader opening the path finds the old
 * bytes or the new ones, never a part. replace() follows links to the real target, fills a
 * temporary file beside it, gives that the owner and mode it needs, syncs it and renames it over
 * the target. writeTarget() resolves links by the same function, so it names the file replace()
 * would write.
 */
#include "settings/AtomicFile.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owns one descriptor, closed once; a negative one stands for a failed open.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return m_fd; }
    // Forgets the descriptor first, so the destructor cannot close a number that may be in use
    // again. The result matters, as some file systems report a failed write only at close.
    bool close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// sizeHint only reserves room. Reading goes on to the end, as the file may have changed size since
// it was measured.
bool readAll(int fd, qsizetype sizeHint, QByteArray& out) {
    out.reserve(sizeHint + 1);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out.append(buffer, n);
    }
}

// write() may take fewer bytes than asked, so this goes on from where it stopped.
bool writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// The file a write goes to: path with its symbolic links followed, also a last
// link whose target does not exist yet. nullopt for a loop or a broken step.
std::optional<QByteArray> resolveLinks(QByteArray path) {
    // The bound ends loops such as a pointing to b and b back to a.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        // lstat() looks at the link itself. ENOENT also covers a missing folder, in which case
        // creating replace()'s temporary file fails.
        if (::lstat(path.constData(), &st) != 0) {
            if (errno == ENOENT) return path;  // created here
            return std::nullopt;
        }
        if (!S_ISLNK(st.st_mode)) return path;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer);
        // readlink() cuts long targets off without an error, so a full buffer is refused.
        if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer)) return std::nullopt;
        QByteArray link(buffer, n);
        // A relative target counts from the link's folder: /etc/app/conf pointing to
        // ../shared/conf becomes /etc/app/../shared/conf.
        if (!link.startsWith('/')) {
            const qsizetype slash = path.lastIndexOf('/');
            if (slash >= 0) link.prepend(path.left(slash + 1));
        }
        path = link;
    }
    return std::nullopt;
}

}  // namespace

namespace AtomicFile {

std::optional<QString> writeTarget(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    const std::optional<QByteArray> resolved = resolveLinks(QFile::encodeName(path));
    if (!resolved) return std::nullopt;
    return QFile::decodeName(*resolved);
}

Contents read(const QString& path) {
    Contents contents;
    if (path.isEmpty()) return contents;
    // O_NONBLOCK so that a FIFO at the path cannot hang the program.
    Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        contents.state = errno == ENOENT || errno == ENOTDIR ? State::Missing : State::Unreadable;
        return contents;
    }
    struct stat st;
    // Asks the open descriptor, not the path, so the type and mode are those of the file being
    // read.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !readAll(fd.get(), static_cast<qsizetype>(st.st_size), contents.bytes)) {
        contents.state = State::Unreadable;
        contents.bytes.clear();
        return contents;
    }
    contents.state = State::Present;
    // Read permission for group or others: set for 0640, not for 0600.
    contents.readableByOthers = (st.st_mode & 0044) != 0;
    return contents;
}

bool replace(const QString& path, const QByteArray& bytes, Privacy privacy, bool* madePrivate) {
    if (madePrivate) *madePrivate = false;
    if (path.isEmpty()) return false;
    const std::optional<QByteArray> resolved = resolveLinks(QFile::encodeName(path));
    if (!resolved) return false;
    const QByteArray& target = *resolved;

    struct stat st;
    const bool exists = ::stat(target.constData(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode)) return false;
        // The rename would replace a read-only file, and root passes access():
        // honour the mode bits so that read-only means read-only.
        if ((st.st_mode & 0222) == 0 || ::access(target.constData(), W_OK) != 0) return false;
    } else if (errno != ENOENT) {
        return false;
    }

    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(slash + 1);
    const QByteArray name = target.mid(slash + 1);
    // In the target's folder, because rename() cannot cross file systems. "/etc/app.ini" gives
    // "/etc/.app.ini.XXXXXX", and "app.ini" gives "./.app.ini.XXXXXX".
    QByteArray temp = folder + (slash < 0 ? "/." : ".") + name + ".XXXXXX";

    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));  // created with mode 0600
    if (fd.get() < 0) return false;
    bool ok = writeAll(fd.get(), bytes);
    mode_t mode = 0600;
    if (exists) {
        // Another user's file would become ours: refused, as the owner would
        // lose it and we would take over what they shared.
        struct stat mine;
        ok = ok && ::fstat(fd.get(), &mine) == 0;
        if (ok && (mine.st_uid != st.st_uid || mine.st_gid != st.st_gid))
            ok = ::fchown(fd.get(), st.st_uid, st.st_gid) == 0;
        mode = st.st_mode & 07777;
        if (privacy == Privacy::Private && (mode & 0044) != 0) mode = 0600;
    }
    // After fchown(), which may clear set-user-ID and set-group-ID bits. Unlike a mode given at
    // creation, this one is not cut by the umask.
    ok = ok && ::fchmod(fd.get(), mode) == 0;
    // Synced before the rename, or a crash could leave the target's name on a file whose bytes
    // never reached the disk.
    ok = ok && ::fsync(fd.get()) == 0;
    // close() stands first so that it runs even after an earlier failure.
    ok = fd.close() && ok;
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    // True when a 0644 file was narrowed to 0600; a new file does not count.
    if (madePrivate) *madePrivate = exists && mode != (st.st_mode & 07777);
    return true;
}

}  // namespace AtomicFile
