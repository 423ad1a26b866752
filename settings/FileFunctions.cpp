/*
 * Two path helpers for the settings code; file check failures are logged and come back as false,
 * so callers need no handler of their own.
 */
#include "settings/FileFunctions.h"

#include "settings/AppFolder.h"
#include "settings/SettingsLogging.h"

#include <QFileInfo>

namespace Module_func {

QString GetAppPath() { return AppFolder::withoutTrailingSeparator(AppFolder::executableFolder()); }

bool IsFileExist(const QString& path) {
    try {
        // A folder gives false, and a symbolic link counts by its target.
        return !path.isEmpty() && QFileInfo(path).isFile();
    } catch (const std::exception& error) {
        qCWarning(lcSettings) << "looking for" << path << "failed:" << error.what();
        return false;
    } catch (...) {
        qCWarning(lcSettings) << "looking for" << path << "failed";
        return false;
    }
}

}  // namespace Module_func
