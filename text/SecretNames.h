#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The names whose values are secrets wherever they stand: a query or form
// parameter, a JSON member, a multipart field, a header-borne address, a key
// of the settings file. The one list every mask and the settings file's
// privacy check read; names match without regard to letter case.
namespace SecretNames {

const QList<QString>& all();
bool contains(QStringView name);

}  // namespace SecretNames
