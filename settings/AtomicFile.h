#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Whole-file reads and crash-safe whole-file replacement for the settings file.
namespace AtomicFile {

enum class State { Missing, Unreadable, Present };

struct Contents {
    State state = State::Missing;
    QByteArray bytes;
    bool readableByOthers = false;  // group or others may read it
};

enum class Privacy {
    KeepMode,  // an existing file keeps its mode
    Private,   // the bytes hold a secret: group and others lose every access
};

// The file's bytes. Anything but a readable regular file is Unreadable, so that
// a caller never mistakes it for a missing file and writes over it.
Contents read(const QString& path);

// The file a replace writes to: path with its symbolic links followed, also a
// last link whose target does not exist yet. nullopt for a loop or a broken step.
std::optional<QString> writeTarget(const QString& path);

// Replaces the file through a temporary file in the same folder and a rename,
// so a crash leaves either the old or the new file, never half of one. A
// symbolic link is written through, also one whose target does not exist yet
// (the target is created; the link stays). An existing file keeps its owner,
// its group and its mode, except that Privacy::Private makes a file that group
// or others may read 0600 (madePrivate tells). A new file gets mode 0600, since
// it may hold secrets. Returns false, changing nothing, for a read-only file
// (also when running as root), a file whose owner or group we cannot give the
// new file (another user's), a folder that cannot be written, a loop of links,
// or any failed step.
bool replace(const QString& path, const QByteArray& bytes, Privacy privacy = Privacy::KeepMode,
             bool* madePrivate = nullptr);

}  // namespace AtomicFile
