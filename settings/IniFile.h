#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>

// One INI file on disk, read and written one key at a time; nothing is cached,
// so an edit made while the program runs is seen by the next read. Narrow
// files (UTF-8 or GB18030, decided line by line) and UTF-16LE files, with or
// without their byte-order mark, are read and written; a file in another
// Unicode form reads as unreadable and is never written.
class IniFile {
public:
    // A key whose non-empty value is a secret: a file holding one is made 0600
    // when it is written while group or others may read it.
    struct SecretKey {
        QString section;
        QString key;
    };

    // A writer waits at most lockWait for another writer of the file to finish.
    explicit IniFile(QString path, QList<SecretKey> secretKeys = {},
                     std::chrono::milliseconds lockWait = std::chrono::seconds(2));

    struct Value {
        QByteArray bytes;  // as stored (UTF-8 for a UTF-16 file), cut
        QString text;      // those bytes read in the encoding of their line
    };

    // The key's value cut to at most maxBytes bytes without cutting a
    // character in two. The line's encoding is decided before the cut, so the
    // text of a cut value is the start of the text of the whole. Empty when the
    // file, section or key is missing, the value is empty, or the file cannot be
    // read.
    Value readValue(const QString& section, const QString& key, qsizetype maxBytes) const;

    enum class Written {
        Refused,      // nothing stored
        Stored,       // the key holds the value
        MadePrivate,  // stored, and the file, which others could read, is now 0600
        Busy,         // nothing stored: another writer held the lock for all of lockWait
    };

    enum class When {
        Always,
        OnlyIfEmpty,  // a default: a value another program wrote meanwhile stays
    };

    // Sets the key (written as UTF-8, or UTF-16LE in such a file), creating
    // file, section and key as needed. The file is read, edited and replaced
    // under the WriteLock, so a write of another program in between is never
    // undone. Refused when the file cannot be read or written, the lock cannot
    // be taken, or the names or value cannot be written as one line (a line
    // break in the value would start new keys of its own).
    Written writeValue(const QString& section, const QString& key, const QString& value,
                       When when = When::Always) const;

    // Whether the text holds a non-empty value of any of these keys, in any of
    // their lines and sections: the one check of whether a file must be private.
    static bool holdsSecret(const QByteArray& text, const QList<SecretKey>& secretKeys);

private:
    QString m_path;
    QList<SecretKey> m_secretKeys;
    std::chrono::milliseconds m_lockWait;
};
