#pragma once

#include <QDockWidget>

#include "explorer/TestCallHistory.h"

struct RequestContext;
class QMainWindow;
class QTabWidget;
class RequestLogPanel;
class TestHistoryPanel;

// The request log and the test-call history in a dock the user can move,
// hide, float or resize; DockPlacement chooses its place from the screen.
class RequestLogDock : public QDockWidget {
    Q_OBJECT

public:
    // Shows requests.log, which must be set.
    RequestLogDock(const RequestContext& requests, const TestCallHistory& history,
                   QMainWindow* window);

    QTabWidget* Tab_Log;
    RequestLogPanel* logPanel;
    TestHistoryPanel* historyPanel;
};
