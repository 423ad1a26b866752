/*
 * Names the executable's folder and tests for a file; symbolic links are followed, so one to a
 * regular file counts.
 */
#include "settings/FileFunctions.h"

#include "settings/AppFolder.h"

#include <QFileInfo>

namespace Module_func {

QString GetAppPath() { return AppFolder::withoutTrailingSeparator(AppFolder::executableFolder()); }

bool IsFileExist(const QString& path) {
    try {
        return !path.isEmpty() && QFileInfo(path).isFile();
    } catch (...) {
        return false;
    }
}

}  // namespace Module_func
