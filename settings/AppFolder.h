#pragma once

#include <QString>

// The folder of the running executable, from which the settings path is made.
namespace AppFolder {

// The folder as the system names it, possibly with a trailing separator.
QString executableFolder();

// The folder with one trailing "/" or "\" dropped, and only one.
QString withoutTrailingSeparator(const QString& folder);

}  // namespace AppFolder
