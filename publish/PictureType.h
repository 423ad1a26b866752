#pragma once

#include <QString>

namespace Publish {

// The part of a picture path after its last "." (which may lie in a folder
// name), or the whole path when it has no ".".
QString pictureTypeOf(const QString& path);

}  // namespace Publish
