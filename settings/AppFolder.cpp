/*
 * Finds the executable's folder through Qt once an application object exists and through
 * /proc/self/exe before that, falling back to the current folder.
 */
#include "settings/AppFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>

#include <unistd.h>

namespace AppFolder {

QString executableFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // A full buffer may hold a cut path, so it counts as a failure.
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer)) return QDir::currentPath();
    return QFileInfo(QFile::decodeName(QByteArray(buffer, n))).absolutePath();
}

QString withoutTrailingSeparator(const QString& folder) {
    // For "/" alone the result is empty.
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))) {
        return folder.left(folder.size() - 1);
    }
    return folder;
}

}  // namespace AppFolder
