#pragma once

#include <QDockWidget>

#include "explorer/TestCallHistory.h"

struct RequestContext;
class QMainWindow;
class QTabWidget;
class RequestLogPanel;
class TestHistoryPanel;

// The request log and the test-call history, docked at the window's right,
// where a maximized window leaves room beside the designed page; on a
// smaller screen it is a dock the user can hide, float or resize.
class RequestLogDock : public QDockWidget {
    Q_OBJECT

public:
    // Shows requests.log, which must be set.
    RequestLogDock(const RequestContext& requests, const TestCallHistory& history,
                   QMainWindow* window, int pageWidth);

    QTabWidget* Tab_Log;
    RequestLogPanel* logPanel;
    TestHistoryPanel* historyPanel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitBesidePage();

    QMainWindow* m_window;
    int m_pageWidth;
};
