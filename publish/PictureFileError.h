#pragma once

#include <QString>

#include "text/UserError.h"

// The picture to publish is missing or cannot be read; nothing was sent.
// message() names the file.
class PictureFileError : public UserError {
public:
    PictureFileError(const QString& path, const QString& message)
        : UserError(message), m_path(path) {}
    QString path() const { return m_path; }

private:
    QString m_path;
};
