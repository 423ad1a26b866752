#include "app/DockPlacement.h"

#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>

#include "app/RequestLogModel.h"

namespace {
constexpr int kAddressWidth = 200;  // enough of an address to tell two apart
constexpr int kSqueezedPane = 56;   // a pane under the table on a small screen: a few lines
const char* const kStateKey = "dock/windowState";
}  // namespace

DockPlacement::Choice DockPlacement::choose(QSize room, QSize page, Need need) {
    const int besideRoom = room.width() - page.width();
    if (besideRoom >= need.width) return {true, besideRoom};
    // Below: what the page leaves, at least the log's rows, and some of the page stays in view.
    const int below = qMin(room.height() - page.height(), room.height() * 2 / 3);
    return {false, qMax(need.height, below)};
}

DockPlacement::DockPlacement(QMainWindow* window, QDockWidget* dock, QSize page,
                             QTableView* logTable, QString layoutFile)
    : QObject(window),
      m_window(window),
      m_dock(dock),
      m_page(page),
      m_table(logTable),
      m_split(qobject_cast<QSplitter*>(logTable->parentWidget())),
      m_file(std::move(layoutFile)) {
    const QSettings kept(m_file, QSettings::IniFormat);
    const QByteArray state = kept.value(QLatin1String(kStateKey)).toByteArray();
    m_userChose = !state.isEmpty() && m_window->restoreState(state);

    const auto chosen = [this] {
        if (!m_placing && m_window->isVisible() && !m_window->isMinimized()) m_userChose = true;
    };
    connect(m_dock, &QDockWidget::dockLocationChanged, this, chosen);
    connect(m_dock, &QDockWidget::topLevelChanged, this, chosen);
    // Hidden by its close button, or shown or hidden through 查看 › 请求日志.
    connect(m_dock, &QDockWidget::visibilityChanged, this, [chosen](bool visible) {
        if (!visible) chosen();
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

void DockPlacement::save() const {
    if (!m_userChose) return;
    QSettings kept(m_file, QSettings::IniFormat);
    kept.setValue(QLatin1String(kStateKey), m_window->saveState());
}

bool DockPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        if (!m_userChose && m_window->size() != m_placedFor) place();
    } else if (watched == m_split && !m_rowsChosen &&
               (event->type() == QEvent::Show || event->type() == QEvent::Resize)) {
        QTimer::singleShot(0, this, [this] {
            if (!m_rowsChosen) giveTableItsRows();
        });
    } else if (watched == m_dock && event->type() == QEvent::Resize && !m_placing &&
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
    const bool laidOut = m_split && m_split->height() > 0 && m_dock->height() > m_split->height();
    const int aroundHeight = laidOut ? m_dock->height() - m_split->height() : 120;
    const int aroundWidth = laidOut ? m_dock->width() - m_split->width() : 24;
    const int table = m_table->horizontalHeader()->sizeHint().height() +
                      kLogRows * m_table->verticalHeader()->defaultSectionSize() + frame + 2;
    // At the least the answer's pane, squeezed; the request pane may fold away.
    const int panes = m_split ? kSqueezedPane + (m_split->count() - 1) * m_split->handleWidth() : 0;
    return {columns + frame + scrollBar + aroundWidth, table + panes + aroundHeight};
}

void DockPlacement::place() {
    // Placed for the shown window only: before that it has its designed size, not the screen's.
    if (m_dock->isFloating() || !m_window->isVisible()) return;
    m_placing = true;
    m_placedFor = m_window->size();
    int room = m_window->height();
    if (m_window->menuBar()) room -= m_window->menuBar()->height();
    if (m_window->statusBar()) room -= m_window->statusBar()->height();
    // The page's scroll area keeps its scroll bars whatever the log takes.
    if (m_window->centralWidget()) room -= m_window->centralWidget()->minimumSizeHint().height();
    const int scrollBar = m_window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The screen decides once the window fills it (maximized by a window
    // manager; the state alone is only asked for); a window of its own size
    // (no window manager, or restored by the user) keeps the log beside the page.
    const QRect screen = m_window->screen() ? m_window->screen()->availableGeometry() : QRect();
    const bool fillsScreen = m_window->width() >= screen.width() * 9 / 10 &&
                             m_window->height() >= screen.height() * 8 / 10;
    const QSize page = m_page + QSize(scrollBar + 8, 0);
    const Choice choice =
        fillsScreen ? choose(QSize(m_window->width(), room), page, need())
                    : Choice{true, qMax(m_dock->minimumWidth(), m_window->width() - page.width())};
    const Qt::DockWidgetArea area =
        choice.beside ? Qt::RightDockWidgetArea : Qt::BottomDockWidgetArea;
    if (m_window->dockWidgetArea(m_dock) != area) m_window->addDockWidget(area, m_dock);
    // Below the page the panes under the table may shrink past their own minimum
    // (1: no less than a pixel; 0 gives them back their own).
    if (m_split)
        for (int i = 1; i < m_split->count(); ++i)
            m_split->widget(i)->setMinimumHeight(choice.beside ? 0 : 1);
    m_window->resizeDocks({m_dock}, {choice.size}, choice.beside ? Qt::Horizontal : Qt::Vertical);
    // Once the layout has given the dock its size: the table's rows first.
    m_placing = false;  // what the move itself signals has been heard by now
    QTimer::singleShot(0, this, [this] { giveTableItsRows(); });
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
