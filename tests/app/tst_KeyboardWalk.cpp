// A new user's first walk, by keyboard alone: log in on the local platform's
// page with the account it shows, 授权, publish a status with a picture chosen
// in the file dialog, call a catalogue method and read its row in the request
// log. Every key goes to whatever has the focus, as a keyboard's would; the
// mouse is never used, and the window's own message boxes and file dialog come
// up. The steps run in order, each on what the one before left. Runs under
// openbox (under-openbox.sh): at 1366x768 with scale 1.5, and at 1920x1080.
#include <httplib.h>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFocusFrame>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <functional>

#include "app/ApiTab.h"
#include "app/AuthTab.h"
#include "app/BrowserControl.h"
#include "app/BrowserEngineStart.h"
#include "app/FirstStepLine.h"
#include "app/LimitedPlainTextEdit.h"
#include "app/PageLogTabs.h"
#include "app/PublishTab.h"
#include "app/QtTranslations.h"
#include "app/RequestLogDock.h"
#include "app/RequestLogModel.h"
#include "app/RequestLogPanel.h"
#include "app/TokenStatusLine.h"
#include "client/clsQuillo.h"
#include "tests/support/BrowserProbe.h"
#include "tests/support/Control.h"
#include "tests/support/SandboxPlatform.h"
#include "tests/support/WindowHarness.h"

namespace {

// The named control that has the focus: a browser view's inner widget stands for the view.
QWidget* focusedControl() {
    QWidget* w = QApplication::focusWidget();
    while (w && w->parentWidget() && w->parentWidget()->focusProxy() == w) w = w->parentWidget();
    return w;
}

QString nameOf(const QWidget* w) { return w ? w->objectName() : QStringLiteral("(nothing)"); }

// Seen by the user: not clipped away by a scrolled page or a hidden dock,
// and on the screen.
bool onScreen(QWidget* w) {
    if (!w || !w->isVisible() || w->visibleRegion().isEmpty()) return false;
    const QRect seen = w->visibleRegion().boundingRect();
    const QRect global(w->mapToGlobal(seen.topLeft()), seen.size());
    return w->screen()->availableGeometry().intersects(global);
}

// One key to whatever has the focus, as the keyboard sends it.
void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* to = QApplication::focusWidget();
    if (!to) {
        qWarning("a key with nothing focused");
        return;
    }
    QTest::keyClick(to, k, modifiers);
}

// Text typed key by key into whatever has the focus (keyClicks takes ASCII only).
void type(const QString& text) {
    for (const QChar c : text) {
        QWidget* to = QApplication::focusWidget();
        if (!to) return;
        const auto k = c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, to, k, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, to, k, QString(c), Qt::NoModifier);
    }
}

// The script that tells what a page's focused element is.
const QString kActiveElement = QStringLiteral(
    "(function () { var e = document.activeElement;"
    " return e && e !== document.body ? (e.name || e.id || e.tagName) : ''; })()");

QString activeElement(BrowserControl* view) { return evaluate(view, kActiveElement).toString(); }

}  // namespace

class KeyboardWalkTest : public QObject {
    Q_OBJECT

    SandboxPlatform platform;
    WindowHarness h;
    Form_Quillo* form = nullptr;
    QString picture;
    QByteArray pictureBytes;
    QString status;
    QJsonObject published;
    bool stuck = false;
    int shots = 0;
    // A box the walk did not expect (a refusal, an error) is said and closed,
    // rather than left waiting for a key that never comes.
    QTimer strayDialogs;
    bool dialogExpected = false;
    QStringList strays;

    // A look at the screen as the user has it, when QUILLO_WALK_SHOTS names a folder.
    void shot(const char* what) {
        const QString folder = qEnvironmentVariable("QUILLO_WALK_SHOTS");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        QTest::qWait(200);  // painted
        QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral("%1/%2-%3.png")
                                                                 .arg(folder)
                                                                 .arg(++shots, 2, 10, QChar(u'0'))
                                                                 .arg(QLatin1String(what)));
    }

    // Tab (or Shift+Tab) once; the focus moves to the named control, which
    // the user then sees. A view hands the focus on once its page has had the key.
    bool tabTo(const QString& name, bool back = false) {
        QWidget* before = focusedControl();
        key(back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        if (!QTest::qWaitFor([&] { return focusedControl() != before; }, kWindowWaitMs)) {
            qWarning("the focus stayed on %s", qPrintable(nameOf(before)));
            return false;
        }
        QWidget* now = focusedControl();
        if (nameOf(now) != name) {
            qWarning("the focus went to %s, not %s", qPrintable(nameOf(now)), qPrintable(name));
            return false;
        }
        // What has the focus itself: a view's inner widget covers the view.
        if (!QTest::qWaitFor([] { return onScreen(QApplication::focusWidget()); }, kWindowWaitMs)) {
            qWarning("%s has the focus but is not on screen", qPrintable(name));
            return false;
        }
        return true;
    }

    // Tab (or Shift+Tab) inside a view's page: its focus moves to the named element.
    bool pageTabTo(BrowserControl* view, const QString& element, bool back = false) {
        const QString before = activeElement(view);
        key(back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        if (!QTest::qWaitFor([&] { return activeElement(view) != before; }, kWindowWaitMs)) {
            qWarning("the page's focus stayed on %s", qPrintable(before));
            return false;
        }
        const QString now = activeElement(view);
        if (now != element) {
            qWarning("the page's focus went to %s, not %s", qPrintable(now), qPrintable(element));
            return false;
        }
        return true;
    }

    // Where the page's element is on the window's page view, from the view's page.
    QRect elementInPageView(BrowserControl* view, const QString& selector) {
        const QVariantList r =
            evaluate(view, QStringLiteral("(function () { var r = document.querySelector('%1')"
                                          ".getBoundingClientRect();"
                                          " return [r.left, r.top, r.width, r.height]; })()")
                               .arg(selector))
                .toList();
        if (r.size() != 4) return QRect();
        const qreal zoom = view->page()->zoomFactor();
        const QRect inView(qRound(r[0].toReal() * zoom), qRound(r[1].toReal() * zoom),
                           qRound(r[2].toReal() * zoom), qRound(r[3].toReal() * zoom));
        return inView.translated(view->mapTo(form->Form_Area->viewport(), QPoint(0, 0)));
    }

    // A focused element of the page is scrolled into sight without a key more.
    bool comesIntoSight(BrowserControl* view, const QString& selector) {
        const QRect seen = form->Form_Area->viewport()->rect();
        if (QTest::qWaitFor([&] { return seen.contains(elementInPageView(view, selector)); },
                            kWindowWaitMs))
            return true;
        qWarning("the focused %s out of sight", qPrintable(selector));
        return false;
    }

    // Arrow keys, as a user reading the page presses them, until the element
    // is wholly in sight: the page around a view that cannot scroll takes them.
    bool bringIntoSight(BrowserControl* view, const QString& selector) {
        const QRect seen = form->Form_Area->viewport()->rect();
        for (int presses = 0; presses < 60; ++presses) {
            const QRect at = elementInPageView(view, selector);
            if (at.isEmpty()) {
                qWarning("no %s on the page", qPrintable(selector));
                return false;
            }
            if (seen.contains(at)) return true;
            QScrollBar* bar = form->Form_Area->verticalScrollBar();
            const int before = bar->value();
            key(at.top() < seen.top() ? Qt::Key_Up : Qt::Key_Down);
            if (!QTest::qWaitFor([&] { return bar->value() != before; }, kWindowWaitMs)) {
                qWarning("%s out of sight, and the page does not scroll", qPrintable(selector));
                return false;
            }
        }
        qWarning("%s out of sight after 60 keys", qPrintable(selector));
        return false;
    }

    // Presses a key that opens a modal dialog and hands the dialog, inside
    // its own event loop, to drive, which works it by keyboard and closes it.
    // A dialog still open at the limit is closed, so that no step hangs.
    bool keyOpeningDialog(Qt::Key k, const std::function<bool(QDialog*)>& drive) {
        bool came = false, driven = false;
        dialogExpected = true;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            poll.stop();
            came = true;
            // The keyboard works a dialog once it is the active window with the focus inside.
            const bool ready = QTest::qWaitFor(
                [&] {
                    return dialog->isActiveWindow() &&
                           dialog->isAncestorOf(QApplication::focusWidget());
                },
                kWindowWaitMs);
            if (!ready) qWarning("the dialog came up without the focus");
            driven = ready && drive(dialog);
        });
        QTimer giveUp;
        giveUp.setSingleShot(true);
        connect(&giveUp, &QTimer::timeout, this, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        poll.start();
        giveUp.start(3 * kWindowWaitMs);
        key(k);
        // A dialog opened from a queued call comes after the key's own handling.
        const bool closed = QTest::qWaitFor(
            [&] { return came && !QApplication::activeModalWidget(); }, kWindowWaitMs);
        poll.stop();
        giveUp.stop();
        dialogExpected = false;
        if (!came) qWarning("no dialog came up");
        return came && driven && closed;
    }

    // The next step the status line names, waited for.
    bool nextStepSays(const QString& words) {
        return QTest::qWaitFor(
            [&] {
                return form->firstStepLine->isVisible() &&
                       form->firstStepLine->hint().contains(words);
            },
            kWindowWaitMs);
    }

private slots:
    void initTestCase() {
        QVERIFY(platform.start());
        h.ownDialogs = true;
        QVERIFY(h.writeSettings(platform.settings()));
        QVERIFY(QFile::copy(QStringLiteral(QUILLO_CATALOGUE_SOURCE),
                            h.folder.filePath(QStringLiteral("quilloapi.txt"))));
        // The picture waits where the file dialog first opens: the program's folder.
        picture = h.folder.filePath(QStringLiteral("walk.png"));
        QImage image(6, 4, QImage::Format_ARGB32);
        image.fill(QColor(30, 140, 200, 200));
        QVERIFY(image.save(picture, "PNG"));
        QFile file(picture);
        QVERIFY(file.open(QIODevice::ReadOnly));
        pictureBytes = file.readAll();

        strayDialogs.setInterval(100);
        connect(&strayDialogs, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (dialogExpected || !modal) return;
            auto* box = qobject_cast<QMessageBox*>(modal);
            strays << (box ? box->text() : modal->windowTitle());
            modal->close();
        });
        strayDialogs.start();
        form = &h.open();
        form->apiTab->setDocSiteRoot(platform.root());
        form->show();
        QVERIFY2(waitUntilShown(form), "the window on screen");
        QVERIFY2(QTest::qWaitForWindowActive(form, kWindowWaitMs), "the window active");
        // Whatever the window focuses first, the keyboard starts there.
        QVERIFY2(
            QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, kWindowWaitMs),
            "something focused in the new window");
        shot("start");
    }

    void init() {
        if (stuck) QSKIP("an earlier step of the walk got stuck");
    }
    void cleanup() {
        if (!strays.isEmpty()) {
            stuck = true;
            const QString said = strays.join(QStringLiteral(" | "));
            strays.clear();
            QFAIL(qPrintable(QStringLiteral("a box the walk did not expect: ") + said));
        }
        stuck = stuck || QTest::currentTestFailed();
    }

    void logInWithTheAccountThePageShows() {
        // The window opens on 演示API接口 with the tab bar focused: one tab to the left.
        QCOMPARE(nameOf(focusedControl()), QStringLiteral("SSTab1"));
        key(Qt::Key_Left);
        QTRY_COMPARE_WITH_TIMEOUT(form->SSTab1->currentWidget(), form->authTab, kWindowWaitMs);
        QVERIFY2(nextStepSays(QStringLiteral("按“登录”")), qPrintable(form->firstStepLine->hint()));
        for (const char* name : {"Txt_AppKey", "Txt_AppSecret", "Cmd_SaveAppkey", "Text_Log",
                                 "Text_Location", "Web2", "Cmd_Login"})
            QVERIFY(tabTo(QLatin1String(name)));
        shot("login-button");
        key(Qt::Key_Space);

        auto* view = control<BrowserControl>(form->authTab, "Web2");
        QTRY_VERIFY_WITH_TIMEOUT(
            control<QLineEdit>(form->authTab, "Text_Location")
                ->text()
                .startsWith(platform.root() + QStringLiteral("/oauth2/authorize?")),
            kWindowWaitMs);
        QVERIFY(waitUntilLoaded(view, kWindowWaitMs));
        // What the page shows is what the user types.
        const QString account =
            evaluate(view, QStringLiteral("document.getElementById('test-account').textContent"))
                .toString();
        const QString password =
            evaluate(view, QStringLiteral("document.getElementById('test-password').textContent"))
                .toString();
        QCOMPARE(account, QString::fromStdString(platform.config.account));
        QCOMPARE(password, QString::fromStdString(platform.config.password));
        shot("login-page");

        // Back into the page: it has the focus, with the view's mark around it.
        QVERIFY(tabTo(QStringLiteral("Web2"), true));
        auto* mark = form->findChild<QFocusFrame*>(QStringLiteral("Web2_FocusMark"));
        QVERIFY(mark);
        QTRY_VERIFY_WITH_TIMEOUT(mark->isVisible() && mark->widget() == view, kWindowWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(activeElement(view), QStringLiteral("grant"), kWindowWaitMs);
        // The account line in sight, by the arrow keys if the screen is too small for it.
        QVERIFY(bringIntoSight(view, QStringLiteral("#test-account")));
        QVERIFY(bringIntoSight(view, QStringLiteral("#test-password")));
        shot("account-read");
        QVERIFY(pageTabTo(view, QStringLiteral("password"), true));
        QVERIFY(pageTabTo(view, QStringLiteral("account"), true));
        QVERIFY(comesIntoSight(view, QStringLiteral("[name=account]")));
        type(account);
        QVERIFY(pageTabTo(view, QStringLiteral("password")));
        QVERIFY(comesIntoSight(view, QStringLiteral("[name=password]")));
        type(password);
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(view, QStringLiteral("document.querySelector('[name=account]').value"))
                .toString(),
            account, kWindowWaitMs);
        shot("login-typed");
        key(Qt::Key_Return);

        // The platform's page after the grant; the code taken from its address.
        const QString redirect = QString::fromStdString(platform.config.redirectUri) + "?code=";
        QTRY_VERIFY_WITH_TIMEOUT(
            control<QLineEdit>(form->authTab, "Text_Location")->text().startsWith(redirect),
            kWindowWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(form->quillo().c_code.size(), 32, kWindowWaitMs);
        QVERIFY2(nextStepSays(QStringLiteral("按“授权”")), qPrintable(form->firstStepLine->hint()));
        shot("logged-in");
    }

    void authorize() {
        // Out of the page (nothing in it takes the focus now) to 授权.
        QVERIFY(tabTo(QStringLiteral("Cmd_Login")));
        QVERIFY(tabTo(QStringLiteral("Cmd_GetAccess_token")));
        QString said;
        const bool closed = keyOpeningDialog(Qt::Key_Space, [&](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            said = box ? box->text() : dialog->windowTitle();
            shot("authorized-box");
            // Enter on the focused OK closes it.
            key(Qt::Key_Return);
            return QTest::qWaitFor([&] { return !dialog->isVisible(); }, kWindowWaitMs);
        });
        QVERIFY2(closed, qPrintable(said));
        QCOMPARE(said, QStringLiteral("授权成功！"));
        // The focus comes back where it was.
        QTRY_COMPARE_WITH_TIMEOUT(nameOf(focusedControl()), QStringLiteral("Cmd_GetAccess_token"),
                                  kWindowWaitMs);
        QVERIFY(onScreen(focusedControl()));

        // The answer in the box, its token in the client and in the status line.
        const QString answer = control<ResultBox>(form->authTab, "Text_Log")->toPlainText();
        const QJsonObject grant = QJsonDocument::fromJson(answer.toUtf8()).object();
        const QString token = grant.value(QStringLiteral("access_token")).toString();
        QVERIFY2(!token.isEmpty(), qPrintable(answer));
        QCOMPARE(form->quillo().c_access_Token, token);
        QCOMPARE(form->quillo().c_uid, grant.value(QStringLiteral("uid")).toString());
        QVERIFY2(form->tokenLine->text().contains(token.right(6)),
                 qPrintable(form->tokenLine->text()));
        QVERIFY2(nextStepSays(QStringLiteral("发布")), qPrintable(form->firstStepLine->hint()));
        // Beside the hint, the token's line is whole, the time left included.
        QTRY_VERIFY2_WITH_TIMEOUT(form->tokenLine->width() >= form->tokenLine->sizeHint().width(),
                                  qPrintable(QStringLiteral("the token's line has %1 of %2 px")
                                                 .arg(form->tokenLine->width())
                                                 .arg(form->tokenLine->sizeHint().width())),
                                  kWindowWaitMs);
        // The hint beside it takes the room left: the whole sentence, or its
        // start with "…", the whole in its tooltip and accessible name.
        FirstStepLine* hint = form->firstStepLine;
        QVERIFY2(hint->text() == hint->hint() || (hint->text().endsWith(QChar(0x2026)) &&
                                                  hint->hint().startsWith(hint->text().chopped(1))),
                 qPrintable(hint->text()));
        QCOMPARE(hint->toolTip(), hint->hint());
        QCOMPARE(hint->accessibleName(), hint->hint());
        shot("authorized");
    }

    void publishWithAPictureFromTheFileDialog() {
        // Ctrl+Shift+Tab: the tab before, 发Quillo.
        key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(form->SSTab1->currentWidget(), form->publishTab, kWindowWaitMs);
        // The status box has the focus: the tab's first control.
        QCOMPARE(nameOf(focusedControl()), QStringLiteral("Text_C"));
        status = QStringLiteral("键盘发的第一条：") + randomHex(4);
        type(status);
        QCOMPARE(control<LimitedPlainTextEdit>(form->publishTab, "Text_C")->toPlainText(), status);
        QVERIFY(control<QCheckBox>(form->publishTab, "Check_pic")->isChecked());
        for (const char* name : {"Check_pic", "Cmd_Publish", "Web", "Text_PicLocation", "Cmd_Sel"})
            QVERIFY(tabTo(QLatin1String(name)));
        shot("picture-button");

        const bool chosen = keyOpeningDialog(Qt::Key_Space, [&](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            if (!files) return false;
            // It opens with the name box focused and the first type (gif) chosen:
            // to the type box, down to png, and back into the list of files.
            const auto focusedIs = [](const char* name) {
                const bool there = QTest::qWaitFor(
                    [&] {
                        return QApplication::focusWidget() &&
                               QApplication::focusWidget()->objectName() == QLatin1String(name);
                    },
                    kWindowWaitMs);
                if (!there)
                    qWarning("the dialog's focus is on %s, not %s",
                             qPrintable(nameOf(QApplication::focusWidget())), name);
                return there;
            };
            if (!focusedIs("fileNameEdit")) return false;
            key(Qt::Key_Tab);
            if (!focusedIs("fileTypeCombo")) return false;
            const QString png = QStringLiteral("png文件(*.png)");
            for (qsizetype i = 0;
                 i < files->nameFilters().size() && files->selectedNameFilter() != png; ++i)
                key(Qt::Key_Down);
            if (files->selectedNameFilter() != png) {
                qWarning("the dialog's type is %s", qPrintable(files->selectedNameFilter()));
                return false;
            }
            key(Qt::Key_Backtab, Qt::ShiftModifier);
            if (!focusedIs("fileNameEdit")) return false;
            key(Qt::Key_Backtab, Qt::ShiftModifier);
            if (!focusedIs("treeView")) return false;
            // Once the user sees the folder's pictures (the list fills in the background).
            auto* list = files->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
            if (!list ||
                !QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 1; },
                                 kWindowWaitMs)) {
                qWarning("the dialog lists no one picture");
                return false;
            }
            key(Qt::Key_Down);
            const bool offered = QTest::qWaitFor(
                [&] { return files->selectedFiles() == QStringList{picture}; }, kWindowWaitMs);
            shot("file-chosen");
            if (!offered) {
                qWarning("the dialog offers %s", qPrintable(files->selectedFiles().join(u',')));
                return false;
            }
            key(Qt::Key_Return);
            return QTest::qWaitFor([&] { return !dialog->isVisible(); }, kWindowWaitMs);
        });
        QVERIFY2(chosen, "the picture chosen in the file dialog");
        QCOMPARE(control<QLineEdit>(form->publishTab, "Text_PicLocation")->text(), picture);
        QCOMPARE(control<QLineEdit>(form->publishTab, "Text_PicType")->text(),
                 QStringLiteral("png"));
        // The focus is back on the button that opened it.
        QTRY_COMPARE_WITH_TIMEOUT(nameOf(focusedControl()), QStringLiteral("Cmd_Sel"),
                                  kWindowWaitMs);
        QVERIFY(onScreen(focusedControl()));
        shot("picture-chosen");

        // Back to 发布, and press it.
        for (const char* name : {"Text_PicLocation", "Web", "Cmd_Publish"})
            QVERIFY(tabTo(QLatin1String(name), true));
        key(Qt::Key_Space);
        const QString answer = control<ResultBox>(form->publishTab, "Text_R")->toPlainText();
        published = QJsonDocument::fromJson(answer.toUtf8()).object();
        QCOMPARE(published.value(QStringLiteral("text")).toString(), status);
        QVERIFY2(published.contains(QStringLiteral("original_pic")), qPrintable(answer));
        shot("published");
    }

    void callACatalogueMethod() {
        // Ctrl+Tab twice from the button: to 演示API接口.
        key(Qt::Key_Tab, Qt::ControlModifier);
        key(Qt::Key_Tab, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(form->SSTab1->currentWidget(), form->apiTab, kWindowWaitMs);
        // On the catalogue, empty still: 载入API接口 fills it.
        QCOMPARE(nameOf(focusedControl()), QStringLiteral("List_API"));
        QVERIFY(tabTo(QStringLiteral("Cmd_LoadAPI")));
        key(Qt::Key_Space);
        auto* list = control<QListWidget>(form->apiTab, "List_API");
        QTRY_VERIFY_WITH_TIMEOUT(list->count() > 3, kWindowWaitMs);
        QVERIFY(tabTo(QStringLiteral("List_API"), true));
        // Down the list to the home timeline.
        const QString method = QStringLiteral("读取首页时间线");
        for (int i = 0; i < list->count() &&
                        !(list->currentItem() && list->currentItem()->text().contains(method));
             ++i)
            key(Qt::Key_Down);
        QVERIFY2(list->currentItem() && list->currentItem()->text().contains(method),
                 qPrintable(list->currentItem() ? list->currentItem()->text() : QString()));
        QCOMPARE(nameOf(focusedControl()), QStringLiteral("List_API"));
        const QList<QLabel*> names = controlFamily<QLabel>(form->apiTab, "label_ParamName");
        const QList<QLineEdit*> values = controlFamily<QLineEdit>(form->apiTab, "Text_ParamValue");
        QTRY_COMPARE_WITH_TIMEOUT(names.size() >= 1 ? names[0]->text() : QString(),
                                  QStringLiteral("count"), kWindowWaitMs);
        shot("method-chosen");

        // Along the designed order to its first parameter, then on to 测试结果.
        for (const char* name : {"Cmd_LoadAPI", "Cmd_Clear", "Text_utf8", "Text_utf8encode",
                                 "Cmd_utf8Encode", "Cmd_utf8Decode", "Text_ParamValue_0"})
            QVERIFY(tabTo(QLatin1String(name)));
        type(QStringLiteral("20"));
        QCOMPARE(values[0]->text(), QStringLiteral("20"));
        for (qsizetype i = 1; i < values.size(); ++i) QVERIFY(tabTo(values[i]->objectName()));
        for (const char* name : {"Web3", "Cmd_Test"}) QVERIFY(tabTo(QLatin1String(name)));
        shot("test-button");
        key(Qt::Key_Space);

        // The answer: the home timeline, with the status just published and its picture.
        auto* result = control<ResultBox>(form->apiTab, "Text_Test");
        QTRY_VERIFY_WITH_TIMEOUT(!result->toPlainText().isEmpty(), kWindowWaitMs);
        const QJsonArray statuses = QJsonDocument::fromJson(result->toPlainText().toUtf8())
                                        .object()
                                        .value(QStringLiteral("statuses"))
                                        .toArray();
        QJsonObject found;
        for (const QJsonValue& value : statuses)
            if (value.toObject().value(QStringLiteral("idstr")) ==
                published.value(QStringLiteral("idstr")))
                found = value.toObject();
        QVERIFY2(!found.isEmpty(), qPrintable(result->toPlainText()));
        QCOMPARE(found.value(QStringLiteral("text")).toString(), status);
        // The picture the platform serves there is the file's bytes.
        const QString picUrl = found.value(QStringLiteral("original_pic")).toString();
        QVERIFY2(picUrl.startsWith(platform.root() + u'/'), qPrintable(picUrl));
        httplib::Client client("127.0.0.1", platform.server->port());
        const auto served = client.Get(picUrl.mid(platform.root().size()).toStdString());
        QVERIFY(served);
        QCOMPARE(served->status, 200);
        QCOMPARE(QByteArray::fromStdString(served->body), pictureBytes);
        // The walk is done: the status line has nothing more to say.
        QTRY_VERIFY_WITH_TIMEOUT(!form->firstStepLine->isVisible(), kWindowWaitMs);
        shot("tested");
    }

    void readTheCallsRowInTheLog() {
        // On from 测试结果, past the answer, into the log's table.
        for (const char* name : {"Cmd_Help", "Text_Test"}) QVERIFY(tabTo(QLatin1String(name)));
        QTableView* grid = form->logDock->logPanel->Grid_Log;
        if (form->pageAndLog->holdsLog()) {
            // Page and log take turns at the whole window: F6 gives the log its turn.
            key(Qt::Key_F6);
            QTRY_COMPARE_WITH_TIMEOUT(form->pageAndLog->currentIndex(), 1, kWindowWaitMs);
            QTRY_VERIFY2_WITH_TIMEOUT(
                focusedControl() &&
                    form->pageAndLog->currentWidget()->isAncestorOf(focusedControl()),
                "the focus in the log's turn", kWindowWaitMs);
            shot("log-turn");
            // Its first stop is the table's tab bar, or the table itself.
            if (nameOf(focusedControl()) != QStringLiteral("Grid_Log"))
                QVERIFY(tabTo(QStringLiteral("Grid_Log")));
        } else {
            for (const char* name : {"Tab_Log", "Grid_Log"}) QVERIFY(tabTo(QLatin1String(name)));
        }
        // Its last row, the call just made, and Space to select it.
        key(Qt::Key_End, Qt::ControlModifier);
        const QAbstractItemModel* rows = grid->model();
        QTRY_COMPARE_WITH_TIMEOUT(grid->currentIndex().row(), rows->rowCount() - 1, kWindowWaitMs);
        const int row = grid->currentIndex().row();
        key(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(grid->selectionModel()->isRowSelected(row), kWindowWaitMs);
        const auto cell = [&](int column) {
            return rows->data(rows->index(row, column), Qt::DisplayRole).toString();
        };
        QVERIFY2(cell(RequestLogModel::Action).startsWith(QStringLiteral("测试结果")),
                 qPrintable(cell(RequestLogModel::Action)));
        QCOMPARE(cell(RequestLogModel::Method), QStringLiteral("GET"));
        QVERIFY2(cell(RequestLogModel::Address).contains(QStringLiteral("/2/t/home_timeline")),
                 qPrintable(cell(RequestLogModel::Address)));
        QCOMPARE(cell(RequestLogModel::Status), QStringLiteral("200"));
        // The row is where the user reads it.
        QVERIFY(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));
        QVERIFY(onScreen(grid));
        // Its answer below the table, as it came.
        QTRY_VERIFY_WITH_TIMEOUT(form->logDock->logPanel->Text_LogAnswer->toPlainText().contains(
                                     published.value(QStringLiteral("idstr")).toString()),
                                 kWindowWaitMs);
        shot("log-row");
        // And Tab leaves the table again.
        QWidget* before = focusedControl();
        key(Qt::Key_Tab);
        QTRY_VERIFY2_WITH_TIMEOUT(focusedControl() != before, "Tab out of the log's table",
                                  kWindowWaitMs);
    }
};

int main(int argc, char* argv[]) {
    BrowserEngineStart::beforeApplication();
    QApplication app(argc, argv);
    BrowserEngineStart::chooseSceneBackend();
    QtTranslations::installChinese(app);  // the dialogs as the program shows them
    KeyboardWalkTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_KeyboardWalk.moc"
