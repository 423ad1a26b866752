#pragma once

#include <QObject>
#include <QSize>
#include <QString>

class QDockWidget;
class QMainWindow;
class QSplitter;
class QTableView;

// Where the request log sits, chosen from the room the screen leaves: beside
// the designed page where both fit with every log column shown, below it
// (the whole window's width) where they do not, with enough height for
// kLogRows rows of the log either way. Once the user moves, floats, hides or
// resizes the dock, that choice is kept in a file of the program's own
// (never the settings file) and used on the next start instead.
class DockPlacement : public QObject {
    Q_OBJECT

public:
    static constexpr int kLogRows = 8;

    struct Need {
        int width = 0;   // the dock's width that shows every column of the log
        int height = 0;  // the dock's height that shows kLogRows rows
    };
    struct Choice {
        bool beside = true;  // right of the page; otherwise below it
        int size = 0;        // the dock's width beside, its height below
    };
    // room: the window's inside (menus and status bar excluded); page: the designed page.
    static Choice choose(QSize room, QSize page, Need need);

    // layoutFile: where the user's choice is kept.
    DockPlacement(QMainWindow* window, QDockWidget* dock, QSize page, QTableView* logTable,
                  QString layoutFile);

    bool userChose() const { return m_userChose; }
    // On closing: keeps the user's choice, if the user made one.
    void save() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    Need need() const;
    // The log table gets its rows first, the panes under it the rest.
    void giveTableItsRows();

    QMainWindow* m_window;
    QDockWidget* m_dock;
    QSize m_page;
    QTableView* m_table;
    QSplitter* m_split;
    QString m_file;
    bool m_userChose = false;
    bool m_placing = false;
    bool m_rowsChosen = false;  // the user moved the log's own splitter
    QSize m_placedFor;
};
