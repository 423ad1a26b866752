/*
 * Builds the parameters for publishing, with tagged values only when a picture goes along.
 */
#include "publish/PublishDictionary.h"

#include "text/Module_utf8.h"

namespace Publish {

ParamDict buildPublishDictionary(bool withPicture, const QString& picType,
                                 const QString& picLocation, const QString& status) {
    ParamDict dict;
    if (withPicture) {
        // Type "png" and location "/a/b.png" give "pic|png|/a/b.png"; ParamDict keeps this entry
        // ahead of the status.
        dict.add(QStringLiteral("pic"),
                 QStringLiteral("pic|") + picType + QLatin1Char('|') + picLocation);
        dict.add(QStringLiteral("status"), QStringLiteral("txt|raw|") + status);
    } else {
        dict.add(QStringLiteral("status"), Module_utf8::UTF8Encode(status));
    }
    return dict;
}

}  // namespace Publish
