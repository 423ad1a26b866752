#pragma once

#include <QDialog>

#include "http/ExchangeRecord.h"

class QLabel;
class QPlainTextEdit;

// Paste a curl command; 导入 reads it into an unsent row (see CurlImport),
// or says in the dialog which option or word it cannot take, keeping the text.
class CurlImportDialog : public QDialog {
    Q_OBJECT

public:
    CurlImportDialog(const QString& workingFolder, QWidget* parent);

    QPlainTextEdit* Text_CurlCommand;
    QLabel* Label_CurlImportError;

    // Tries the command; false (and why, shown) when it cannot be read.
    bool tryImport();

signals:
    void imported(const ExchangeRecord& record);

private:
    QString m_folder;
};
