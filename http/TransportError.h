#pragma once

#include <QString>

#include "text/UserError.h"

// No answer at all came back: connection refused, a host that cannot be
// resolved, a malformed address, a transfer cut short or cancelled.
// message() names the host, says in Chinese what the common failures mean,
// keeps curl's reason after that, and never carries a secret (access_token,
// client_secret, code are masked).
class TransportError : public UserError {
public:
    // What went wrong, for the wording of message().
    enum class Failure { Other, Resolve, Connect, Address, Timeout, Tls };

    TransportError(const QString& maskedUrl, const QString& host, const QString& reason,
                   bool cancelled, Failure failure = Failure::Other);

    QString maskedUrl() const { return m_maskedUrl; }
    QString host() const { return m_host; }
    QString reason() const { return m_reason; }
    bool cancelled() const { return m_cancelled; }
    Failure failure() const { return m_failure; }

private:
    QString m_maskedUrl;
    QString m_host;
    QString m_reason;
    bool m_cancelled;
    Failure m_failure;
};

// The address with the values of access_token, client_secret and code replaced by "***".
// Works on any text: every "name=value" right after "?", "&" or "#" is masked
// (names in any letter case), so curl's reason texts can go through it too.
QString MaskSecretsInUrl(const QString& url);
