#pragma once

#include <QString>

#include "text/UserError.h"

// A file piece of a request body could not be read, or was not the file it
// was when the body was assembled: its size or identity changed before or
// while it went out. The transfer is then cut off before the body is
// complete, so the server never gets a whole body of the declared length
// with the wrong bytes. message() names the file.
class BodyFileError : public UserError {
public:
    enum class Kind { Unreadable, ChangedBeforeSending, Shrank, Grew, Replaced, Modified };

    BodyFileError(Kind kind, const QString& path, const QString& message, bool whileSending = false)
        : UserError(message), m_kind(kind), m_path(path), m_whileSending(whileSending) {}

    Kind kind() const { return m_kind; }
    QString path() const { return m_path; }
    // The transfer had begun: part of the body went out before it was cut off.
    // false when the file failed its check and nothing was sent.
    bool whileSending() const { return m_whileSending; }

private:
    Kind m_kind;
    QString m_path;
    bool m_whileSending;
};
