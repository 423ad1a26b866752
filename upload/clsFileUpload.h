#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

#include "http/RequestBody.h"
#include "http/RequestContext.h"
#include "upload/FormPart.h"
#include "upload/UploadError.h"

class BodyBuffer;
class ParamDict;

// Builds a multipart/form-data body from typed parts, or from a dictionary of
// field specs ("kind|subtype|value"), and POSTs it synchronously with the
// requests' context it was given.
class clsFileUpload {
public:
    using Clock = std::function<QDateTime()>;
    explicit clsFileUpload(const RequestContext& requests = {}, const Clock& clock = {});

    QString c_strDestURL;
    QString c_strFileName;
    QString c_strFieldName = QStringLiteral("file");
    QString c_strBoundary;
    QString c_strContentType = QStringLiteral("application/upload");
    const ParamDict* c_param = nullptr;
    // Typed parts; when set, they are sent and c_param is not read.
    const FormParts* c_parts = nullptr;
    QString c_strResponseText;
    // True once vbsUpload has run; nothing can be missing for a request here.
    bool c_boolPrepared = false;
    QString c_strErrMsg;

    // Build, POST. Throws UploadError (nothing sent) for bad specs or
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
    QByteArray BuildFormData(const QString& boundary, const FormParts& parts);
    // The same body as pieces, files left on disk: what vbsUpload sends.
    RequestBody BuildRequestBody(const QString& boundary, const ParamDict& dict);
    RequestBody BuildRequestBody(const QString& boundary, const FormParts& parts);

private:
    RequestContext m_requests;

    void CheckPrepared();
    void UploadData(const QString& destUrl);
    void AppendPart(BodyBuffer& body, const FormPart& part, const QString& boundaryLine) const;
    QString BuildTextHeader(const QString& fieldName, const QString& boundaryLine) const;
    QString BuildFileHeader(const QString& fieldName, const QString& fileName,
                            const QString& contentType, const QString& boundaryLine) const;
    void PostMultipart(const QString& destUrl, const RequestBody& body, const QString& boundary);
    // No caller: file parts are read from disk while they are sent (BodyBuffer).
    // Kept as the uploader's whole-file reader, one of its named members.
    QByteArray ReadLocalFile(const QString& path);
};
