#pragma once

#include <QDateTime>
#include <QString>

class clsQuillo;

// What the window's status line says about the access token: none, or the
// token by its last six characters with when it came, until when it is
// valid (expires_in counted from the moment the answer came), the time left
// and the uid; after a token request that brought no token, that the token
// is unchanged and the platform's reason.
struct TokenState {
    QString tokenEnd;       // the last six characters; empty: no token
    QDateTime obtainedAt;   // invalid when unknown (a token read from the settings)
    qint64 expiresIn = -1;  // seconds; -1 when not given
    QString uid;
    bool unchangedByRequest = false;
    QString reason;  // why the request brought no token

    // The client's token as it is now, with no request behind it (start-up).
    static TokenState fromClient(const clsQuillo& client);
    // After a token request whose answer is answer, which came at time at;
    // before is what the line said until then (kept when no token came).
    static TokenState afterAnswer(const TokenState& before, const clsQuillo& client,
                                  const QString& answer, const QDateTime& at);

    QDateTime validUntil() const;
    QString statusText(const QDateTime& now) const;

private:
    QString unchangedText(const QDateTime& now) const;
};
