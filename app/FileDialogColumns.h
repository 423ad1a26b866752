#pragma once

#include <QIdentityProxyModel>

// The file dialog's columns in the interface's language: Qt writes sizes and
// dates in the system's locale, which under an English system reads
// "12/31/26 9:05 PM" beside Chinese captions. Dates and sizes here follow the
// program's locale (QLocale()); everything else passes through.
class FileDialogColumns : public QIdentityProxyModel {
    Q_OBJECT

public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override;
};
