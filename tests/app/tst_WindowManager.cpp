// What a window manager decides, seen as the desktop's user sees it: the
// window opens maximized with its title bar on screen, closes while a request
// stalls, and lets every control be reached on a screen smaller than itself.
// Runs under openbox (under-openbox.sh), at more than one screen size.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFocusFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWheelEvent>
#include <cstdio>

#include "X11Window.h"
#include "app/ApiTab.h"
#include "app/AuthTab.h"
#include "app/BrowserControl.h"
#include "app/BrowserEngineStart.h"
#include "app/DockPlacement.h"
#include "app/PageLogTabs.h"
#include "app/RequestLogDock.h"
#include "app/RequestLogPanel.h"
#include "explorer/Twips.h"
#include "tests/support/BrowserProbe.h"
#include "tests/support/Control.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/WindowHarness.h"

namespace {

const QByteArray kClosingChild = "--closing-child";

bool maximized(const QList<QByteArray>& state) {
    return state.contains("_NET_WM_STATE_MAXIMIZED_VERT") &&
           state.contains("_NET_WM_STATE_MAXIMIZED_HORZ");
}

// Maximized by the window manager, and the window already at the screen's
// width: the configure that follows maximizing has arrived.
bool settledMaximized(const QWidget& form, X11Window& x) {
    return maximized(x.netWmState()) &&
           qAbs(form.width() * form.devicePixelRatioF() - x.rootGeometry().width()) < 2;
}

// Shows the window and waits until it is on screen and settled maximized;
// says which of the two it waited for in vain.
bool showSettledMaximized(QWidget& form) {
    form.show();
    if (!waitUntilShown(&form)) {
        qWarning("the window never came on screen");
        return false;
    }
    X11Window x(form.winId());
    if (!QTest::qWaitFor([&] { return settledMaximized(form, x); }, kWindowWaitMs)) {
        qWarning("the window was not maximized to the screen");
        return false;
    }
    return true;
}

QString describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The program as main() runs it, from a given program folder: it sends the
// token request and tells the parent its window and when the dialog is up.
int closingChild(const QString& folder) {
    Form_Quillo::Options options;
    options.programFolder = folder;
    Form_Quillo form(options);  // the real message boxes: one left open would hang
    form.show();
    QTimer::singleShot(0, &form, [&form] {
        std::printf("window %llu\n", static_cast<unsigned long long>(form.winId()));
        std::fflush(stdout);
        auto* watch = new QTimer(&form);
        QObject::connect(watch, &QTimer::timeout, &form, [&form, watch] {
            auto* dialog = form.findChild<QProgressDialog*>();
            if (dialog && dialog->isVisible()) {
                std::printf("dialog\n");
                std::fflush(stdout);
                watch->stop();
            }
        });
        watch->start(50);
        control<QPushButton>(form.authTab, "Cmd_GetAccess_token")
            ->click();  // returns when the request has
    });
    return QApplication::exec();
}

// The named control that has the focus: a browser view's inner widget stands for the view.
QWidget* focusedControl() {
    QWidget* w = QApplication::focusWidget();
    while (w && w->parentWidget() && w->parentWidget()->focusProxy() == w) w = w->parentWidget();
    return w;
}

QString nameOf(const QWidget* w) { return w ? w->objectName() : QStringLiteral("(nothing)"); }

// Wholly in the page's view, or filling it where the control is larger (a
// text box wider than the view may keep its caret's margin at the left).
bool inView(QScrollArea* area, QWidget* w) {
    QWidget* viewport = area->viewport();
    const QRect at(w->mapTo(viewport, QPoint(0, 0)), w->size());
    const QRect seen = at & viewport->rect();
    const auto enough = [](int seen, int size, int view) {
        return size <= view ? seen == size : seen >= view - 32;
    };
    return enough(seen.width(), at.width(), viewport->width()) &&
           enough(seen.height(), at.height(), viewport->height());
}

// Eight rows of the log's table in view and every column inside it, each at
// least as wide as its caption; says what is missing when not.
bool logFits(Form_Quillo& form, QString* why) {
    QTableView* grid = form.logDock->logPanel->Grid_Log;
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    if (grid->viewport()->height() < 8 * rowHeight) {
        *why = QStringLiteral("8 rows of %1 in a table %2 high")
                   .arg(rowHeight)
                   .arg(grid->viewport()->height());
        return false;
    }
    QHeaderView* header = grid->horizontalHeader();
    for (int c = 0; c < header->count(); ++c) {
        const int at = header->sectionViewportPosition(c);
        const int caption = header->fontMetrics().horizontalAdvance(
            grid->model()->headerData(c, Qt::Horizontal).toString());
        if (at < 0 || at + header->sectionSize(c) > grid->viewport()->width() ||
            header->sectionSize(c) < caption) {
            *why = QStringLiteral("column %1 at %2, %3 wide, in a view %4 wide")
                       .arg(c)
                       .arg(at)
                       .arg(header->sectionSize(c))
                       .arg(grid->viewport()->width());
            return false;
        }
    }
    return true;
}

// Counts the resizes of a window from its construction on.
struct ResizeCount : QObject {
    explicit ResizeCount(QWidget* window) { window->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) ++count;
        return QObject::eventFilter(watched, event);
    }
    int count = 0;
};

}  // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT

private slots:
    void startUpEndsMaximizedWithTheTitleBarOnScreen() {
        WindowHarness h;
        Form_Quillo& form = h.open();
        form.show();
        QVERIFY2(waitUntilShown(&form), "the window on screen");
        X11Window x(form.winId());
        QVERIFY(x.available());
        QTRY_VERIFY2_WITH_TIMEOUT(maximized(x.netWmState()), "the window maximized", kWindowWaitMs);
        QVERIFY(form.windowState() & Qt::WindowMaximized);

        const QRect screen = x.rootGeometry();
        QTRY_VERIFY2_WITH_TIMEOUT(screen.contains(x.frame()), "the frame on screen", kWindowWaitMs);
        const QRect frame = x.frame();
        QVERIFY2(frame.top() >= screen.top(), qPrintable(describe(frame)));
        // Maximized fills the screen: the frame is no small window in a corner.
        QVERIFY2(frame.width() == screen.width(), qPrintable(describe(frame)));
        QVERIFY2(frame.height() > screen.height() * 9 / 10, qPrintable(describe(frame)));

        // It stays so on every tab.
        for (int tab = 0; tab < form.SSTab1->count(); ++tab) {
            form.SSTab1->setCurrentIndex(tab);
            QTest::qWait(200);
            QVERIFY(maximized(x.netWmState()));
            QCOMPARE(x.frame(), frame);
        }
    }

    void everyControlCanBeScrolledIntoView() {
        WindowHarness h;
        Form_Quillo& form = h.open();
        QVERIFY2(showSettledMaximized(form), "the window on screen, maximized to it");
        // Once active, the window focuses its tab bar and the page scrolls there:
        // before the scrolling here, not in the middle of it.
        QVERIFY2(QTest::qWaitForWindowActive(&form, kWindowWaitMs), "the window active");
        QTRY_VERIFY2_WITH_TIMEOUT(QApplication::focusWidget(), "a control focused", kWindowWaitMs);
        QApplication::processEvents();

        QScrollArea* area = form.Form_Area;
        QWidget* viewport = area->viewport();
        const QRect onScreen(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
        QVERIFY2(form.screen()->availableGeometry().contains(onScreen),
                 qPrintable(describe(onScreen)));
        // The page keeps its designed size, whatever the screen's.
        const qreal dx = form.Form_Page->logicalDpiX(), dy = form.Form_Page->logicalDpiY();
        QCOMPARE(form.Form_Page->size(),
                 QSize(Twips::toPixels(16200, dx), Twips::toPixels(10710, dy)));

        int controls = 0;
        for (int tab = 0; tab < form.SSTab1->count(); ++tab) {
            form.SSTab1->setCurrentIndex(tab);
            // The focus the tab hands on is scrolled into view a moment later: before the scrolls
            // below.
            QTest::qWait(50);
            QWidget* page = form.SSTab1->widget(tab);
            QList<QWidget*> found;
            for (QWidget* w : page->findChildren<QWidget*>())
                if (!w->objectName().isEmpty() &&
                    !w->objectName().startsWith(QLatin1String("qt_")) &&
                    (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                     qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<BrowserControl*>(w)))
                    found << w;
            for (QWidget* w : found) {
                if (!w->isVisibleTo(page)) continue;
                const QSize before = w->size();
                // Scroll to its top left as a user would (the scroll bars
                // stop at their ends: a page that cannot scroll far enough
                // leaves the control cut).
                const QPoint onPage = w->mapTo(form.Form_Page, QPoint(0, 0));
                area->horizontalScrollBar()->setValue(onPage.x());
                area->verticalScrollBar()->setValue(onPage.y());
                QApplication::processEvents();
                const QRect at(w->mapTo(viewport, QPoint(0, 0)), w->size());
                const QRect seen = at & viewport->rect();
                // Wholly in view, or filling the view where it is larger.
                const QSize want(qMin(at.width(), viewport->width()),
                                 qMin(at.height(), viewport->height()));
                QVERIFY2(seen.size() == want,
                         qPrintable(QStringLiteral("%1 at %2 in a view of %3x%4")
                                        .arg(w->objectName(), describe(at))
                                        .arg(viewport->width())
                                        .arg(viewport->height())));
                QCOMPARE(w->size(), before);
                ++controls;
            }
        }
        QVERIFY2(controls >= 20, qPrintable(QString::number(controls)));
    }

    // Tab alone, from each tab's first control: every control in the control
    // table's order, none keeping the focus, each scrolled into view.
    void tabWalksEveryControlInOrder() {
        WindowHarness h;
        Form_Quillo& form = h.open();
        form.show();
        QVERIFY2(waitUntilShown(&form), "the window on screen");
        X11Window x(form.winId());
        QTRY_VERIFY2_WITH_TIMEOUT(maximized(x.netWmState()), "the window maximized", kWindowWaitMs);
        QApplication::setActiveWindow(&form);
        QTRY_VERIFY_WITH_TIMEOUT(form.isActiveWindow(), kWindowWaitMs);
        // The login view holds a page once 登录 has been pressed; empty, it has nothing to focus.
        control<BrowserControl>(form.authTab, "Web2")->navigate(QStringLiteral("about:blank"));
        QVERIFY(waitUntilLoaded(control<BrowserControl>(form.authTab, "Web2")));

        const QStringList walks[] = {
            {"Text_C", "Check_pic", "Cmd_Publish", "Web", "Text_PicLocation", "Cmd_Sel",
             "Text_PicType", "Text_R"},
            {"Txt_AppKey", "Txt_AppSecret", "Cmd_SaveAppkey", "Text_Log", "Text_Location", "Web2",
             "Cmd_Login", "Cmd_GetAccess_token", "Cmd_RefreshToken"},
            {"List_API", "Cmd_LoadAPI", "Cmd_Clear", "Text_utf8", "Text_utf8encode",
             "Cmd_utf8Encode", "Cmd_utf8Decode", "Text_ParamValue_0", "Web3", "Cmd_Test",
             "Cmd_Help", "Text_Test"},
        };
        for (int tab = 0; tab < 3; ++tab) {
            form.SSTab1->setCurrentIndex(tab);
            QWidget* page = form.SSTab1->widget(tab);
            const QStringList& walk = walks[tab];
            auto* first = page->findChild<QWidget*>(walk.first());
            QVERIFY(first);
            first->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE_WITH_TIMEOUT(nameOf(focusedControl()), walk.first(), kWindowWaitMs);
            for (qsizetype i = 1; i < walk.size(); ++i) {
                QWidget* before = focusedControl();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                // A view hands the focus on once its page has had the key: wait for the move.
                QTRY_VERIFY2_WITH_TIMEOUT(
                    focusedControl() != before,
                    qPrintable(
                        QStringLiteral("Tab to leave %1 (tab %2)").arg(nameOf(before)).arg(tab)),
                    kWindowWaitMs);
                QWidget* now = focusedControl();
                QCOMPARE(nameOf(now), walk[i]);
                if (qobject_cast<BrowserControl*>(now)) {
                    // A view shows no focus of its own: the frame around it does.
                    auto* mark =
                        form.findChild<QFocusFrame*>(walk[i] + QStringLiteral("_FocusMark"));
                    QVERIFY(mark);
                    QTRY_VERIFY2_WITH_TIMEOUT(mark->isVisible() && mark->widget() == now,
                                              qPrintable(walk[i] + QStringLiteral(" marked")),
                                              kWindowWaitMs);
                }
                QTRY_VERIFY2_WITH_TIMEOUT(
                    inView(form.Form_Area, now),
                    qPrintable(QStringLiteral("%1 at %2 scrolled into a view of %3x%4")
                                   .arg(nameOf(now),
                                        describe(QRect(
                                            now->mapTo(form.Form_Area->viewport(), QPoint(0, 0)),
                                            now->size())))
                                   .arg(form.Form_Area->viewport()->width())
                                   .arg(form.Form_Area->viewport()->height())),
                    kWindowWaitMs);
            }
        }
    }

    // The log where the screen has room for it: beside the whole page on a
    // large screen, using the window's height; below it on a screen where the
    // page keeps a useful part in view; where neither, the page and the log
    // take turns at the whole window, F6 switching. Either way the log shows
    // eight rows and every column with its caption readable, the frame stays on
    // the screen, and once placed the window keeps still.
    void theLogFitsTheScreen() {
        // The run's own screen says where the log belongs (beside, below, tabbed).
        const QByteArray expected = qgetenv("QUILLO_TEST_LOG_PLACE");
        QVERIFY2(!expected.isEmpty(), "QUILLO_TEST_LOG_PLACE set by the test's screen");
        WindowHarness h;
        Form_Quillo& form = h.open();
        QVERIFY2(showSettledMaximized(form), "the window on screen, maximized to it");
        X11Window x(form.winId());
        QApplication::setActiveWindow(&form);
        QTRY_VERIFY_WITH_TIMEOUT(form.isActiveWindow(), kWindowWaitMs);
        const bool tabbed = expected == "tabbed";
        QTRY_VERIFY2_WITH_TIMEOUT(form.dockPlacement->tabbed() == tabbed,
                                  tabbed ? "the page and the log as two tabs" : "the log docked",
                                  kWindowWaitMs);
        QString why;
        if (tabbed) {
            QVERIFY(!form.logDock->isVisible());
            QCOMPARE(form.pageAndLog->count(), 2);
            // Both tabs named, as a screen reader finds them.
            QAccessibleInterface* bar =
                QAccessible::queryAccessibleInterface(form.pageAndLog->tabBar());
            QVERIFY(bar);
            QStringList names;
            for (int i = 0; i < bar->childCount(); ++i)
                names << bar->child(i)->text(QAccessible::Name);
            for (int i = 0; i < 2; ++i)
                QVERIFY2(!form.pageAndLog->tabText(i).isEmpty() &&
                             names.contains(form.pageAndLog->tabText(i)),
                         qPrintable(names.join(u'|')));
            QCOMPARE(form.pageAndLog->currentWidget(), form.Form_Area);
            // The page's turn: the window's whole inside but the tab bar, no strip.
            const int inside =
                form.height() - form.menuBar()->height() - form.statusBar()->height();
            QVERIFY2(form.Form_Area->height() >= inside - form.pageAndLog->tabBar()->height() - 4,
                     qPrintable(QStringLiteral("a page view %1 high in a window %2 high inside")
                                    .arg(form.Form_Area->height())
                                    .arg(inside)));
            QVERIFY(form.Form_Area->viewport()->height() >= inside / 2);
        } else {
            // The dock is placed once the maximized window has been laid out.
            QTRY_VERIFY2_WITH_TIMEOUT(logFits(form, &why), qPrintable(why), kWindowWaitMs);
            QVERIFY2(form.rect().contains(
                         QRect(form.logDock->mapTo(&form, QPoint(0, 0)), form.logDock->size())),
                     qPrintable(describe(form.logDock->geometry())));
            QCOMPARE(form.dockWidgetArea(form.logDock),
                     expected == "beside" ? Qt::RightDockWidgetArea : Qt::BottomDockWidgetArea);
        }
        if (expected == "beside") {
            // The whole page in view, and the log as tall as the window allows.
            QVERIFY(form.Form_Area->viewport()->width() >= form.Form_Page->width());
            QVERIFY(form.Form_Area->viewport()->height() >= form.Form_Page->height());
            QVERIFY2(form.logDock->height() >= form.Form_Area->height(),
                     qPrintable(describe(form.logDock->geometry())));
        }

        // Settled: nothing moves any more, and nothing of the window asks for more than the screen.
        const QRect screen = x.rootGeometry();
        const QRect frame = x.frame();
        QVERIFY2(screen.contains(frame), qPrintable(describe(frame)));
        const QSize least = form.minimumSizeHint().expandedTo(form.minimumSize());
        QVERIFY2(
            form.screen()->availableGeometry().width() >= least.width() &&
                form.screen()->availableGeometry().height() >= least.height(),
            qPrintable(QStringLiteral("at least %1x%2").arg(least.width()).arg(least.height())));
        ResizeCount resizes(&form);
        QTest::qWait(1000);
        QCOMPARE(resizes.count, 0);

        // F6, by the keyboard alone, from a button, a browser view and a text box:
        // to the log and back to the control left on the page.
        QWidget* log = form.logDock->Tab_Log;
        for (const char* name : {"Cmd_LoadAPI", "Web3", "Text_Test"}) {
            auto* start = control<QWidget>(form.apiTab, name);
            start->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE_WITH_TIMEOUT(focusedControl(), start, kWindowWaitMs);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
            QTRY_VERIFY2_WITH_TIMEOUT(
                log->isAncestorOf(QApplication::focusWidget()),
                qPrintable(QStringLiteral("F6 on %1: the focus in the log, not on %2")
                               .arg(QLatin1String(name), nameOf(QApplication::focusWidget()))),
                kWindowWaitMs);
            if (tabbed) {
                QCOMPARE(form.pageAndLog->currentWidget(), log);
                QTRY_VERIFY2_WITH_TIMEOUT(logFits(form, &why), qPrintable(why), kWindowWaitMs);
                const QRect at(log->mapTo(&form, QPoint(0, 0)), log->size());
                QVERIFY2(form.rect().contains(at), qPrintable(describe(at)));
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
            QTRY_COMPARE_WITH_TIMEOUT(focusedControl(), start, kWindowWaitMs);
            QCOMPARE(form.pageAndLog->currentWidget(), form.Form_Area);
        }
        QCOMPARE(x.frame(), frame);
        QCOMPARE(resizes.count, 0);
        // Taking turns is no choice of a place: nothing is kept.
        QVERIFY(!form.dockPlacement->userChose());
        QVERIFY(form.close());
        QVERIFY(!QFile::exists(h.folder.filePath(QStringLiteral("window-layout.ini"))));
    }

    // Where the user put the log, or which arrangement the user switched to,
    // is what the next start shows, kept in a file of the window's own: the
    // settings file gains nothing.
    void theUsersPlaceForTheLogIsKept_data() {
        QTest::addColumn<bool>("switchArrangement");  // else: drag the dock to the left
        QTest::newRow("dock dragged to the left") << false;
        QTest::newRow("arrangement switched from the menu") << true;
    }

    void theUsersPlaceForTheLogIsKept() {
        QFETCH(bool, switchArrangement);
        WindowHarness h;
        bool tabbed = false;
        {
            Form_Quillo& form = h.open();
            QVERIFY2(showSettledMaximized(form), "the window on screen, maximized to it");
            QString why;
            if (!form.dockPlacement->tabbed())
                QTRY_VERIFY2_WITH_TIMEOUT(logFits(form, &why), qPrintable(why), kWindowWaitMs);
            QVERIFY(!form.dockPlacement->userChose());  // its own moves are not the user's
            const bool wasTabbed = form.dockPlacement->tabbed();
            // 查看's entry, as a click on it does.
            if (switchArrangement || wasTabbed) form.dockPlacement->tabbedAction()->trigger();
            QCOMPARE(form.dockPlacement->tabbed(), switchArrangement && !wasTabbed);
            tabbed = form.dockPlacement->tabbed();
            QCOMPARE(form.logDock->isVisible(), !tabbed);
            if (!switchArrangement)
                form.addDockWidget(Qt::LeftDockWidgetArea, form.logDock);  // as a drag there does
            // Docked again from the tabs: placed as a screen with room for both would have it.
            if (switchArrangement && !tabbed)
                QTRY_VERIFY2_WITH_TIMEOUT(logFits(form, &why), qPrintable(why), kWindowWaitMs);
            QVERIFY(form.dockPlacement->userChose());
            QVERIFY(form.close());
        }
        QFile settings(h.settingsPath());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QByteArray settingsBefore = settings.readAll();
        QVERIFY(!settingsBefore.contains("dock") && !settingsBefore.contains("State") &&
                !settingsBefore.contains("tabbed"));
        QVERIFY(QFile::exists(h.folder.filePath(QStringLiteral("window-layout.ini"))));

        Form_Quillo& again = h.open();
        again.show();
        QVERIFY2(waitUntilShown(&again), "the window on screen");
        X11Window x(again.winId());
        QTRY_VERIFY2_WITH_TIMEOUT(settledMaximized(again, x), "the window maximized to the screen",
                                  kWindowWaitMs);
        QCOMPARE(again.dockPlacement->tabbed(), tabbed);
        QCOMPARE(again.dockPlacement->tabbedAction()->isChecked(), tabbed);
        QCOMPARE(again.logDock->isVisible(), !tabbed);
        if (!switchArrangement)
            QCOMPARE(again.dockWidgetArea(again.logDock), Qt::LeftDockWidgetArea);
        QTest::qWait(500);  // the screen's first choice, had it been made, would have come by now
        QCOMPARE(again.dockPlacement->tabbed(), tabbed);
    }

    // The wheel over a view that cannot scroll (further) moves the page around
    // it; a view with more to show takes the wheel itself first.
    void theWheelOverAViewScrollsThePageAtItsEdge_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("longPage");  // the view has more to show below
        QTest::newRow("picture preview") << 0 << QStringLiteral("Web") << false;
        QTest::newRow("login page") << 1 << QStringLiteral("Web2") << false;
        QTest::newRow("documentation") << 2 << QStringLiteral("Web3") << false;
        QTest::newRow("long documentation") << 2 << QStringLiteral("Web3") << true;
    }

    void theWheelOverAViewScrollsThePageAtItsEdge() {
        QFETCH(int, tab);
        QFETCH(QString, view);
        QFETCH(bool, longPage);
        WindowHarness h;
        Form_Quillo& form = h.open();
        QVERIFY2(showSettledMaximized(form), "the window on screen, maximized to it");
        QScrollBar* pageBar = form.Form_Area->verticalScrollBar();
        if (pageBar->maximum() == 0) QSKIP("the whole page fits this screen: nothing to scroll");

        form.SSTab1->setCurrentIndex(tab);
        auto* browser = form.findChild<BrowserControl*>(view);
        QVERIFY(browser);
        if (view == QLatin1String("Web2")) browser->navigate(QStringLiteral("about:blank"));
        if (longPage) browser->replaceBodyHtml(QStringLiteral("<p>说明</p>").repeated(300));
        QVERIFY(waitUntilLoaded(browser));
        QTRY_VERIFY_WITH_TIMEOUT(browser->focusProxy() && browser->focusProxy()->isVisible(),
                                 kWindowWaitMs);
        if (longPage)
            QTRY_VERIFY_WITH_TIMEOUT(
                browser->page()->contentsSize().height() > browser->height() * 2, kWindowWaitMs);
        pageBar->setValue(0);
        QWidget* inner = browser->focusProxy();
        const QPoint centre = inner->rect().center();
        QWheelEvent down(centre, inner->mapToGlobal(centre), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(inner, &down);
        if (longPage) {
            QTRY_VERIFY2_WITH_TIMEOUT(browser->page()->scrollPosition().y() > 0,
                                      "the view scrolling its own page", kWindowWaitMs);
            QCOMPARE(pageBar->value(), 0);
        } else {
            QTRY_VERIFY2_WITH_TIMEOUT(pageBar->value() > 0, "the page scrolling", kWindowWaitMs);
        }
    }

    void closingWhileARequestStallsEndsTheProgram() {
        LoopbackServer server;
        server.setReply("/stall", answers::stall());
        QTemporaryDir folder;
        const QString settings = folder.path() + QStringLiteral("/setting.ini");
        const QByteArray ini =
            "[Quillo]\nbaseUrl=" + server.url(QStringLiteral("/2/{0}")).toUtf8() +
            "\nauthorizeUrl=" + server.url(QStringLiteral("/oauth2/authorize")).toUtf8() +
            "\ntokenUrl=" + server.url(QStringLiteral("/stall")).toUtf8() +
            "\nApp_Key=1234\nApp_Secret=s3cret\nredirect_uri=" +
            server.url(QStringLiteral("/back")).toUtf8() +
            "\ncode=c0de\naccess_Token=\nexpires=\nremind=\nuid=\n";
        {
            QFile file(settings);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ini);
            // Private, as the program leaves a file with a secret: a readable
            // one would get a notice box, which the real message boxes keep open.
            QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kClosingChild), folder.path()});
        QVERIFY(child.waitForStarted());
        QByteArray said;
        const auto waitFor = [&](const QByteArray& what) {
            for (int i = 0; i < 300 && !said.contains(what); ++i) {
                child.waitForReadyRead(100);
                said += child.readAllStandardOutput();
            }
            return said.contains(what);
        };
        QVERIFY2(waitFor("dialog\n"), said.constData());
        QVERIFY((server.requestCount() > 0));
        const int at = said.indexOf("window ") + 7;
        const WId id = said.mid(at, said.indexOf('\n', at) - at).toULongLong();
        X11Window x(id);
        x.requestClose();

        const bool ended = child.waitForFinished(15000);
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        QVERIFY2(ended, "the program still runs after its window was asked to close");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // The server never answered: the request went because it was cancelled.
        QVERIFY((server.requestCount() > 0));
        QFile file(settings);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), ini);  // nothing saved
    }
};

int main(int argc, char* argv[]) {
    BrowserEngineStart::beforeApplication();
    QApplication app(argc, argv);
    BrowserEngineStart::chooseSceneBackend();
    if (argc == 3 && argv[1] == kClosingChild) return closingChild(QString::fromLocal8Bit(argv[2]));
    WindowManagerTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_WindowManager.moc"
