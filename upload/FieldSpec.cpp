/*
 * Splits a field spec at its first two bars and maps a subtype to a content type.
 */
#include "upload/FieldSpec.h"

#include "upload/UploadError.h"

FieldSpec FieldSpec::parse(const QString& spec) {
    // A plain "hello" becomes "txt|raw|hello", so one split serves both forms.
    const QString full = spec.contains(u'|') ? spec : QStringLiteral("txt|raw|") + spec;
    const qsizetype first = full.indexOf(u'|');
    const qsizetype second = full.indexOf(u'|', first + 1);
    // "pic|a.png" has no second bar and throws; "pic|png|a|b" yields the value "a|b".
    if (second < 0)
        throw UploadError(QStringLiteral("字段值格式不对（应为 类型|子类型|值）：%1").arg(spec));
    // The value is all that follows the second bar: a text or a path may hold "|" itself.
    return {full.left(first).toLower(), full.mid(first + 1, second - first - 1),
            full.mid(second + 1)};
}

QString FieldSpec::contentTypeFor(const QString& subtype) {
    // parse lowers only the kind, so the subtype's case is dropped here.
    const QString s = subtype.toLower();
    if (s == u"gif") return QStringLiteral("image/gif");
    if (s == u"jpg") return QStringLiteral("image/pjpeg");
    if (s == u"png") return QStringLiteral("image/x-png");
    if (s == u"txt") return QStringLiteral("application/upload");
    return QStringLiteral("image/unknow");
}
