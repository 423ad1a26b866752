#pragma once

#include <QString>

namespace Publish {

// Throws PictureFileError unless path names a regular file that can be opened
// for reading, so that a publish with a picture is refused before anything is sent.
void checkPictureReadable(const QString& path);

}  // namespace Publish
