/*
 * Builds a dock around one tab widget with two panels, one fed by the request context and one by
 * the test-call history, and adds it to the window that is also its parent.
 */
#include "app/RequestLogDock.h"

#include <QMainWindow>
#include <QTabWidget>

#include "app/RequestLogPanel.h"
#include "app/TestHistoryPanel.h"

namespace {
constexpr int kNarrowest = 320;
}

RequestLogDock::RequestLogDock(const RequestContext& requests, const TestCallHistory& history,
                               QMainWindow* window)
    : QDockWidget(QStringLiteral("请求日志"), window) {
    // QMainWindow's saveState() and restoreState() recognise a dock by its object name.
    setObjectName(QStringLiteral("Dock_Log"));
    setFeatures(DockWidgetClosable | DockWidgetMovable | DockWidgetFloatable);
    setMinimumWidth(kNarrowest);
    Tab_Log = new QTabWidget(this);
    Tab_Log->setObjectName(QStringLiteral("Tab_Log"));
    Tab_Log->setAccessibleName(QStringLiteral("请求日志和测试历史"));
    logPanel = new RequestLogPanel(requests, Tab_Log);
    historyPanel = new TestHistoryPanel(history, Tab_Log);
    Tab_Log->addTab(logPanel, QStringLiteral("请求日志"));
    Tab_Log->addTab(historyPanel, QStringLiteral("测试历史"));
    setWidget(Tab_Log);
    window->addDockWidget(Qt::RightDockWidgetArea, this);  // DockPlacement moves it to fit
}
