#include "publish/PublishDictionary.h"

#include <QUrl>

namespace Publish {

FormParts buildPublishParts(const QString& picType, const QString& picLocation,
                            const QString& status) {
    return {FormPart::file(QStringLiteral("pic"), picLocation, picType),
            FormPart::text(QStringLiteral("status"), status)};
}

ParamDict buildPublishForm(const QString& status) {
    ParamDict dict;
    // A space as %20, never "+": some readers keep "+" as a plus, others read a space.
    dict.add(QStringLiteral("status"), QString::fromLatin1(QUrl::toPercentEncoding(status)));
    return dict;
}

}  // namespace Publish
