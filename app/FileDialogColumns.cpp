/*
 * Rewrites the displayed size and date of a file model's rows in the program's default locale, and
 * leaves other data to the base class.
 */
#include "app/FileDialogColumns.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QLocale>

namespace {
// QFileSystemModel's columns: name, size, type, date modified.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;
}  // namespace

QVariant FileDialogColumns::data(const QModelIndex& index, int role) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files || role != Qt::DisplayRole) return QIdentityProxyModel::data(index, role);
    // The file model understands its own indexes only, so the proxy's index is mapped first.
    const QModelIndex source = mapToSource(index);
    if (index.column() == kDateColumn)
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    // Folders fall through to the model's own text.
    if (index.column() == kSizeColumn && !files->isDir(source))
        return QLocale().formattedDataSize(files->size(source));
    return QIdentityProxyModel::data(index, role);
}
