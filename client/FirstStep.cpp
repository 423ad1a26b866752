#include "client/FirstStep.h"

#include <QStringList>
#include <QUrl>

namespace FirstStep {

bool isLocalPlatform(const QString& authorizeUrl) {
    const QUrl url(authorizeUrl, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")) return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    if (host == u"::1") return true;
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4 || parts.first() != u"127") return false;
    for (const QString& part : parts) {
        bool number = false;
        if (part.isEmpty() || part.size() > 3 || part.toInt(&number) > 255 || !number) return false;
    }
    return true;
}

QString hint(bool localPlatform, const Progress& progress) {
    if (!localPlatform || progress.madeACall) return QString();
    if (progress.haveToken)
        return QStringLiteral(
            "下一步：在“发Quillo”页发布一条，或在“演示API接口”页载入接口后按“测试结果”。");
    if (progress.haveCode)
        return QStringLiteral("下一步：在“演示授权过程”页按“授权”，用刚取得的授权码换取访问令牌。");
    return QStringLiteral("第一步：在“演示授权过程”页按“登录”，用沙盒登录页上显示的测试账号登录。");
}

}  // namespace FirstStep
