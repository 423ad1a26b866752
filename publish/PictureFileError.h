#pragma once

#include <QString>
#include <stdexcept>

// The picture to publish is missing or cannot be read; nothing was sent.
// message() is for a person and names the file.
class PictureFileError : public std::runtime_error {
public:
    PictureFileError(const QString& path, const QString& message)
        : std::runtime_error(message.toStdString()), m_path(path), m_message(message) {}
    QString path() const { return m_path; }
    QString message() const { return m_message; }

private:
    QString m_path;
    QString m_message;
};
