#pragma once

#include "text/UserError.h"

// A file to be uploaded could not be read, or a field spec is malformed.
// Raised before anything is sent; message() names the file or the spec.
class UploadError : public UserError {
public:
    explicit UploadError(const QString& message)
        : UserError(message, QStringLiteral("无法准备上传的内容")) {}
};

// A file changed, or could no longer be read, while its upload was going out:
// the transfer was cut off before the body was complete.
class UploadAbortedError : public UploadError {
public:
    using UploadError::UploadError;
};
