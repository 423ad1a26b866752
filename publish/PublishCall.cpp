/*
 * Publishes a status with or without a picture through the client.
 */
#include "publish/PublishCall.h"

#include "client/clsQuillo.h"
#include "publish/PictureCheck.h"
#include "publish/PublishDictionary.h"

namespace Publish {

QString publish(clsQuillo& client, bool withPicture, const QString& picType,
                const QString& picLocation, const QString& status) {
    // Has to come first: a bad path then throws before the client is called. Without a picture,
    // picType and picLocation have no effect.
    if (withPicture) checkPictureReadable(picLocation);
    const ParamDict dict = buildPublishDictionary(withPicture, picType, picLocation, status);
    return withPicture ? client.Postpic(QStringLiteral("t/add_pic"), dict, true)
                       : client.httpPost(QStringLiteral("t/add"), &dict, true);
}

}  // namespace Publish
