#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <stdexcept>

#include "http/RequestBody.h"

class ParamDict;

// A file named in a field spec could not be read, or a spec is malformed.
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

// Builds a multipart/form-data body from a dictionary of field specs
// ("kind|subtype|value") and POSTs it synchronously.
class clsFileUpload {
public:
    using Clock = std::function<QDateTime()>;
    explicit clsFileUpload(const Clock& clock = {});

    QString c_strDestURL;
    QString c_strFileName;
    QString c_strFieldName = QStringLiteral("file");
    QString c_strBoundary;
    QString c_strContentType = QStringLiteral("application/upload");
    const ParamDict* c_param = nullptr;
    QString c_strResponseText;
    bool c_boolPrepared = false;
    QString c_strErrMsg;

    // Probe, build, POST. Throws UploadError (nothing sent) for bad specs or
    // unreadable files, and UploadAbortedError when a file changes while it is
    // sent (the transfer is then cut off, never completed). A transport failure of the POST leaves
    // c_strResponseText as it was, adds curl's reason to c_strErrMsg and
    // rethrows the TransportError so that callers can tell the user.
    void vbsUpload();

    // GET of a URL into bytes; any answer counts. Never throws.
    bool SaveRemoteFile2Bin(const QString& RemoteFileUrl, QByteArray& RemoteFileCon);

    // The boundary for a moment: 27 hyphens and the hex of ddhhmmss.
    static QString BoundaryFor(const QDateTime& when);
    // The whole body, exactly as it is posted.
    QByteArray BuildFormData(const QString& boundary, const ParamDict& dict);
    // The same body as pieces, files left on disk: what vbsUpload sends.
    RequestBody BuildRequestBody(const QString& boundary, const ParamDict& dict);

private:
    void CheckPrepared();
    void UploadData(const QString& destUrl, const ParamDict& dict);
    QString BuildTextHeader(const QString& fieldName, const QString& boundaryLine) const;
    QString BuildFileHeader(const QString& fieldName, const QString& fileName,
                            const QString& contentType, const QString& boundaryLine) const;
    void PostMultipart(const QString& destUrl, const RequestBody& body, const QString& boundary);
    QByteArray ReadLocalFile(const QString& path);
};
