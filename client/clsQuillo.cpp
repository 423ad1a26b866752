#include "client/clsQuillo.h"

#include "client/FillTemplate.h"
#include "client/Module_Json.h"
#include "http/HttpRequest.h"

namespace {

const QString kFormType = QStringLiteral("application/x-www-form-urlencoded");

const QString kAuthorizeTemplate =
    QStringLiteral("{0}?client_id={1}&response_type=code&redirect_uri={3}");
const QString kCodeExchangeTemplate = QStringLiteral(
    "{0}?grant_type=authorization_code&code={6}&client_id={1}&client_secret={2}&redirect_uri={3}");
const QString kRefreshTemplate = QStringLiteral(
    "{0}?grant_type=refresh_token&code={6}&client_id={1}&client_secret={2}&redirect_uri={3}");

}  // namespace

QString clsQuillo::requestUrl(const QString& sUrl, bool useBaseUrl) const {
    if (!useBaseUrl) return sUrl;
    return FillTemplate(c_baseUrl, {{QStringLiteral("{0}"),
                                     sUrl + QStringLiteral("?access_token=") + c_access_Token}});
}

QString clsQuillo::authorizePageUrl() const {
    return FillTemplate(kAuthorizeTemplate, {{QStringLiteral("{0}"), c_authorizeUrl},
                                             {QStringLiteral("{1}"), c_App_Key},
                                             {QStringLiteral("{3}"), c_redirect_uri}});
}

QString clsQuillo::BuildPostContent(const ParamDict& p_param) const {
    // Each pair is the template "{0}={1}" filled key first, then value: so a
    // "{1}" inside the key takes the value too. Every pair holds "=", so only
    // the first one goes in without "&". The text is sized once and appended
    // to, which keeps tens of thousands of pairs linear.
    const qsizetype n = p_param.count();
    const QString valueMark = QStringLiteral("{1}");
    qsizetype size = n > 0 ? 2 * n - 1 : 0;
    for (qsizetype i = 0; i < n; ++i) size += p_param.key(i).size() + p_param.item(i).size();
    QString result;
    result.reserve(size);
    for (qsizetype i = 0; i < n; ++i) {
        const QString& key = p_param.key(i);
        const QString& value = p_param.item(i);
        if (i > 0) result += u'&';
        // A one-character search first: keys with a brace are rare.
        if (key.indexOf(u'{') >= 0 && key.contains(valueMark))
            result += QString(key).replace(valueMark, value);
        else
            result += key;
        result += u'=';
        result += value;
    }
    return result;
}

QString clsQuillo::httpGet(const QString& sUrl, const ParamDict* param, bool useBaseUrl) {
    // With the base URL the separator goes on even for no or an empty dictionary.
    const QString url =
        useBaseUrl ? requestUrl(sUrl, true) + u'&' + (param ? BuildPostContent(*param) : QString())
                   : sUrl;
    HttpRequest request(m_requests);
    request.open(QStringLiteral("GET"), url);
    request.decodeWhileTransferring();
    request.send();
    return request.responseText();
}

QString clsQuillo::httpPost(const QString& sUrl, const ParamDict* param, bool useBaseUrl) {
    HttpRequest request(m_requests);
    request.open(QStringLiteral("POST"), requestUrl(sUrl, useBaseUrl));
    request.setRequestHeader(QStringLiteral("Content-Type"), kFormType);
    request.decodeWhileTransferring();
    if (param)
        request.send(BuildPostContent(*param));
    else
        request.send();
    return request.responseText();
}

// The token request goes out first: if it throws, no field has been touched.
QString clsQuillo::tokenRequest(const QString& tokenTemplate) {
    clsQuillo& client = *this;
    const QString url = FillTemplate(tokenTemplate, {{QStringLiteral("{0}"), client.c_tokenUrl},
                                                     {QStringLiteral("{1}"), client.c_App_Key},
                                                     {QStringLiteral("{2}"), client.c_App_Secret},
                                                     {QStringLiteral("{3}"), client.c_redirect_uri},
                                                     {QStringLiteral("{6}"), client.c_code}});
    client.m_lastTokenAnswerHadToken = false;
    const QString answer = client.httpPost(url, nullptr, false);
    const QStringList members = Module_Json::GetJsonValues(
        answer, {QStringLiteral("access_token"), QStringLiteral("expires_in"),
                 QStringLiteral("remind_in"), QStringLiteral("uid")});
    // The platform keeps honouring the token it gave before: an answer without
    // a new one (a reused code, any error) must not throw that one away.
    client.m_lastTokenAnswerHadToken = !members[0].isEmpty();
    if (members[0].isEmpty()) return answer;
    client.c_access_Token = members[0];
    client.c_expires_in = members[1];
    client.c_remind_in = members[2];
    client.c_uid = members[3];
    return answer;
}

QString clsQuillo::Get_oauth_token() { return tokenRequest(kCodeExchangeTemplate); }

QString clsQuillo::Get_refresh_token() { return tokenRequest(kRefreshTemplate); }
