#pragma once

#include <QTabWidget>

class QDockWidget;
class QScrollArea;

// The window's central area: the designed page and, where the screen has no
// room for the page and a useful log at once, the request log as a second
// tab, so that the two take turns at the whole window. With the page alone
// the tab bar stays hidden and the page looks as it always has.
class PageLogTabs : public QTabWidget {
    Q_OBJECT

public:
    PageLogTabs(QScrollArea* pageArea, QWidget* parent);

    QScrollArea* pageArea() const { return m_pageArea; }
    bool holdsLog() const { return count() > 1; }
    // The dock's content becomes the second tab; the caller hides the empty dock.
    void takeLog(QDockWidget* dock);
    // The content goes back into the dock, which the caller shows.
    void giveBackLog(QDockWidget* dock);
    void showPage() { setCurrentIndex(0); }
    // The other tab's turn; the focus goes where it was on that tab last.
    void switchTurn();

private:
    QScrollArea* m_pageArea;
};
