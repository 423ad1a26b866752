/*
 * Shows the entries of a history it doesn't own and reports the one the user picks through
 * restoreRequested, leaving the restoring to whoever is connected. List rows and history entries
 * are matched by position alone, so refresh() has to run after each change of the history. The
 * history is held by reference and must outlive the panel.
 */
#include "app/TestHistoryPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TestHistoryPanel::TestHistoryPanel(const TestCallHistory& history, QWidget* parent)
    : QWidget(parent), m_history(history) {
    List_History = new QListWidget(this);
    List_History->setObjectName(QStringLiteral("List_History"));
    List_History->setAccessibleName(QStringLiteral("测试历史列表"));
    Cmd_HistoryRestore = new QPushButton(QStringLiteral("填回"), this);
    Cmd_HistoryRestore->setObjectName(QStringLiteral("Cmd_HistoryRestore"));
    Cmd_HistoryRestore->setToolTip(
        QStringLiteral("选中这次调用的接口，并把当时填写的参数值放回参数框"));
    auto* hint = new QLabel(
        QStringLiteral("每次“测试结果”都记在这里（只在内存中）。双击或“填回”恢复参数。"), this);
    hint->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Cmd_HistoryRestore);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(hint);
    layout->addWidget(List_History, 1);
    layout->addLayout(buttons);

    connect(Cmd_HistoryRestore, &QPushButton::clicked, this, &TestHistoryPanel::restoreSelected);
    connect(List_History, &QListWidget::itemDoubleClicked, this,
            &TestHistoryPanel::restoreSelected);
    // Fills the list with calls made before the panel existed and sets the button's first state.
    refresh();
}

void TestHistoryPanel::refresh() {
    List_History->clear();
    for (const auto& entry : m_history.entries())
        List_History->addItem(TestCallHistory::summary(entry));
    Cmd_HistoryRestore->setEnabled(!m_history.entries().isEmpty());
    // Preselects the first entry, so the button works without a click in the list.
    if (List_History->count() > 0) List_History->setCurrentRow(0);
}

void TestHistoryPanel::restoreSelected() {
    const int row = List_History->currentRow();
    // The current row is -1 when nothing is selected, and the upper bound covers a history that
    // has become shorter than the list.
    if (row < 0 || row >= m_history.entries().size()) return;
    emit restoreRequested(m_history.entries()[row]);
}
