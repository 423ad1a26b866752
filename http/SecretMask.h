#pragma once

#include <QByteArray>
#include <QString>

// Hides the platform's secrets (access_token, client_secret, code) wherever
// the request log shows or copies an exchange, as every message does: the
// value becomes "***", the name stays.
namespace SecretMask {

bool isSecretName(QStringView name);
QString url(const QString& url);
// A form body: every name=value pair whose name is a secret.
QByteArray formBody(const QByteArray& body);
// A header line: the credentials of Authorization, and addresses in any value.
QByteArray headerLine(const QByteArray& line);
// Secret members of JSON text ("access_token":"…" and the like); any other text too.
QByteArray jsonText(const QByteArray& text);
// Any text of the log: addresses and JSON members both.
QString text(const QString& text);

}  // namespace SecretMask
