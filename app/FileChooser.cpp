/*
 * Runs the modal open and save dialogs, the open one built by hand so that it can carry its own
 * proxy model, the save one through Qt's static call.
 */
#include "app/FileChooser.h"

#include <QFileDialog>
#include <QStringList>

#include "app/FileDialogColumns.h"

DialogFileChooser::DialogFileChooser(QWidget* parent) : m_parent(parent) {}

QString DialogFileChooser::ask(const QString& title, const QString& filter,
                               const QString& initialDir) {
    QFileDialog dialog(m_parent, title, initialDir);
    // Owned by the dialog, so it goes when the dialog leaves the stack.
    dialog.setProxyModel(new FileDialogColumns(&dialog));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters = filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    // An empty filter splits into no entries, and first() must not be called on an empty list.
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.first());
    }
    if (dialog.exec() != QDialog::Accepted) return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

QString DialogFileChooser::askSave(const QString& title, const QString& filter,
                                   const QString& suggested) {
    // Splitting and joining again drops empty entries: "a;;;;b" becomes "a;;b".
    const QStringList filters = filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    return QFileDialog::getSaveFileName(m_parent, title, suggested,
                                        filters.join(QStringLiteral(";;")));
}
