#pragma once

#include <QString>

#include "params/ParamDict.h"

namespace Publish {

// With a picture: "pic" = "pic|" + type + "|" + location, then "status" =
// "txt|raw|" + status (the uploader writes it as UTF-8). Without: only
// "status" = UTF8Encode(status), ASCII ("&", "=", "+", "%") left as it is.
ParamDict buildPublishDictionary(bool withPicture, const QString& picType,
                                 const QString& picLocation, const QString& status);

}  // namespace Publish
