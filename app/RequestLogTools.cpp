/*
 * Adds a menu to the log panel for comparing two rows, importing a curl command as a row and
 * exporting rows as HAR. The actions work on the panel's selection, translated from the filter's
 * rows to the log's, and report in the panel's Label_LogLimits. An import goes into the log itself
 * and reaches the table through the model, which is why its row is selected in a later step.
 * Exports take either the selected rows or the whole log, with secrets masked or revealed.
 */
#include "app/RequestLogTools.h"

#include <QDateTime>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <algorithm>

#include "app/CompareRowsDialog.h"
#include "app/CurlImportDialog.h"
#include "app/FileChooser.h"
#include "app/RequestLogFilterBar.h"
#include "app/RequestLogModel.h"
#include "app/RequestLogPanel.h"
#include "http/ExchangeLog.h"

namespace {

// If the filter hides the log's first three rows, table row 0 is returned as 3. Sorting puts the
// numbers in the log's order, whatever order the rows were clicked in.
QList<int> selectedRowNumbers(const RequestLogPanel& panel) {
    QList<int> rows;
    // The table shows the rows the filter lets through: count in the log's rows.
    for (const QModelIndex& index : panel.Grid_Log->selectionModel()->selectedRows())
        rows.append(panel.filterBar->shown()->mapToSource(index).row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

// The panel is the parent of this object and of the button, and the menu belongs to the button, so
// they go with the panel. The log and the file chooser are held by reference and must outlive it.
RequestLogTools::RequestLogTools(RequestLogPanel& panel, ExchangeLog& log, FileChooser& files)
    : QObject(&panel), m_panel(panel), m_log(log), m_files(files) {
    Cmd_LogTools = new QPushButton(QStringLiteral("工具"), &panel);
    Cmd_LogTools->setObjectName(QStringLiteral("Cmd_LogTools"));
    Cmd_LogTools->setToolTip(QStringLiteral("比较两行、导入 curl 命令、导出 HAR"));
    Menu_LogTools = new QMenu(Cmd_LogTools);
    Menu_LogTools->setObjectName(QStringLiteral("Menu_LogTools"));
    // Menus do not show the tooltips of their actions unless told to.
    Menu_LogTools->setToolTipsVisible(true);
    Act_CompareRows = Menu_LogTools->addAction(QStringLiteral("比较所选的两行"));
    Act_CompareRows->setObjectName(QStringLiteral("Act_CompareRows"));
    Act_CompareRows->setToolTip(
        QStringLiteral("按住 Ctrl 选中两行，逐字段比较；密钥只说相同或不同"));
    Act_ImportCurl = Menu_LogTools->addAction(QStringLiteral("导入 curl 命令…"));
    Act_ImportCurl->setObjectName(QStringLiteral("Act_ImportCurl"));
    Menu_ExportHar = Menu_LogTools->addMenu(QStringLiteral("导出 HAR"));
    Menu_ExportHar->setObjectName(QStringLiteral("Menu_ExportHar"));
    // The inner lambda copies the caption's choices, because it runs long after add() has
    // returned.
    const auto add = [this](const QString& caption, bool selectedOnly, HarWriter::Secrets s) {
        QAction* a = Menu_ExportHar->addAction(caption);
        connect(a, &QAction::triggered, this, [=, this] { exportHar(selectedOnly, s); });
    };
    add(QStringLiteral("全部行（隐去密钥）…"), false, HarWriter::Secrets::Masked);
    add(QStringLiteral("所选的行（隐去密钥）…"), true, HarWriter::Secrets::Masked);
    Menu_ExportHar->addSeparator();
    add(QStringLiteral("全部行（含密钥，请勿外传）…"), false, HarWriter::Secrets::Revealed);
    add(QStringLiteral("所选的行（含密钥，请勿外传）…"), true, HarWriter::Secrets::Revealed);
    Cmd_LogTools->setMenu(Menu_LogTools);
    panel.addToolButton(Cmd_LogTools);
    connect(Act_CompareRows, &QAction::triggered, this, &RequestLogTools::compareSelected);
    connect(Act_ImportCurl, &QAction::triggered, this, &RequestLogTools::openCurlImport);
}

// Needs exactly two rows; with any other number both pointers stay null and the message states how
// many are selected. As the numbers are sorted, the left side is the row that comes first in the
// log.
bool RequestLogTools::compareSelected() {
    const QList<int> rows = selectedRowNumbers(m_panel);
    const ExchangeLog::Row left = rows.size() == 2 ? m_panel.model()->rowAt(rows[0]) : nullptr;
    const ExchangeLog::Row right = rows.size() == 2 ? m_panel.model()->rowAt(rows[1]) : nullptr;
    if (!left || !right) {
        m_panel.Label_LogLimits->setText(
            QStringLiteral("比较需要正好两行：按住 Ctrl 点选两行（现在选了 %1 行）")
                .arg(rows.size()));
        return false;
    }
    auto* dialog = new CompareRowsDialog(*left, *right, &m_panel);
    dialog->open();
    return true;
}

void RequestLogTools::openCurlImport() {
    auto* dialog = new CurlImportDialog(QDir::homePath(), &m_panel);
    // Taken by value, so the action can be set and the record moved into the log.
    connect(dialog, &CurlImportDialog::imported, this, [this](ExchangeRecord record) {
        record.action = QStringLiteral("导入 curl");
        m_log.add(std::move(record));
        // The model follows the log through the event loop: select the new row once it is there.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The new row is the last one. If the filter hides it, selectRow() leaves the
                // selection alone.
                m_panel.selectRow(m_panel.model()->rowCount() - 1);
                // After selectRow(), because a change of selection puts the usual text back into
                // this label.
                m_panel.Label_LogLimits->setText(
                    QStringLiteral("已导入为一行未发送的请求，可与其他行比较"));
            },
            Qt::QueuedConnection);
    });
    dialog->open();
}

// Returns true only once the file is in place. A cancelled file dialog returns false without a
// message; the other failures say why in the label.
bool RequestLogTools::exportHar(bool selectedOnly, HarWriter::Secrets secrets) {
    QList<ExchangeLog::Row> rows;
    if (selectedOnly) {
        for (const int row : selectedRowNumbers(m_panel))
            if (const ExchangeLog::Row r = m_panel.model()->rowAt(row)) rows.append(r);
    } else {
        // The whole log, including rows that the filter hides from the table.
        rows = m_log.rows();
    }
    const auto say = [this](const QString& text) { m_panel.Label_LogLimits->setText(text); };
    if (rows.isEmpty()) {
        say(selectedOnly ? QStringLiteral("没有选中的行可导出") : QStringLiteral("日志是空的"));
        return false;
    }
    const QString suggested = QDir::home().filePath(
        QStringLiteral("quillo-%1.har")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const QString path =
        m_files.askSave(QStringLiteral("导出 HAR"), QStringLiteral("HAR 文件 (*.har)"), suggested);
    if (path.isEmpty()) return false;
    // QSaveFile writes to a temporary file and replaces the target on commit(), so a failed export
    // leaves an existing file as it was.
    QSaveFile file(path);
    const bool revealed = secrets == HarWriter::Secrets::Revealed;
    if (!file.open(QIODevice::WriteOnly)) {
        say(QStringLiteral("无法写入 %1：%2").arg(path, file.errorString()));
        return false;
    }
    // Narrowed to the owner between opening and writing, before any secret is in the file;
    // afterwards would be too late for a reader who already has it open.
    if (revealed) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = HarWriter::document(rows, secrets, QStringLiteral("1.0"));
    // A short write skips commit(), and the unfinished file is then discarded.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        say(QStringLiteral("无法写入 %1：%2").arg(path, file.errorString()));
        return false;
    }
    // The path and the note go in through one arg() call, so a "%3" within the path is not taken
    // for the place of the note.
    say(QStringLiteral("已导出 %1 行到 %2%3")
            .arg(rows.size())
            .arg(path, revealed ? QStringLiteral("（含密钥，请勿外传）")
                                : QStringLiteral("（密钥已隐去）")));
    return true;
}
