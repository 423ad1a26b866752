#include "client/clsQuillo.h"
#include "upload/clsFileUpload.h"

// The one way from the client into the uploader.
// UploadError (an unreadable file) and TransportError go to the caller.
QString clsQuillo::Postpic(const QString& sUrl, const ParamDict& param, bool useBaseUrl) {
    clsFileUpload upload(m_requests);
    upload.c_strDestURL = requestUrl(sUrl, useBaseUrl);
    upload.c_param = &param;
    upload.vbsUpload();
    return upload.c_strResponseText;
}

QString clsQuillo::Postpic(const QString& sUrl, const FormParts& parts, bool useBaseUrl) {
    clsFileUpload upload(m_requests);
    upload.c_strDestURL = requestUrl(sUrl, useBaseUrl);
    upload.c_parts = &parts;
    upload.vbsUpload();
    return upload.c_strResponseText;
}
