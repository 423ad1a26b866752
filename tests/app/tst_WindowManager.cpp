// What a window manager decides, seen as the desktop's user sees it: the
// window opens maximized with its title bar on screen, closes while a request
// stalls, and lets every control be reached on a screen smaller than itself.
// Runs under openbox (under-openbox.sh), at more than one screen size.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "X11Window.h"
#include "app/AuthTab.h"
#include "app/BrowserControl.h"
#include "app/BrowserEngineStart.h"
#include "explorer/Twips.h"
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

}  // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT

private slots:
    void startUpEndsMaximizedWithTheTitleBarOnScreen() {
        WindowHarness h;
        Form_Quillo& form = h.open();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        X11Window x(form.winId());
        QVERIFY(x.available());
        QTRY_VERIFY_WITH_TIMEOUT(maximized(x.netWmState()), 10000);
        QVERIFY(form.windowState() & Qt::WindowMaximized);

        const QRect screen = x.rootGeometry();
        QTRY_VERIFY_WITH_TIMEOUT(screen.contains(x.frame()), 5000);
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
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        X11Window x(form.winId());
        QTRY_VERIFY_WITH_TIMEOUT(maximized(x.netWmState()), 10000);
        QTest::qWait(300);  // the last configure after maximizing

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
