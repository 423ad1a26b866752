#include "app/PageLogTabs.h"

#include <QDockWidget>
#include <QScrollArea>

#include "app/FocusTarget.h"

PageLogTabs::PageLogTabs(QScrollArea* pageArea, QWidget* parent)
    : QTabWidget(parent), m_pageArea(pageArea) {
    setObjectName(QStringLiteral("Tab_PageLog"));
    setAccessibleName(QStringLiteral("测试页面和请求日志"));
    setDocumentMode(true);    // no frame of its own around the page
    setTabBarAutoHide(true);  // the page alone shows no tab bar
    addTab(pageArea, QStringLiteral("测试页面"));
    setTabToolTip(0, QStringLiteral("F6：切换测试页面和请求日志"));
}

void PageLogTabs::takeLog(QDockWidget* dock) {
    QWidget* log = dock->widget();
    if (!log || holdsLog()) return;
    dock->setWidget(nullptr);
    addTab(log, dock->windowTitle() + QStringLiteral("和测试历史"));
    setTabToolTip(1, tabToolTip(0));
}

void PageLogTabs::giveBackLog(QDockWidget* dock) {
    if (!holdsLog()) return;
    QWidget* log = widget(1);
    const bool logsTurn = currentIndex() == 1;
    removeTab(1);
    dock->setWidget(log);
    log->show();  // the tab's stack hid it when it was not its turn
    if (logsTurn && log->isAncestorOf(focusWidget())) FocusTarget::of(m_pageArea)->setFocus();
}

void PageLogTabs::switchTurn() {
    if (!holdsLog()) return;
    setCurrentIndex(1 - currentIndex());
    FocusTarget::of(currentWidget())->setFocus(Qt::OtherFocusReason);
}
