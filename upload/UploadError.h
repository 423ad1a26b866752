#pragma once

#include <QString>
#include <stdexcept>

// A file to be uploaded could not be read, or a field spec is malformed.
// Raised before anything is sent; message() names the file or the spec.
class UploadError : public std::runtime_error {
public:
    explicit UploadError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A file changed, or could no longer be read, while its upload was going out:
// the transfer was cut off before the body was complete.
class UploadAbortedError : public UploadError {
public:
    using UploadError::UploadError;
};
