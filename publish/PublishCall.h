#pragma once

#include <QString>

class clsQuillo;

namespace Publish {

// With a picture: checks the file (PictureFileError, nothing sent), then
// Postpic("t/add_pic"); without: httpPost("t/add"). Both through the base URL
// with the access token. Returns the answer's text unchanged; errors of the
// client (TransportError, UploadError) propagate.
QString publish(clsQuillo& client, bool withPicture, const QString& picType,
                const QString& picLocation, const QString& status);

}  // namespace Publish
