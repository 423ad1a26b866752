#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

#include "http/ExchangeRecord.h"

// The access token's way through the request log: which token a call
// carried, which token a token request brought, and, for a call the platform
// refused for its token, what had become of that token. Tokens are named by
// a short fingerprint that does not reveal them.
namespace TokenTrail {

// The first 8 hex digits of the token's SHA-256; empty for no token.
QString fingerprint(const QString& token);
// The access_token a request carried: in its address, form body, a text
// part, or an OAuth2/Bearer Authorization header; empty when none.
QString carriedToken(const ExchangeRecord& record);
// A token request is one with grant_type in its address or form body.
bool isTokenRequest(const ExchangeRecord& record);
// The access_token member of a whole JSON answer, and its expires_in (-1 if none).
QString issuedToken(const ExchangeRecord& record, qint64* expiresIn = nullptr);
// The platform refused the call for its token: 401, or an error naming the token.
bool refusedForToken(const ExchangeRecord& record);

// The row's tag: "令牌 #1a2b3c4d" for the token it carried, "取得 #…" for the
// token a token request brought; empty when neither.
QString tag(const ExchangeRecord& record);

// For a refused call: which token it used and what had become of it, from
// the rows of the log (oldest first) and the token the program holds now.
QString fate(const QList<std::shared_ptr<const ExchangeRecord>>& rows,
             const ExchangeRecord& refused, const QString& currentToken);

}  // namespace TokenTrail
