#include "publish/PublishCall.h"

#include "client/clsQuillo.h"
#include "publish/PictureCheck.h"
#include "publish/PublishDictionary.h"

namespace Publish {

QString publish(clsQuillo& client, bool withPicture, const QString& picType,
                const QString& picLocation, const QString& status) {
    if (withPicture) {
        checkPictureReadable(picLocation);
        return client.Postpic(QStringLiteral("t/add_pic"),
                              buildPublishParts(picType, picLocation, status), true);
    }
    const ParamDict form = buildPublishForm(status);
    return client.httpPost(QStringLiteral("t/add"), &form, true);
}

}  // namespace Publish
