#pragma once

#include <QByteArray>
#include <QString>

// Whole-file reads and crash-safe whole-file replacement for the settings file.
namespace AtomicFile {

enum class State { Missing, Unreadable, Present };

struct Contents {
    State state = State::Missing;
    QByteArray bytes;
};

// The file's bytes. Anything but a readable regular file is Unreadable, so that
// a caller never mistakes it for a missing file and writes over it.
Contents read(const QString& path);

// Replaces the file through a temporary file in the same folder and a rename,
// so a crash leaves either the old or the new file, never half of one. A
// symbolic link is written through. An existing file keeps its mode (and its
// owner where allowed); a new file gets mode 0600, since it may hold secrets.
// Returns false, changing nothing, for a read-only file (also when running as
// root), a folder that cannot be written, or any failed step.
bool replace(const QString& path, const QByteArray& bytes);

}  // namespace AtomicFile
