// How a request feels in the window, against a loopback server that stalls:
// busy cursor, no input, the progress dialog, Cancel, and the message after.
#include <qpa/qwindowsysteminterface.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <stdexcept>

#include "app/ApiTab.h"
#include "app/BusyTransferMonitor.h"
#include "app/RequestGuard.h"
#include "app/TransferDialog.h"
#include "http/HttpRequest.h"
#include "publish/PictureFileError.h"
#include "tests/support/AppTestMain.h"
#include "tests/support/Control.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/WindowHarness.h"
#include "text/PatternFunctions.h"
#include "upload/clsFileUpload.h"

namespace {

// A click that comes the way a real one does: queued by the window system,
// delivered by the event loop, subject to modality.
void queueClick(QWidget* target) {
    // The window system takes coordinates relative to the top-level window, hence the mapping of
    // the target's centre. The window must have been shown, or it has no handle to send to.
    QWidget* top = target->window();
    const QPointF local = target->mapTo(top, QPointF(target->rect().center()));
    const QPointF global = target->mapToGlobal(QPointF(target->rect().center()));
    using Delivery = QWindowSystemInterface::AsynchronousDelivery;
    // Asynchronous delivery only puts the event in the queue and returns; the click happens when
    // an event loop next runs, and a modal dialog can block it then. QTest::mouseClick would
    // deliver at once.
    QWindowSystemInterface::handleMouseEvent<Delivery>(top->windowHandle(), local, global,
                                                       Qt::LeftButton, Qt::LeftButton,
                                                       QEvent::MouseButtonPress);
    // The first button argument is what is still held after the event, so it is empty for the
    // release, while the second names the button that changed.
    QWindowSystemInterface::handleMouseEvent<Delivery>(top->windowHandle(), local, global,
                                                       Qt::NoButton, Qt::LeftButton,
                                                       QEvent::MouseButtonRelease);
}

}  // namespace

// RequestGuard::run returns only when the request is over, so a test that must act meanwhile
// starts QTimers first; they fire in the event loop that runs during the wait. Their lambdas
// record what they see in locals, which the test checks afterwards, since a failing QVERIFY inside
// a lambda would leave only the lambda. run gives false when the action threw, and the message it
// reported is then found in the recorded messages.
class RequestFeelTest : public QObject {
    Q_OBJECT

private slots:
    // A timer plays the user in steps while the request hangs: click a button, wait for the
    // dialog, read it, click again, then press Cancel.
    void cancelOnAStalledRequestEndsItAndTellsTheUser() {
        LoopbackServer server;
        server.setReply("/stall", answers::stall());
        WindowHarness h;
        Form_Quillo& form = h.open();
        form.show();
        QVERIFY2(waitUntilShown(&form), "the window on screen");
        ApiTab* api = form.apiTab;

        // With nothing under way the queued click does reach its handler.
        control<LongLineEdit>(api, "Text_utf8")->setText(QStringLiteral("中"));
        // Proves that queueClick works on this button. Without it, the empty box checked after the
        // request could just mean that the click never arrives.
        queueClick(control<QPushButton>(api, "Cmd_utf8Encode"));
        QTRY_COMPARE(control<LongLineEdit>(api, "Text_utf8encode")->text(),
                     QStringLiteral("%E4%B8%AD"));
        // Emptied so that any encoding done during the request would show up as text here.
        control<LongLineEdit>(api, "Text_utf8encode")->clear();
        control<ResultBox>(api, "Text_Test")->setPlainText(QStringLiteral("earlier result"));

        // Filled by the timer and checked after the request. The text starts with a marker rather
        // than empty, so a run that never reaches the last look fails the comparison with an empty
        // string.
        struct {
            bool waitCursorAtOnce = false;
            bool dialogShown = false;
            bool overTheWindow = false;
            QString dialogTitle;
            QString label;
            QString encodedWhileWaiting = QStringLiteral("not looked at");
            bool gaveUp = false;
        } seen;
        // Goes from 0 to 4, at most one step per tick. State 4 has no case: Cancel has been
        // pressed, and further ticks only count towards the limit.
        int state = 0;
        int ticks = 0;
        QTimer driver;
        driver.setInterval(50);
        connect(&driver, &QTimer::timeout, this, [&] {
            if (++ticks > 400) {  // 20 s: let the request end and the checks fail
                seen.gaveUp = true;
                // Lets the stalled request finish; otherwise run would not return and the test
                // would hang instead of failing.
                server.release();
                driver.stop();
                return;
            }
            // Looked up anew on each tick, because the dialog appears only some time after the
            // request has begun.
            auto* dialog = form.findChild<QProgressDialog*>();
            switch (state) {
                case 0:  // before the dialog: busy cursor, clicks wait
                    seen.waitCursorAtOnce =
                        QApplication::overrideCursor() &&
                        QApplication::overrideCursor()->shape() == Qt::WaitCursor;
                    // This click is queued while no dialog is up, so it is not the dialog's
                    // modality that has to hold it back. The one in state 2 covers the time with
                    // the dialog.
                    queueClick(control<QPushButton>(api, "Cmd_utf8Encode"));
                    state = 1;
                    break;
                case 1:
                    if (dialog && dialog->isVisible()) {
                        seen.dialogShown = true;
                        // The transient parent is what tells the window system to keep the dialog
                        // above the main window.
                        seen.overTheWindow =
                            dialog->windowHandle()->transientParent() == form.windowHandle();
                        seen.dialogTitle = dialog->windowTitle();
                        state = 2;
                    }
                    break;
                case 2:  // the dialog counts what went out
                    // The body is 102400 bytes, and 102400 / 1024 = 100.0 KiB. If the count does
                    // not get there by tick 200, about 10 s, the test moves on with the label as
                    // it is, and the check below prints it.
                    if (dialog->labelText().contains(QStringLiteral("已发送 100.0 KiB")) ||
                        ticks > 200) {
                        seen.label = dialog->labelText();
                        queueClick(control<QPushButton>(
                            api, "Cmd_utf8Encode"));  // the dialog keeps it away
                        state = 3;
                        // Moves the count to a known value: state 3 waits until 305, which gives
                        // the queued click five ticks, about 250 ms, to arrive. It also leaves at
                        // most 100 more ticks, about 5 s, before the driver gives up.
                        ticks = 300;
                    }
                    break;
                case 3:
                    if (ticks >= 305) {
                        seen.encodedWhileWaiting =
                            control<LongLineEdit>(api, "Text_utf8encode")->text();
                        // Called directly on the button, so it works whatever the state of the
                        // event queue. The progress dialog's push button is Cancel.
                        dialog->findChild<QPushButton*>()->click();
                        state = 4;
                    }
                    break;
            }
        });
        driver.start();

        // Blocks here until Cancel or the release ends the request. The cancelled send throws, so
        // the line that would replace the earlier result is not reached.
        const bool done = RequestGuard::run(form.context().messages, [&] {
            HttpRequest request(form.requests());
            request.open(QStringLiteral("POST"),
                         server.url(QStringLiteral("/stall?access_token=SECRET42")));
            request.send(QByteArray(102400, 'x'));
            control<ResultBox>(api, "Text_Test")->setPlainText(request.responseText());
        });
        driver.stop();

        // Checked first: had the driver given up, the request would have ended through the release
        // and not through Cancel, and the checks below would mean little.
        QVERIFY(!seen.gaveUp);
        QVERIFY(!done);
        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(server.lastRequest().path(), std::string("/stall"));
        // The whole body reached the server before the cancel, so the label's 100.0 KiB matches
        // what was really sent.
        QCOMPARE(server.lastRequest().body.size(), size_t(102400));
        QVERIFY(seen.waitCursorAtOnce);
        QVERIFY(seen.dialogShown);
        QVERIFY(seen.overTheWindow);
        QCOMPARE(seen.dialogTitle, Form_Quillo::title());
        QVERIFY2(seen.label.contains(QStringLiteral("127.0.0.1")), qPrintable(seen.label));
        QVERIFY2(seen.label.contains(QStringLiteral("已发送 100.0 KiB")), qPrintable(seen.label));
        QVERIFY2(seen.label.contains(QStringLiteral("已接收 0 B")), qPrintable(seen.label));
        QCOMPARE(seen.encodedWhileWaiting, QString());  // no handler ran meanwhile

        QCOMPARE(h.messages.messages.size(), 1);
        const auto& message = h.messages.messages.first();
        QCOMPARE(message.icon, MessageSink::Icon::Warning);
        QVERIFY2(message.text.contains(QStringLiteral("127.0.0.1")), qPrintable(message.text));
        QVERIFY2(message.text.contains(QStringLiteral("取消")), qPrintable(message.text));
        // The address carries a token in its query; the message may name the host but must not
        // repeat the token.
        QVERIFY(!message.text.contains(QStringLiteral("SECRET42")));
        QCOMPARE(control<ResultBox>(api, "Text_Test")->toPlainText(),
                 QStringLiteral("earlier result"));
        // Override cursors are stacked, so none left means that every one set for the request was
        // taken back.
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!form.findChild<QProgressDialog*>());
    }

    // The connection fails at once instead of stalling, so no timer is needed: send throws, the
    // guard turns that into one warning, and the result box is not touched.
    void aRefusedConnectionNamesTheHostAndKeepsTheResult() {
        WindowHarness h;
        Form_Quillo& form = h.open();
        // A port on which nothing listens, so that the connection is refused; a value that is not
        // positive means none was found.
        const int port = LoopbackServer::closedPort();
        QVERIFY(port > 0);
        control<ResultBox>(form.apiTab, "Text_Test")
            ->setPlainText(QStringLiteral("earlier result"));
        const bool done = RequestGuard::run(form.context().messages, [&] {
            HttpRequest request(form.requests());
            request.open(QStringLiteral("GET"),
                         QStringLiteral("http://127.0.0.1:%1/x?access_token=SECRET42&code=C0DE99")
                             .arg(port));
            request.send();
            control<ResultBox>(form.apiTab, "Text_Test")->setPlainText(request.responseText());
        });
        QVERIFY(!done);
        QCOMPARE(h.messages.messages.size(), 1);
        const QString text = h.messages.messages.first().text;
        QCOMPARE(h.messages.messages.first().icon, MessageSink::Icon::Warning);
        QVERIFY2(text.contains(QStringLiteral("127.0.0.1")), qPrintable(text));
        // Both query values are looked for, since hiding only the token would still leave the code
        // readable in the message.
        QVERIFY2(
            !text.contains(QStringLiteral("SECRET42")) && !text.contains(QStringLiteral("C0DE99")),
            qPrintable(text));
        QCOMPARE(control<ResultBox>(form.apiTab, "Text_Test")->toPlainText(),
                 QStringLiteral("earlier result"));
        QVERIFY(!QApplication::overrideCursor());
    }

    void aQuickAnswerShowsNoDialog() {
        LoopbackServer server;
        server.setReply("/fast", answers::canned(200, "text/plain", "fast answer"));
        WindowHarness h;
        Form_Quillo& form = h.open();
        form.show();
        QVERIFY2(waitUntilShown(&form), "the window on screen");
        bool dialogSeen = false;
        QTimer watcher;
        // Runs every 10 ms while the request waits. The |= keeps a single sighting, so a dialog
        // that came and went between start and end is still reported.
        connect(&watcher, &QTimer::timeout, this,
                [&] { dialogSeen |= form.findChild<QProgressDialog*>() != nullptr; });
        watcher.start(10);
        const bool done = RequestGuard::run(form.context().messages, [&] {
            HttpRequest request(form.requests());
            request.open(QStringLiteral("GET"), server.url(QStringLiteral("/fast")));
            request.send();
            control<ResultBox>(form.apiTab, "Text_Test")->setPlainText(request.responseText());
        });
        QVERIFY(done);
        QCOMPARE(control<ResultBox>(form.apiTab, "Text_Test")->toPlainText(),
                 QStringLiteral("fast answer"));
        QVERIFY(h.messages.messages.isEmpty());
        QVERIFY(!dialogSeen);
        QVERIFY(!QApplication::overrideCursor());
    }

    void aFailureOnTheWorkerReachesTheCaller() {
        // The window is never shown; the monitor is driven directly here, without the guard, which
        // would catch the exception.
        QWidget window;
        BusyTransferMonitor monitor(&window);
        TransferProgress progress;
        int calls = 0;
        // The exception must come out of run with its type intact, although it was thrown inside
        // the work passed in. The counter is raised before the throw, so a count of 1 shows that
        // the work ran, and ran once.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, monitor.run(
                                                         [&] {
                                                             ++calls;
                                                             throw std::runtime_error("boom");
                                                         },
                                                         progress, QStringLiteral("h")));
        QCOMPARE(calls, 1);
        // The busy cursor has to be taken back on the way out through an exception too.
        QVERIFY(!QApplication::overrideCursor());
    }

    // Closing the window must end the request as Cancel does, but without a message. A second
    // timer, which should not fire, keeps the test from hanging.
    void closingDuringARequestCancelsItQuietly() {
        LoopbackServer server;
        server.setReply("/stall", answers::stall());
        WindowHarness h;
        Form_Quillo& form = h.open();
        form.show();
        QVERIFY2(waitUntilShown(&form), "the window on screen");
        control<ResultBox>(form.apiTab, "Text_Test")
            ->setPlainText(QStringLiteral("earlier result"));
        bool closed = false;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            // After the dialog is up: the close must get past it.
            if ((server.requestCount() > 0) && form.findChild<QProgressDialog*>()) {
                // close gives true only when the window accepted it. The timer then stops, so that
                // the window is closed just once.
                closed = form.close();
                closer.stop();
            }
        });
        closer.start(50);
        QTimer rescue;  // should the cancel not work, end the request so that checks fail
        rescue.setSingleShot(true);
        connect(&rescue, &QTimer::timeout, this, [&] { server.release(); });
        rescue.start(20000);

        const bool done = RequestGuard::run(form.context().messages, [&] {
            HttpRequest request(form.requests());
            request.open(QStringLiteral("GET"), server.url(QStringLiteral("/stall")));
            request.send();
            control<ResultBox>(form.apiTab, "Text_Test")->setPlainText(request.responseText());
        });
        // Still active means that the 20 s have not run out, so it was the close that ended the
        // request and not the rescue's release.
        QVERIFY(rescue.isActive());
        QVERIFY(closed);
        QVERIFY(!done);
        QVERIFY(!form.isVisible());
        QVERIFY(h.messages.messages.isEmpty());  // nobody is left to tell
        QCOMPARE(control<ResultBox>(form.apiTab, "Text_Test")->toPlainText(),
                 QStringLiteral("earlier result"));
        QVERIFY(!form.findChild<QProgressDialog*>());
        QVERIFY(!QApplication::overrideCursor());
    }

    // Sizes in the log's own units; the bar follows the body, then the answer.
    void dialogShowsSizesAndFillsItsBar_data() {
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("sendTotal");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("receiveTotal");
        QTest::addColumn<QString>("sizes");
        QTest::addColumn<int>("bar");  // -1: a moving bar
        // A qint64, so that 5 * 1024 * MiB does not overflow an int, and so that the products have
        // the column's type; Qt Test demands an exact match for row values.
        constexpr qint64 MiB = 1 << 20;
        QTest::newRow("nothing yet") << qint64(0) << qint64(0) << qint64(0) << qint64(0)
                                     << QStringLiteral("已发送 0 B，已接收 0 B") << -1;
        // The bar has 1000 steps: 102400 of 2097152 bytes is 48.8 thousandths, cut down to 48.
        QTest::newRow("body under way") << qint64(102400) << 2 * MiB << qint64(0) << qint64(0)
                                        << QStringLiteral("已发送 100.0 KiB，已接收 0 B") << 48;
        QTest::newRow("body sent, answer awaited")
            << 2 * MiB << 2 * MiB << qint64(0) << qint64(0)
            << QStringLiteral("已发送 2.0 MiB，已接收 0 B") << 1000;
        // Once the answer's size is known the bar measures the answer instead, so it goes back
        // from 1000 to 1536 / 3072 = 500.
        QTest::newRow("answer half in") << 2 * MiB << 2 * MiB << qint64(1536) << qint64(3072)
                                        << QStringLiteral("已发送 2.0 MiB，已接收 1.5 KiB") << 500;
        // With no total for body or answer there is no share to show, so the bar only moves,
        // however much has come in.
        QTest::newRow("answer of unknown size")
            << qint64(0) << qint64(0) << 5 * 1024 * MiB << qint64(0)
            << QStringLiteral("已发送 0 B，已接收 5.00 GiB") << -1;
    }

    void dialogShowsSizesAndFillsItsBar() {
        QFETCH(qint64, sent);
        QFETCH(qint64, sendTotal);
        QFETCH(qint64, received);
        QFETCH(qint64, receiveTotal);
        QFETCH(QString, sizes);
        QFETCH(int, bar);
        TransferDialog dialog(QStringLiteral("127.0.0.1:1"), nullptr);
        dialog.showProgress(sent, sendTotal, received, receiveTotal);
        // The sizes must be the whole last line of the label; the line break in front rules out
        // other text before them on that line.
        QVERIFY2(dialog.labelText().endsWith(u'\n' + sizes), qPrintable(dialog.labelText()));
        if (bar < 0) {
            // A maximum of 0 is how a Qt progress bar is told to show movement instead of a share.
            QCOMPARE(dialog.maximum(), 0);
        } else {
            QCOMPARE(dialog.maximum(), 1000);
            QCOMPARE(dialog.value(), bar);
        }
    }

    // A table row cannot hold an exception type, so kind picks the throw in the test below. The
    // two upload errors need different leads, so the guard has to tell them apart.
    void typedErrorsBecomeOneWarning_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("lead");  // what the message starts with
        QTest::newRow("upload") << 0 << QStringLiteral("无法读取文件 /p/x.jpg")
                                << QStringLiteral("无法准备上传的内容：");
        QTest::newRow("upload cut off")
            << 5 << QStringLiteral("文件 \"/p/x.jpg\" 在发送期间变短了，上传已中止")
            << QStringLiteral("上传中途失败：");
        QTest::newRow("pattern") << 1 << QStringLiteral("模式无效")
                                 << QStringLiteral("无法完成文本匹配：");
        QTest::newRow("picture") << 2 << QStringLiteral("图片文件不存在：/p/y.png")
                                 << QStringLiteral("操作没有完成：");
        QTest::newRow("other std")
            << 3 << QStringLiteral("参数名重复：a") << QStringLiteral("操作没有完成：");
        // Kind 4 has no case of its own and reaches the default, which throws an int. That carries
        // no text, so the expected words must come from the guard itself.
        QTest::newRow("not std") << 4 << QStringLiteral("未知错误")
                                 << QStringLiteral("操作没有完成：");
    }

    void typedErrorsBecomeOneWarning() {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QFETCH(QString, lead);
        RecordingMessages messages;
        // Each case leaves by throwing, so no break is needed and run must return false.
        const bool done = RequestGuard::run(messages, [&] {
            switch (kind) {
                case 0:
                    throw UploadError(expected);
                case 1:
                    throw Module_func::PatternError(expected);
                case 2:
                    throw PictureFileError(QStringLiteral("/p/y.png"), expected);
                case 3:
                    // what() holds the text as UTF-8 bytes, so the Chinese words match below only
                    // if the guard decodes them as UTF-8.
                    throw std::invalid_argument(expected.toStdString());
                case 5:
                    throw UploadAbortedError(expected);
                default:
                    throw 42;
            }
        });
        QVERIFY(!done);
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages.first().icon, MessageSink::Icon::Warning);
        // The error's own text must survive in the message, and the lead checked next must stand
        // at its very start.
        QVERIFY2(messages.messages.first().text.contains(expected),
                 qPrintable(messages.messages.first().text));
        QVERIFY2(messages.messages.first().text.startsWith(lead),
                 qPrintable(messages.messages.first().text));
    }
};

QUILLO_APP_TEST_MAIN(RequestFeelTest)
#include "tst_RequestFeel.moc"
