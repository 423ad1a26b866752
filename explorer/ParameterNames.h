#pragma once

#include <QString>
#include <QStringList>

namespace ParameterNames {

// The names of a catalogue parameter list. With "=&" in it: every piece between
// the separators, empty ones included, nothing trimmed (a trailing "=" stays on
// the last name). Without: the whole list as one name, even when empty.
// Always at least one name.
QStringList split(const QString& list);

}  // namespace ParameterNames
