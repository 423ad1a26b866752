/*
 * Makes a private temporary folder, marks it as in use with a flock on a file inside it, and
 * deletes same-prefix folders whose lock is free. The constructor sweeps the root first, then
 * creates and locks its own folder, setting m_path last, so a non-empty path means the lock is
 * held. The kernel drops a flock once its last descriptor closes, even when the process is killed,
 * which lets a later sweep tell dead folders from live ones.
 */
#include "http/CurlBodyFolder.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kLockName = ".lock";

// Unlinks the regular files of an open folder; anything else stays, so the
// folder's rmdir then fails and it is left alone.
void removeRegularFiles(int folder) {
    // closedir() closes the descriptor it was given, so the listing runs on a duplicate and the
    // caller's folder stays open.
    const int listing = dup(folder);
    if (listing < 0) return;
    DIR* dir = fdopendir(listing);
    if (!dir) {
        close(listing);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        // Skips just "." and ".."; ".lock" passes, and must be deleted too or the folder could not
        // be removed.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        struct stat st {};
        if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) && st.st_uid == geteuid()) unlinkat(folder, name, 0);
    }
    closedir(dir);
}

}  // namespace

CurlBodyFolder::CurlBodyFolder(const QString& root) {
    removeLeftovers(root);
    // mkdtemp overwrites the six X in place, so name then holds the real path.
    QByteArray name = QFile::encodeName(root + u'/' + namePrefix() + QStringLiteral("XXXXXX"));
    if (!mkdtemp(name.data())) return;  // mkdtemp makes it 0700
    const int folder = open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        m_lock =
            openat(folder, kLockName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        close(folder);
    }
    // A sweep by another run may take the lock between its creation and this call; the folder is
    // then given up and isValid() stays false.
    if (m_lock < 0 || flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        if (m_lock >= 0) close(m_lock);
        m_lock = -1;
        const QByteArray lock = name + '/' + kLockName;
        unlink(lock.constData());
        rmdir(name.constData());
        return;
    }
    m_path = QFile::decodeName(name);
}

CurlBodyFolder::~CurlBodyFolder() {
    if (!isValid()) return;
    const QByteArray name = QFile::encodeName(m_path);
    const int folder = open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        removeRegularFiles(folder);
        close(folder);
    }
    // The lock is closed last, so no sweep can acquire it while the folder is being emptied.
    rmdir(name.constData());
    close(m_lock);
}

int CurlBodyFolder::removeLeftovers(const QString& root) {
    const int top = open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) return 0;
    const QByteArray prefix = QFile::encodeName(namePrefix());
    // Names are gathered first, so nothing is deleted from root while readdir() is walking it.
    QList<QByteArray> candidates;
    if (const int listing = dup(top); listing >= 0) {
        if (DIR* dir = fdopendir(listing)) {
            while (const dirent* entry = readdir(dir))
                if (qstrncmp(entry->d_name, prefix.constData(), uint(prefix.size())) == 0)
                    candidates.append(QByteArray(entry->d_name));
            closedir(dir);
        } else {
            close(listing);
        }
    }
    int removed = 0;
    for (const QByteArray& candidate : candidates) {
        // O_NOFOLLOW: a symbolic link of that name is not a folder of ours.
        const int folder =
            openat(top, candidate.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0) continue;
        struct stat st {};
        const bool ours = fstat(folder, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
        const int lock = ours ? openat(folder, kLockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
        // A live run holds its lock; a folder without one is being made right now.
        if (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0) {
            removeRegularFiles(folder);
            if (unlinkat(top, candidate.constData(), AT_REMOVEDIR) == 0) ++removed;
        }
        if (lock >= 0) close(lock);
        close(folder);
    }
    close(top);
    return removed;
}
