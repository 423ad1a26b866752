#pragma once

#include <QWidget>

#include "explorer/TestCallHistory.h"

class QListWidget;
class QPushButton;

// The test calls of this window, newest first; "填回" puts the chosen call's
// method and values back into the parameter panel.
class TestHistoryPanel : public QWidget {
    Q_OBJECT

public:
    TestHistoryPanel(const TestCallHistory& history, QWidget* parent);

    QListWidget* List_History;
    QPushButton* Cmd_HistoryRestore;

    // Reads the history again (after a test call).
    void refresh();

signals:
    void restoreRequested(const TestCallHistory::Entry& entry);

private:
    void restoreSelected();

    const TestCallHistory& m_history;
};
