#pragma once

#include <QString>

#include "http/RequestContext.h"
#include "params/ParamDict.h"
#include "upload/FormPart.h"

// Everything the program knows about one application on the platform, and
// every request that goes to it. Requests are synchronous; they return the
// answer's body whatever the HTTP status, and throw TransportError only when
// no answer came back at all. Every request goes out with the context the
// client was made with; the default one logs nothing and runs inline.
class clsQuillo {
public:
    explicit clsQuillo(const RequestContext& requests = {}) : m_requests(requests) {}
    const RequestContext& requests() const { return m_requests; }

    QString c_baseUrl;
    QString c_authorizeUrl;
    QString c_tokenUrl;
    QString c_App_Key;
    QString c_App_Secret;
    QString c_redirect_uri;
    QString c_code;
    QString c_access_Token;
    QString c_expires_in;
    QString c_remind_in;
    QString c_uid;

    // Code exchange and refresh: POST to the filled token template; an answer
    // with a non-empty "access_token" overwrites all four token fields, any
    // other answer leaves them as they were. Returns the answer.
    QString Get_oauth_token();
    QString Get_refresh_token();
    // Whether the last answer of those two brought a token (and so was taken).
    bool lastTokenAnswerHadToken() const { return m_lastTokenAnswerHadToken; }

    // Multipart POST through a fresh clsFileUpload: of field specs, or of typed
    // parts, which go out exactly as given.
    QString Postpic(const QString& sUrl, const ParamDict& param, bool useBaseUrl);
    QString Postpic(const QString& sUrl, const FormParts& parts, bool useBaseUrl);

    // param == nullptr: no dictionary at all.
    QString httpPost(const QString& sUrl, const ParamDict* param, bool useBaseUrl);
    QString httpGet(const QString& sUrl, const ParamDict* param, bool useBaseUrl);
    QString BuildPostContent(const ParamDict& p_param) const;

    // The address a request goes to (the base URL template filled, or sUrl).
    QString requestUrl(const QString& sUrl, bool useBaseUrl) const;
    // The authorization page address for the login browser.
    QString authorizePageUrl() const;

private:
    QString tokenRequest(const QString& tokenTemplate);

    RequestContext m_requests;
    bool m_lastTokenAnswerHadToken = false;
};
