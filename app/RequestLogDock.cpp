#include "app/RequestLogDock.h"

#include <QEvent>
#include <QMainWindow>
#include <QStyle>
#include <QTabWidget>

#include "app/RequestLogPanel.h"
#include "app/TestHistoryPanel.h"

namespace {
constexpr int kNarrowest = 320;
}

RequestLogDock::RequestLogDock(const RequestContext& requests, const TestCallHistory& history,
                               QMainWindow* window, int pageWidth)
    : QDockWidget(QStringLiteral("请求日志"), window), m_window(window), m_pageWidth(pageWidth) {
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
    window->addDockWidget(Qt::RightDockWidgetArea, this);
    window->installEventFilter(this);
}

bool RequestLogDock::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Resize) fitBesidePage();
    return QDockWidget::eventFilter(watched, event);
}

void RequestLogDock::fitBesidePage() {
    if (isFloating() || !isVisible()) return;
    // The page keeps its designed width (and room for a scroll bar); the log takes the rest.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int room = m_window->width() - m_pageWidth - scrollBar - 8;
    m_window->resizeDocks({this}, {std::max(room, kNarrowest)}, Qt::Horizontal);
}
