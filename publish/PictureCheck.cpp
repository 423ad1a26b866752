/*
 * Refuses a picture path by throwing when it is empty, names no regular file, or fails a trial
 * open; no content is read.
 */
#include "publish/PictureCheck.h"

#include <QFile>
#include <QFileInfo>

#include "publish/PictureFileError.h"

namespace Publish {

void checkPictureReadable(const QString& path) {
    if (path.isEmpty())
        throw PictureFileError(path, QStringLiteral("没有选择图片文件，请先选择要发布的图片。"));
    if (!QFileInfo(path).isFile())
        throw PictureFileError(
            path, QStringLiteral("无法读取图片文件：%1（文件不存在或不是普通文件）").arg(path));
    // Permissions alone do not tell (root reads everything): try it.
    QFile file(path);
    // The open file is local, so it is closed again when the check returns or throws.
    if (!file.open(QIODevice::ReadOnly))
        throw PictureFileError(
            path, QStringLiteral("无法读取图片文件：%1（%2）").arg(path, file.errorString()));
}

}  // namespace Publish
