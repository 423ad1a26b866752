#include "app/DockPlacement.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>

#include "app/FocusTarget.h"
#include "app/PageLogTabs.h"
#include "app/RequestLogModel.h"

namespace {
constexpr int kAddressWidth = 200;  // enough of an address to tell two apart
constexpr int kSqueezedPane = 56;   // a pane under the table on a small screen: a few lines
const char* const kStateKey = "dock/windowState";
const char* const kTabbedKey = "dock/tabbed";
}  // namespace

DockPlacement::Choice DockPlacement::choose(QSize room, QSize page, Need need) {
    const int besideRoom = room.width() - page.width();
    if (besideRoom >= need.width) return {Arrangement::Beside, besideRoom};
    // Below: what the page leaves, at least the log's rows, and some of the page stays in view.
    const int below = qMax(need.height, qMin(room.height() - page.height(), room.height() * 2 / 3));
    // A strip of the page is no page to work on: then the two take turns.
    if (room.height() - below < page.height() / 3) return {Arrangement::Tabbed, 0};
    return {Arrangement::Below, below};
}

DockPlacement::DockPlacement(QMainWindow* window, QDockWidget* dock, PageLogTabs* tabs, QSize page,
                             QTableView* logTable, QString layoutFile)
    : QObject(window),
      m_window(window),
      m_dock(dock),
      m_tabs(tabs),
      m_page(page),
      m_table(logTable),
      m_split(qobject_cast<QSplitter*>(logTable->parentWidget())),
      m_file(std::move(layoutFile)),
      m_tabbedAction(new QAction(QStringLiteral("页面和日志轮流占满窗口(&T)"), this)),
      m_turnAction(new QAction(QStringLiteral("切换测试页面 / 请求日志(&S)"), this)) {
    m_tabbedAction->setObjectName(QStringLiteral("Act_TabbedLog"));
    m_tabbedAction->setCheckable(true);
    m_turnAction->setObjectName(QStringLiteral("Act_PageOrLog"));
    m_turnAction->setShortcut(QKeySequence(Qt::Key_F6));
    connect(m_tabbedAction, &QAction::toggled, this, &DockPlacement::userSwitched);
    connect(m_turnAction, &QAction::triggered, this, &DockPlacement::takeTurn);

    const QSettings kept(m_file, QSettings::IniFormat);
    const QByteArray state = kept.value(QLatin1String(kStateKey)).toByteArray();
    m_userChose = !state.isEmpty() && m_window->restoreState(state);
    if (m_userChose && kept.value(QLatin1String(kTabbedKey)).toBool()) {
        m_placing = true;
        arrange({Arrangement::Tabbed, 0});
        m_placing = false;
    }

    const auto chosen = [this] {
        if (!m_placing && m_window->isVisible() && !m_window->isMinimized()) m_userChose = true;
    };
    connect(m_dock, &QDockWidget::dockLocationChanged, this, chosen);
    connect(m_dock, &QDockWidget::topLevelChanged, this, chosen);
    // Hidden by its close button, or shown or hidden through 查看 › 请求日志;
    // while the log is a tab the dock stays hidden, and that was no one's choice.
    connect(m_dock, &QDockWidget::visibilityChanged, this, [this, chosen](bool visible) {
        if (!visible && !tabbed()) chosen();
    });
    connect(m_dock->toggleViewAction(), &QAction::triggered, this, chosen);
    m_window->installEventFilter(this);
    m_dock->installEventFilter(this);
    if (m_split) {
        // The splitter shares out its height again when first shown: the rows go first once more.
        m_split->installEventFilter(this);
        connect(m_split, &QSplitter::splitterMoved, this, [this] { m_rowsChosen = true; });
    }
}

bool DockPlacement::tabbed() const { return m_tabs->holdsLog(); }

void DockPlacement::save() const {
    if (!m_userChose) return;
    QSettings kept(m_file, QSettings::IniFormat);
    kept.setValue(QLatin1String(kStateKey), m_window->saveState());
    kept.setValue(QLatin1String(kTabbedKey), tabbed());
}

bool DockPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        if (!m_userChose && !m_placing && m_window->size() != m_placedFor) place();
    } else if (watched == m_split && !m_rowsChosen &&
               (event->type() == QEvent::Show || event->type() == QEvent::Resize)) {
        QTimer::singleShot(0, this, [this] {
            if (!m_rowsChosen) giveTableItsRows();
        });
    } else if (watched == m_dock && event->type() == QEvent::Resize && !m_placing && !tabbed() &&
               m_window->size() == m_placedFor && QGuiApplication::mouseButtons() != Qt::NoButton) {
        m_userChose = true;  // the user dragged the dock's edge
    }
    return QObject::eventFilter(watched, event);
}

DockPlacement::Need DockPlacement::need() const {
    const int frame = 2 * m_table->frameWidth();
    const int scrollBar = m_table->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int columns = kAddressWidth;
    for (int c = 0; c < RequestLogModel::ColumnCount; ++c)
        if (c != RequestLogModel::Address) columns += m_table->columnWidth(c);
    // What the dock puts around its table (title, tab bar, margins, buttons), once laid out.
    const bool laidOut = m_split && m_dock->isAncestorOf(m_split) && m_split->height() > 0 &&
                         m_dock->height() > m_split->height();
    const int aroundHeight = laidOut ? m_dock->height() - m_split->height() : 120;
    const int aroundWidth = laidOut ? m_dock->width() - m_split->width() : 24;
    const int table = m_table->horizontalHeader()->sizeHint().height() +
                      kLogRows * m_table->verticalHeader()->defaultSectionSize() + frame + 2;
    // At the least the answer's pane, squeezed; the request pane may fold away.
    const int panes = m_split ? kSqueezedPane + (m_split->count() - 1) * m_split->handleWidth() : 0;
    return {columns + frame + scrollBar + aroundWidth, table + panes + aroundHeight};
}

QSize DockPlacement::pageWithScrollBar() const {
    return m_page + QSize(m_window->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8, 0);
}

DockPlacement::Choice DockPlacement::fit() const {
    // A window larger than its screen (its designed size, before the window
    // manager has maximized it) has only the screen's room to show.
    const QSize shown = m_window->screen()
                            ? m_window->size().boundedTo(m_window->screen()->availableSize())
                            : m_window->size();
    int room = shown.height();
    if (m_window->menuBar()) room -= m_window->menuBar()->height();
    if (m_window->statusBar()) room -= m_window->statusBar()->height();
    // The page's scroll area keeps its scroll bars whatever the log takes
    // (its own, not the tabs': what the tabs need depends on the arrangement).
    room -= m_tabs->pageArea()->minimumSizeHint().height();
    return choose(QSize(shown.width(), room), pageWithScrollBar(), need());
}

void DockPlacement::place() {
    // Placed for the shown window only: before that it has its designed size, not the screen's.
    if ((m_dock->isFloating() && !tabbed()) || !m_window->isVisible()) return;
    m_placedFor = m_window->size();
    // The screen decides once the window fills it (maximized by a window
    // manager; the state alone is only asked for); a window of its own size
    // (no window manager, or restored by the user) keeps the log beside the page.
    const QRect screen = m_window->screen() ? m_window->screen()->availableGeometry() : QRect();
    const bool fillsScreen = m_window->width() >= screen.width() * 9 / 10 &&
                             m_window->height() >= screen.height() * 8 / 10;
    if (!fillsScreen) {
        m_arranged = true;
        m_arrangedScreen = screen;
        m_arrangedFilling = false;
        m_arrangement = Arrangement::Beside;
        const int besideRoom = m_window->width() - pageWithScrollBar().width();
        arrange({Arrangement::Beside, qMax(m_dock->minimumWidth(), besideRoom)});
        return;
    }
    const Choice choice = fit();
    if (!m_arranged || m_arrangedScreen != screen || !m_arrangedFilling) {
        m_arranged = true;
        m_arrangedScreen = screen;
        m_arrangedFilling = true;
        m_arrangement = choice.arrangement;
        arrange(choice);
    } else if (choice.arrangement == m_arrangement && choice.arrangement != Arrangement::Tabbed) {
        arrange(choice);  // the same place, its size for the new room
    }
}

void DockPlacement::arrange(Choice choice) {
    const bool wasPlacing = m_placing;
    m_placing = true;
    if (choice.arrangement == Arrangement::Tabbed) {
        if (!tabbed()) {
            m_tabs->takeLog(m_dock);
            m_dock->hide();
        }
    } else {
        if (tabbed()) {
            m_tabs->giveBackLog(m_dock);
            m_dock->show();
        }
        const bool beside = choice.arrangement == Arrangement::Beside;
        const Qt::DockWidgetArea area = beside ? Qt::RightDockWidgetArea : Qt::BottomDockWidgetArea;
        // A dock the user floated stays where the user put it.
        if (!m_dock->isFloating()) {
            if (m_window->dockWidgetArea(m_dock) != area) m_window->addDockWidget(area, m_dock);
            m_window->resizeDocks({m_dock}, {choice.size}, beside ? Qt::Horizontal : Qt::Vertical);
        }
    }
    // Short of room the panes under the table may shrink past their own minimum
    // (1: no less than a pixel; 0 gives them back their own).
    if (m_split)
        for (int i = 1; i < m_split->count(); ++i)
            m_split->widget(i)->setMinimumHeight(choice.arrangement == Arrangement::Beside ? 0 : 1);
    {
        const QSignalBlocker quiet(m_tabbedAction);
        m_tabbedAction->setChecked(tabbed());
    }
    // Shown or hidden, the dock of a tabbed log would be empty.
    m_dock->toggleViewAction()->setEnabled(!tabbed());
    // What the move itself signals has been heard by now.
    m_placing = wasPlacing;
    // Once the layout has given the dock its size: the table's rows first.
    QTimer::singleShot(0, this, [this] { giveTableItsRows(); });
}

void DockPlacement::userSwitched(bool toTabs) {
    if (m_placing) return;
    m_userChose = true;
    if (toTabs) {
        arrange({Arrangement::Tabbed, 0});
        return;
    }
    Choice choice = fit();
    if (choice.arrangement == Arrangement::Tabbed) choice = {Arrangement::Below, need().height};
    arrange(choice);
}

void DockPlacement::takeTurn() {
    if (tabbed()) {
        m_tabs->switchTurn();
        return;
    }
    if (!m_dock->isVisible()) return;
    QWidget* focus = QApplication::focusWidget();
    const bool inLog = focus && m_dock->isAncestorOf(focus);
    QWidget* to =
        FocusTarget::of(inLog ? static_cast<QWidget*>(m_tabs->pageArea()) : m_dock->widget());
    to->activateWindow();  // the dock may float in a window of its own
    to->setFocus(Qt::OtherFocusReason);
}

void DockPlacement::giveTableItsRows() {
    if (!m_split || m_split->count() < 3 || m_split->height() <= 0) return;
    const int handles = m_split->handleWidth() * (m_split->count() - 1);
    const int total = m_split->height() - handles;
    const int rows = m_table->horizontalHeader()->sizeHint().height() +
                     kLogRows * m_table->verticalHeader()->defaultSectionSize() +
                     2 * m_table->frameWidth() + 2;
    // Room to spare: the panes share it with the table as the panel shares it (3, 3, 5).
    const int table = qMin(total, qMax(rows, total * 3 / 11));
    const int rest = total - table;
    QList<int> sizes{table, rest * 3 / 8, rest - rest * 3 / 8};
    // Too little for both panes: the request pane folds away (its handle opens it again)
    // and the answer's pane keeps a few lines.
    if (sizes[1] < kSqueezedPane || sizes[2] < kSqueezedPane) sizes = {table, 0, rest};
    if (m_split->sizes() != sizes) m_split->setSizes(sizes);
}
