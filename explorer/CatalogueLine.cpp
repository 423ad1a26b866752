#include "explorer/CatalogueLine.h"

#include <QStringList>

#include "explorer/CatalogueError.h"

CatalogueLine CatalogueLine::parse(const QString& line, const QString& docSiteRoot) {
    const QStringList fields = line.split(QLatin1Char('|'));
    if (fields.size() < 5)
        throw CatalogueError(QStringLiteral("API接口列表中的这一行少于五个字段：%1").arg(line));
    return {fields.at(1), fields.at(2), fields.at(3), docSiteRoot + fields.at(4)};
}

QString CatalogueLine::frameCaption(const QString& method) {
    return QStringLiteral("提交方式:") + method;
}
