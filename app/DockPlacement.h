#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

class PageLogTabs;
class QAction;
class QDockWidget;
class QMainWindow;
class QSplitter;
class QTableView;

// Where the request log sits, chosen from the room the screen leaves: beside
// the designed page where both fit with every log column shown, below it
// (the whole window's width) where the page keeps a useful part of itself in
// view, with enough height for kLogRows rows of the log either way; where
// neither, page and log take turns at the whole window as two tabs. Once the
// user moves, floats, hides or resizes the dock, or switches the arrangement,
// that choice is kept in a file of the program's own (never the settings
// file) and used on the next start instead.
class DockPlacement : public QObject {
    Q_OBJECT

public:
    static constexpr int kLogRows = 8;

    enum class Arrangement { Beside, Below, Tabbed };
    struct Need {
        int width = 0;   // the dock's width that shows every column of the log
        int height = 0;  // the dock's height that shows kLogRows rows
    };
    struct Choice {
        Arrangement arrangement = Arrangement::Beside;
        int size = 0;  // the dock's width beside, its height below
    };
    // room: the window's inside (menus and status bar excluded); page: the designed page.
    static Choice choose(QSize room, QSize page, Need need);

    // layoutFile: where the user's choice is kept.
    DockPlacement(QMainWindow* window, QDockWidget* dock, PageLogTabs* tabs, QSize page,
                  QTableView* logTable, QString layoutFile);

    bool userChose() const { return m_userChose; }
    bool tabbed() const;
    // 查看 menu: page and log as two tabs (checked) or side by side; a user's choice.
    QAction* tabbedAction() const { return m_tabbedAction; }
    // F6: the other tab's turn, or the focus from the page to the log and back.
    QAction* turnAction() const { return m_turnAction; }
    // On closing: keeps the user's choice, if the user made one.
    void save() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    // From the window's room on its screen alone: the same size, the same choice.
    Choice fit() const;
    void arrange(Choice choice);
    void userSwitched(bool toTabs);
    void takeTurn();
    Need need() const;
    QSize pageWithScrollBar() const;
    // The log table gets its rows first, the panes under it the rest.
    void giveTableItsRows();

    QMainWindow* m_window;
    QDockWidget* m_dock;
    PageLogTabs* m_tabs;
    QSize m_page;
    QTableView* m_table;
    QSplitter* m_split;
    QString m_file;
    QAction* m_tabbedAction;
    QAction* m_turnAction;
    bool m_userChose = false;
    bool m_placing = false;
    bool m_rowsChosen = false;  // the user moved the log's own splitter
    QSize m_placedFor;
    // The arrangement is decided once per screen and per filling it or not;
    // later resizes (those the arrangement itself causes among them) keep it.
    bool m_arranged = false;
    QRect m_arrangedScreen;
    bool m_arrangedFilling = false;
    Arrangement m_arrangement = Arrangement::Beside;
};
