#pragma once

#include <QString>

namespace Module_Json {

// Text of one top-level member of a JSON object; the empty text for anything
// that is not an object, a missing member or null. Never throws.
QString GetJsonValue(const QString& json, const QString& name);

}  // namespace Module_Json
