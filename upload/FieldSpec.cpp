/*
 * Splits a field spec at "|" and maps its subtype to the content type of a part.
 */
#include "upload/FieldSpec.h"

#include <QStringList>

#include "upload/clsFileUpload.h"

FieldSpec FieldSpec::parse(const QString& spec) {
    // "hello" becomes "txt|raw|hello", while "a|b" stays as it is and fails the count below. From
    // "txt|raw|a|b" only "a" is kept as value.
    const QString full = spec.contains(u'|') ? spec : QStringLiteral("txt|raw|") + spec;
    const QStringList pieces = full.split(u'|');
    if (pieces.size() < 3)
        throw UploadError(QStringLiteral("字段值格式不对（应为 类型|子类型|值）：%1").arg(spec));
    return {pieces.at(0).toLower(), pieces.at(1), pieces.at(2)};
}

QString FieldSpec::contentTypeFor(const QString& subtype) {
    const QString s = subtype.toLower();
    if (s == u"gif") return QStringLiteral("image/gif");
    if (s == u"jpg") return QStringLiteral("image/pjpeg");
    if (s == u"png") return QStringLiteral("image/x-png");
    if (s == u"txt") return QStringLiteral("application/upload");
    return QStringLiteral("image/unknow");
}
