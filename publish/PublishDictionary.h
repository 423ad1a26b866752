#pragma once

#include <QString>

#include "params/ParamDict.h"
#include "upload/FormPart.h"

namespace Publish {

// With a picture: the file part "pic" (its content type by the picture type),
// then the text part "status", each exactly as given.
FormParts buildPublishParts(const QString& picType, const QString& picLocation,
                            const QString& status);

// Without: only "status", its UTF-8 bytes percent-encoded but for letters,
// digits and "-._~", so that every form reader reads back the text as typed
// ("%", "&", "+", "=" and spaces included).
ParamDict buildPublishForm(const QString& status);

}  // namespace Publish
