/*
 * Turns a pasted curl command into a request record and hands it out through imported(). The
 * import button leads to tryImport(), which parses the text against the working folder; the dialog
 * closes on success and stays open with the reason on failure.
 */
#include "app/CurlImportDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "http/CurlImport.h"

CurlImportDialog::CurlImportDialog(const QString& workingFolder, QWidget* parent)
    : QDialog(parent), m_folder(workingFolder) {
    setObjectName(QStringLiteral("Dialog_CurlImport"));
    setWindowTitle(QStringLiteral("导入 curl 命令"));
    // Closing deletes the dialog, so it has to be created with new, and the record has to be taken
    // from the signal.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* hint = new QLabel(QStringLiteral("粘贴一条 curl 命令，导入为一行未发送的请求（可比较）。"
                                           "文件名（@文件）相对于 %1。")
                                .arg(workingFolder),
                            this);
    hint->setWordWrap(true);
    Text_CurlCommand = new QPlainTextEdit(this);
    Text_CurlCommand->setObjectName(QStringLiteral("Text_CurlCommand"));
    Text_CurlCommand->setAccessibleName(QStringLiteral("curl 命令"));
    Label_CurlImportError = new QLabel(this);
    Label_CurlImportError->setObjectName(QStringLiteral("Label_CurlImportError"));
    Label_CurlImportError->setWordWrap(true);
    Label_CurlImportError->setStyleSheet(QStringLiteral("color: darkred"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // The role makes a click here arrive as the box's accepted(), which closes nothing by itself.
    QPushButton* ok = buttons->addButton(QStringLiteral("导入"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Cmd_CurlImportOk"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(Text_CurlCommand, 1);
    layout->addWidget(Label_CurlImportError);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (tryImport()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(640, 320);
}

bool CurlImportDialog::tryImport() {
    try {
        // A command that cannot be read throws here, so the old error is cleared and the record
        // emitted only after parsing has succeeded.
        const ExchangeRecord record = CurlImport::parse(Text_CurlCommand->toPlainText(), m_folder);
        Label_CurlImportError->clear();
        // Comes before the button's accept(), so directly connected slots run while the dialog
        // still exists.
        emit imported(record);
        return true;
    } catch (const CurlImportError& e) {
        Label_CurlImportError->setText(QStringLiteral("无法导入：") + e.message());
        return false;
    }
}
