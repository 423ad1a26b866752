#include "explorer/CatalogueLine.h"

#include <QStringList>

#include "explorer/CatalogueError.h"

CatalogueLine CatalogueLine::parse(const QString& line, const QString& docSiteRoot) {
    const QStringList fields = line.split(QLatin1Char('|'));
    if (fields.size() < 5)
        throw CatalogueError(QStringLiteral("API接口列表中的这一行少于五个字段：%1").arg(line));
    // The root ends at its host (and port), so only a "/" keeps what follows
    // out of the authority: "@host:port/", ".example/" or ":81/" would move the
    // fetch to another host or port.
    const QString& docPath = fields.at(4);
    if (!docPath.isEmpty() && !docPath.startsWith(QLatin1Char('/')))
        throw CatalogueError(
            QStringLiteral(
                "API接口列表中的这一行的说明地址不在文档站点 %1 上（第五个字段应以“/”开头）：%2")
                .arg(docSiteRoot, line));
    return {fields.at(1), fields.at(2), fields.at(3), docSiteRoot + docPath};
}

QString CatalogueLine::frameCaption(const QString& method) {
    return QStringLiteral("提交方式:") + method;
}
