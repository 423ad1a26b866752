/*
 * Cuts out a path's extension, letter case kept: "a.b.PNG" gives "PNG".
 */
#include "publish/PictureType.h"

namespace Publish {

QString pictureTypeOf(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.mid(dot + 1);
}

}  // namespace Publish
