#pragma once

#include <QString>
#include <QStringList>

namespace Module_Json {

// Text of one top-level member of a JSON object; the empty text for a text that
// is not valid JSON (bad escapes, ".5", "1.", raw control characters in a
// string, anything after the object), for anything that is not an object, a
// missing member, null, and a member nested too deep. Every member of a valid
// object is read, whatever its numbers. Never throws.
QString GetJsonValue(const QString& json, const QString& name);

// GetJsonValue for each name, in one pass over the text: a long answer is read once.
QStringList GetJsonValues(const QString& json, const QStringList& names);

}  // namespace Module_Json
