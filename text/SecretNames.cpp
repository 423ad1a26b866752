#include "text/SecretNames.h"

namespace SecretNames {

const QList<QString>& all() {
    // app_secret is the settings file's name for the client secret.
    static const QList<QString> names = {
        QStringLiteral("access_token"), QStringLiteral("refresh_token"),
        QStringLiteral("id_token"),     QStringLiteral("client_secret"),
        QStringLiteral("app_secret"),   QStringLiteral("code"),
    };
    return names;
}

bool contains(QStringView name) {
    for (const QString& secret : all())
        if (name.compare(secret, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace SecretNames
