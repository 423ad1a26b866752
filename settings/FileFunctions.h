#pragma once

#include <QString>

namespace Module_func {

// Folder of the running executable, one trailing "/" or "\" dropped.
QString GetAppPath();

// True only for an existing regular file; never throws.
bool IsFileExist(const QString& path);

}  // namespace Module_func
