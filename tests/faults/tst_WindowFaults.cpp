// Faults as the window meets them: an answer that stalls halfway, answers
// that break off or break the rules, settings that cannot be written or are
// huge, a huge catalogue, and a picture of 0 bytes. Each time: no crash, a
// clear message where something failed, nothing half-shown, and nothing lost
// from the settings file.
#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "FaultFiles.h"
#include "WithoutFileOverride.h"
#include "app/ApiTab.h"
#include "app/AuthTab.h"
#include "app/LimitedPlainTextEdit.h"
#include "app/PublishTab.h"
#include "client/clsQuillo.h"
#include "sandbox/ApiErrors.h"
#include "sandbox/SandboxServer.h"
#include "tests/support/AppTestMain.h"
#include "tests/support/Control.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/SandboxLogin.h"
#include "tests/support/WindowHarness.h"

namespace {

// Puts a window in front of a broken answer or a difficult file, then compares the messages
// raised, the text left in the result box and the bytes of the settings file with what they should
// be. The small helpers build answers and settings, and openForTestCall brings a window to the
// point where one click on Cmd_Test sends a request. It also plants "earlier result" in the box,
// so that a test can tell whether anything was overwritten. The click returns once the request has
// ended, so checks simply follow it, and what must happen during a request is driven by a timer.
std::string okHead(long long length, const std::string& type = "text/plain; charset=utf-8") {
    // The length is what the head claims, which need not be what follows: callers announce 100000
    // bytes and send 1000, or announce 1000 and send 400, to make a body that stops short.
    return answerHead("200 OK", {"Content-Type: " + type,
                                 "Content-Length: " + std::to_string(length), "Connection: close"});
}

// A settings file for a window whose platform is at root; every key the
// window reads at start-up is present and not empty, so start-up writes nothing.
QByteArray settingsFor(const QString& root) {
    // The customPicPATH key is left out, so a picture choice adds it as a new last line. The token
    // is a recognisable word that the tests look for in the warnings.
    return QStringLiteral(
               "[Quillo]\nbaseUrl=%1/2/{0}\nauthorizeUrl=%1/oauth2/authorize\n"
               "tokenUrl=%1/oauth2/access_token\nApp_Key=3123456789\nApp_Secret=s3cr3t-of-test\n"
               "redirect_uri=%1/oauth2/default.html\ncode=c0de\naccess_Token=TOKENMARK42\n"
               "expires=2592000\nremind=36000\nuid=1000000001\n")
        .arg(root)
        .toUtf8();
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    // Counts and passes the event on; returning true would swallow the paint and leave the widget
    // undrawn. The filter belongs on a text box's viewport, since that is where its paint events
    // go.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Reports whether the open succeeds: negative on failure, otherwise a number whose descriptor is
// closed already, so callers may use just its sign. The mode 0600 applies when O_CREAT makes a new
// file.
int fdOpen(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    return fd;
}

}  // namespace

// Each slot builds its own WindowHarness, so the files and messages of one fault do not reach the
// next.
class WindowFaultsTest : public QObject {
    Q_OBJECT

    // The window from h's folder, on screen, on the API tab, with a test call
    // of t/home_timeline (a GET through the base URL) selected.
    static ApiTab* openForTestCall(WindowHarness& h, const QString& platformRoot) {
        // The file has to be there before h.open(), because the window reads its settings at
        // start-up. Failure is reported as nullptr for the caller to check, as QVERIFY is meant
        // for functions that return nothing.
        if (!FaultFiles::writeSettings(h.settingsPath(), settingsFor(platformRoot))) return nullptr;
        Form_Quillo& form = h.open();
        form.show();
        if (!waitUntilShown(&form)) return nullptr;
        ApiTab* api = form.apiTab;
        form.SSTab1->setCurrentWidget(api);
        // Path and method are set directly instead of by selecting a list line, so these tests
        // need no catalogue.
        api->sApiPath = QStringLiteral("t/home_timeline");
        api->sApiMethod = QStringLiteral("get");
        // A marker: if it is still there after a failed request, nothing of the answer was shown.
        control<ResultBox>(api, "Text_Test")->setPlainText(QStringLiteral("earlier result"));
        return api;
    }

private slots:
    // The answer's head and a first part of its body arrive, then nothing for
    // 10 s. The window keeps painting, the dialog counts what arrived, and
    // Cancel ends the request without showing the part that came.
    void answerStallingHalfwayRepaintsAndCancels() {
        // The head promises 100000 bytes and 1000 arrive, so the client is left waiting for 99000
        // more.
        LoopbackServer server([](LoopbackServer::Connection& c) {
            if (c.send(okHead(100000) + std::string(1000, 'p'))) c.hold(10000);
        });
        WindowHarness h;
        ApiTab* api = openForTestCall(h, server.url(QString()));
        QVERIFY(api);
        const QByteArray settings = FaultFiles::read(h.settingsPath());
        PaintCounter counter;
        control<ResultBox>(api, "Text_Test")->viewport()->installEventFilter(&counter);

        // Filled in by the timer and checked after the click. A failing QVERIFY inside the lambda
        // would leave the lambda, not the test.
        struct {
            QString label;
            bool painted = false;
            bool cancelPressed = false;
        } seen;
        // 0 waits for the dialog to report the 1000 bytes, 1 waits for a paint after that, and 2
        // means Cancel has been pressed.
        int state = 0;
        int ticks = 0;
        // The click below does not return until the request is over, so the steps in between have
        // to come from the events processed meanwhile.
        QTimer driver;
        driver.setInterval(50);
        connect(&driver, &QTimer::timeout, this, [&] {
            // 400 ticks of 50 ms are 20 s, twice the time the server holds the connection, so the
            // timer ends even if the dialog is not found.
            if (++ticks > 400) return driver.stop();  // the server lets go after 10 s anyway
            // Looked up anew at each tick, because the dialog exists just while a request runs.
            auto* dialog = h.form->findChild<QProgressDialog*>();
            // The label says that 1000 B have been received. That is exactly the part of the body
            // sent, with the head not counted.
            if (state == 0 && dialog && dialog->isVisible() &&
                dialog->labelText().contains(QStringLiteral("已接收 1000 B"))) {
                seen.label = dialog->labelText();
                // Set to zero first, so that earlier paints do not count. update() merely
                // schedules a paint, which happens once control is back in the event loop, so a
                // later tick looks at the counter.
                counter.paints = 0;
                control<ResultBox>(api, "Text_Test")->viewport()->update();
                state = 1;
            } else if (state == 1 && counter.paints > 0) {
                seen.painted = true;
                dialog->findChild<QPushButton*>()->click();
                seen.cancelPressed = true;
                state = 2;
            }
        });
        driver.start();
        QTest::mouseClick(control<QPushButton>(api, "Cmd_Test"),
                          Qt::LeftButton);  // returns once the request has ended
        driver.stop();

        QVERIFY2(seen.label.contains(server.hostAndPort()), qPrintable(seen.label));
        QVERIFY(seen.painted);
        QVERIFY(seen.cancelPressed);
        QCOMPARE(h.messages.messages.size(), 1);
        const auto& message = h.messages.messages.first();
        QCOMPARE(message.icon, MessageSink::Icon::Warning);
        // The warning must speak of cancelling, which tells the user's own action apart from a
        // network failure.
        QVERIFY2(message.text.contains(QStringLiteral("取消")), qPrintable(message.text));
        QVERIFY2(message.text.contains(server.hostAndPort()), qPrintable(message.text));
        QVERIFY(!message.text.contains(QStringLiteral("TOKENMARK42")));
        // The 1000 bytes that did arrive must not appear as if they were a result.
        QCOMPARE(control<ResultBox>(api, "Text_Test")->toPlainText(),
                 QStringLiteral("earlier result"));
        // The wait cursor and the dialog have to be gone after a cancel as well, or the window
        // would look busy for good.
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!h.form->findChild<QProgressDialog*>());
        QCOMPARE(FaultFiles::read(h.settingsPath()), settings);
    }

    void brokenAnswersInTheResultBox_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("reasonPart");  // of the warning; empty: none, the text is shown
        QTest::addColumn<QString>("shown");
        const QString bad(QChar::ReplacementCharacter);
        // The body is 600 bytes short when the connection closes.
        QTest::newRow("closes mid-body")
            << QByteArray::fromStdString(okHead(1000) + std::string(400, 'x'))
            << QStringLiteral("partial") << QString();
        // The answer ends inside a header line, so the blank line that closes a head does not
        // come.
        QTest::newRow("head cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/pl")
                                        << QStringLiteral("headers") << QString();
        // One header value of 1048576 characters. The rest is in order, with a length of 2 that
        // matches the body "{}", so the header's size is what the request must fail on.
        QTest::newRow("1 MB header line")
            << QByteArray::fromStdString(
                   answerHead("200 OK", {"X-Big: " + std::string(1 << 20, 'h'), "Content-Length: 2",
                                         "Connection: close"}) +
                   "{}")
            << QStringLiteral("header") << QString();
        // Nine bytes: a quote, three for the first character, the single byte FF, three for the
        // second character, and a quote. FF cannot occur in UTF-8 and becomes one replacement
        // character, while its neighbours stay whole. This row expects the text in the box and no
        // warning.
        QTest::newRow("not UTF-8")
            << QByteArray::fromStdString(okHead(9, "application/json") +
                                         "\"\xe4\xb8\xad\xff\xe6\x96\x87\"")
            << QString() << QStringLiteral("\"中") + bad + QStringLiteral("文\"");
    }

    void brokenAnswersInTheResultBox() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, reasonPart);
        QFETCH(QString, shown);
        // The result of send is not used, as the client may hang up on the long header line before
        // all of it is written.
        LoopbackServer server([&](LoopbackServer::Connection& c) { c.send(reply.toStdString()); });
        WindowHarness h;
        ApiTab* api = openForTestCall(h, server.url(QString()));
        QVERIFY(api);
        const QByteArray settings = FaultFiles::read(h.settingsPath());

        QTest::mouseClick(control<QPushButton>(api, "Cmd_Test"), Qt::LeftButton);
        // One click makes one request: a broken answer must not lead to a silent second try.
        QCOMPARE(server.requestCount(), 1);
        if (reasonPart.isEmpty()) {
            // The failure text uses value(0), which gives a default entry when the list is empty,
            // where first() needs an element.
            QVERIFY2(h.messages.messages.isEmpty(), qPrintable(h.messages.messages.value(0).text));
            QCOMPARE(control<ResultBox>(api, "Text_Test")->toPlainText(), shown);
        } else {
            QCOMPARE(h.messages.messages.size(), 1);
            const auto& message = h.messages.messages.first();
            QCOMPARE(message.icon, MessageSink::Icon::Warning);
            QVERIFY2(message.text.contains(server.hostAndPort()), qPrintable(message.text));
            // The rows name a fragment of the reason in lower case, so the comparison ignores how
            // the full text is capitalised.
            QVERIFY2(message.text.contains(reasonPart, Qt::CaseInsensitive),
                     qPrintable(message.text));
            QVERIFY(!message.text.contains(QStringLiteral("TOKENMARK42")));
            QCOMPARE(control<ResultBox>(api, "Text_Test")->toPlainText(),
                     QStringLiteral("earlier result"));
        }
        QCOMPARE(FaultFiles::read(h.settingsPath()), settings);
    }

    // Read-only for the user the program runs as: start-up reads every value,
    // the keys it would write back are simply not written, and a picture
    // choice later changes nothing on disk. No message: a setting that cannot
    // be saved is no error.
    void unwritableSettings_data() {
        QTest::addColumn<bool>("fileReadOnly");
        QTest::addColumn<bool>("folderReadOnly");
        QTest::addColumn<bool>("withFile");
        QTest::newRow("read-only settings file") << true << false << true;
        // The file itself stays writable in this row, yet the test expects its bytes and inode
        // unchanged: a save that cannot use the folder must not fall back on writing in place.
        QTest::newRow("read-only program folder") << false << true << true;
        QTest::newRow("both") << true << true << true;
        // Every value then reads as empty, and no settings file may appear.
        QTest::newRow("first run in a read-only folder") << false << true << false;
    }

    void unwritableSettings() {
        QFETCH(bool, fileReadOnly);
        QFETCH(bool, folderReadOnly);
        QFETCH(bool, withFile);
        WindowHarness h;
        const QString folder = h.folder.path();
        const QString picture = folder + QStringLiteral("/图片.png");
        // The eight bytes of the PNG signature with no image behind them. The file is chosen here
        // but not published, so that is enough.
        QVERIFY(FaultFiles::write(picture, QByteArray("\x89PNG\r\n\x1a\n", 8)));
        // "remind" and "uid" are missing: start-up tries to write them back.
        const QByteArray original =
            "; written by hand\r\n[Quillo]\r\nbaseUrl=http://127.0.0.1:9/2/{0}\r\n"
            "authorizeUrl=http://127.0.0.1:9/oauth2/authorize\r\n"
            "tokenUrl=http://127.0.0.1:9/oauth2/access_token\r\nApp_Key=3123456789\r\n"
            "App_Secret=\"ro secret\"\r\nredirect_uri=http://127.0.0.1:9/oauth2/default.html\r\n"
            "code=c0de\r\naccess_Token=t0ken\r\nexpires=2592000\r\n"
            "customPicPATH=/old/pic.png\r\n[Other]\r\nnote=\xd6\xd0\xce\xc4\r\n";
        // Windows line ends, a comment, a quoted value and a foreign section with bytes that are
        // not UTF-8: a parse and rewrite of the file would hardly leave all of these as they are,
        // and the byte comparison at the end would show it.
        if (withFile) QVERIFY(FaultFiles::write(h.settingsPath(), original));
        const QByteArray filePath = QFile::encodeName(h.settingsPath());
        const QByteArray folderPath = QFile::encodeName(folder);
        // Modes 0444 and 0555 take away writing alone; the file can still be read and the folder
        // entered.
        if (fileReadOnly) QCOMPARE(::chmod(filePath.constData(), 0444), 0);
        if (folderReadOnly) QCOMPARE(::chmod(folderPath.constData(), 0555), 0);
        // Even when a check fails: the temporary folder must be removable.
        const auto writableAgain = qScopeGuard([&] {
            ::chmod(folderPath.constData(), 0700);
            ::chmod(filePath.constData(), 0600);
        });
        // Taken after the picture and the settings file are in place, so any later difference
        // comes from the window.
        const QStringList before = FaultFiles::entries(folder);
        struct stat fileBefore {};
        if (withFile) QCOMPARE(::stat(filePath.constData(), &fileBefore), 0);
        // Without a file every value reads as empty, and the chooser starts in the folder.
        const auto expected = [&](const char* value) {
            return withFile ? QString::fromUtf8(value) : QString();
        };
        {
            // Covers the start-up and the picture choice, the two moments at which the window
            // would save. It acts on this thread alone, so the window has to be opened and used
            // inside the block.
            WithoutFileOverride asUser;
            QVERIFY(asUser.inForce());
            // The set-up holds: the file or the folder really cannot be written.
            if (fileReadOnly) QVERIFY(fdOpen(h.settingsPath(), O_WRONLY) < 0);
            // O_CREAT is needed for the probe to mean anything: without it the open would fail
            // just because the file does not exist.
            if (folderReadOnly) QVERIFY(fdOpen(folder + "/probe", O_WRONLY | O_CREAT) < 0);

            Form_Quillo& form = h.open();
            form.show();
            QVERIFY2(waitUntilShown(&form), "the window on screen");
            const clsQuillo& q = form.quillo();
            QCOMPARE(q.c_baseUrl, expected("http://127.0.0.1:9/2/{0}"));
            QCOMPARE(q.c_tokenUrl, expected("http://127.0.0.1:9/oauth2/access_token"));
            QCOMPARE(q.c_App_Key, expected("3123456789"));
            // The quotes around the value in the file are not part of it.
            QCOMPARE(q.c_App_Secret, expected("ro secret"));
            QCOMPARE(q.c_code, expected("c0de"));
            QCOMPARE(q.c_access_Token, expected("t0ken"));
            QCOMPARE(q.c_expires_in, expected("2592000"));
            // The key is missing from the file in all rows, so this is empty with a file as well
            // as without one.
            QCOMPARE(q.c_remind_in, QString());
            QCOMPARE(q.c_uid, QString());
            QCOMPARE(control<QLineEdit>(form.authTab, "Txt_AppKey")->text(),
                     expected("3123456789"));

            form.SSTab1->setCurrentWidget(form.publishTab);
            h.files.answer = picture;
            QTest::mouseClick(control<QPushButton>(form.publishTab, "Cmd_Sel"), Qt::LeftButton);
            QCOMPARE(h.files.questions.size(), 1);
            // The chooser is handed the remembered picture path as it stands in the file, or the
            // program's folder when nothing is remembered.
            QCOMPARE(h.files.questions.first().initialDir,
                     withFile ? QStringLiteral("/old/pic.png") : folder);
            // The choice takes effect in the window even though it cannot be saved.
            QCOMPARE(control<QLineEdit>(form.publishTab, "Text_PicLocation")->text(), picture);
            QCOMPARE(control<QLineEdit>(form.publishTab, "Text_PicType")->text(),
                     QStringLiteral("png"));
            QVERIFY2(h.messages.messages.isEmpty(), qPrintable(h.messages.messages.value(0).text));
        }
        // Closed before the comparison, so that anything the window writes on closing counts too.
        h.form.reset();
        // Compares names, hidden ones included, which would reveal a leftover temporary file or a
        // settings file created on the first run.
        QCOMPARE(FaultFiles::entries(folder), before);
        if (withFile) {
            QCOMPARE(FaultFiles::read(h.settingsPath()), original);
            struct stat fileAfter {};
            QCOMPARE(::stat(filePath.constData(), &fileAfter), 0);
            QCOMPARE(fileAfter.st_mode, fileBefore.st_mode);
            // A new file moved over the old one could have the same bytes and mode, but its inode
            // would differ.
            QCOMPARE(fileAfter.st_ino, fileBefore.st_ino);
        }
    }

    // Ten megabytes around the program's section, in mixed line ends and
    // encodings: start-up reads its keys, and after a picture choice every
    // byte but those of the one value is as it was.
    void settingsFileOfTenMegabytes() {
        WindowHarness h;
        QByteArray before = "; \xe8\xae\xbe\xe7\xbd\xae\r\n[Before]\r\n";
        // Fills the front to at least 5242880 bytes. Each line takes 95 to 99 bytes, so about
        // 53000 keys come before the program's section. The letter changes from line to line, so
        // lines that were swapped or lost would show.
        for (int i = 0; before.size() < 5 * (1 << 20); ++i)
            before +=
                "k" + QByteArray::number(i) + '=' + QByteArray(90, char('a' + i % 26)) + "\r\n";
        // The section name is in lower case here and baseUrl has spaces around its equals sign;
        // the values checked below show that neither may matter when reading.
        const QByteArray section =
            "[quillo]\r\nbaseUrl = http://127.0.0.1:9/2/{0}\r\n"
            "authorizeUrl=http://127.0.0.1:9/oauth2/authorize\r\n"
            "tokenUrl=http://127.0.0.1:9/oauth2/access_token\r\nApp_Key=3999999999\r\n"
            "App_Secret=big-file-secret\r\nredirect_uri=http://127.0.0.1:9/oauth2/default.html\r\n"
            "code=c\r\naccess_Token=t\r\nexpires=1\r\nremind=2\r\nuid=3\r\n";
        // Kept apart from the section so that the expected file can be put together from the same
        // pieces. It has no line end of its own: the one that opens the next part closes this
        // line.
        const QByteArray oldPicture = "customPicPATH=/old/pic.png";
        // From the next section on, lines end in a bare line feed, and the note holds bytes that
        // are not UTF-8.
        QByteArray after = "\r\n[After]\nnote=\xd6\xd0\xce\xc4\n";
        // Counts all the parts, so the whole file reaches 10485760 bytes.
        for (int i = 0; before.size() + section.size() + after.size() < 10 * (1 << 20); ++i)
            after += "x" + QByteArray::number(i) + "=" + QByteArray(60, 'z') + "\n";
        // A rewrite that ended each line properly would add a byte here and fail the comparison.
        after += "last=no line end";
        const QByteArray original = before + section + oldPicture + after;
        QVERIFY(original.size() >= 10 * (1 << 20));
        QVERIFY(FaultFiles::writeSettings(h.settingsPath(), original));
        const QString picture = h.folder.path() + QStringLiteral("/新的.png");
        QVERIFY(FaultFiles::write(picture, QByteArray("\x89PNG\r\n\x1a\n", 8)));

        Form_Quillo& form = h.open();
        form.show();
        QVERIFY2(waitUntilShown(&form), "the window on screen");
        QCOMPARE(form.quillo().c_baseUrl, QStringLiteral("http://127.0.0.1:9/2/{0}"));
        QCOMPARE(form.quillo().c_App_Key, QStringLiteral("3999999999"));
        QCOMPARE(form.quillo().c_uid, QStringLiteral("3"));
        // All the keys are present with a value, so start-up has no reason to write.
        QCOMPARE(FaultFiles::read(h.settingsPath()), original);

        h.files.answer = picture;
        QTest::mouseClick(control<QPushButton>(form.publishTab, "Cmd_Sel"), Qt::LeftButton);
        // If no question was asked, value(0) gives a default entry and the comparison fails
        // instead of reading past the list.
        QCOMPARE(h.files.questions.value(0).initialDir, QStringLiteral("/old/pic.png"));
        // The new path takes the old one's place, in UTF-8, with the original line end still
        // behind it. Appending a second customPicPATH line or normalising line ends would fail
        // here.
        QCOMPARE(FaultFiles::read(h.settingsPath()),
                 before + section + "customPicPATH=" + picture.toUtf8() + after);
        QVERIFY(h.messages.messages.isEmpty());
    }

    // The library reads such a file (explorer's tests); here the window lists it.
    void catalogueOfHundredThousandLines() {
        WindowHarness h;
        QByteArray catalogue;
        // Each line carries its own number in three of its five fields, so a line that is cut,
        // joined or out of place can be recognised by its text.
        for (int i = 0; i < 100000; ++i)
            catalogue += "接口" + QByteArray::number(i) + "|t/m" + QByteArray::number(i) +
                         "|a=&b|get|/wiki/t/m" + QByteArray::number(i) + "\r\n";
        QVERIFY(FaultFiles::write(h.folder.path() + QStringLiteral("/quilloapi.txt"), catalogue));
        Form_Quillo& form = h.open();
        form.show();
        QVERIFY2(waitUntilShown(&form), "the window on screen");
        QListWidget* list = control<QListWidget>(form.apiTab, "List_API");
        QTest::mouseClick(control<QPushButton>(form.apiTab, "Cmd_LoadAPI"), Qt::LeftButton);
        QVERIFY2(h.messages.messages.isEmpty(), qPrintable(h.messages.messages.value(0).text));
        // The line end after the last entry must not produce an empty extra item.
        QCOMPARE(list->count(), 100000);
        QCOMPARE(list->item(0)->text(), QStringLiteral("接口0|t/m0|a=&b|get|/wiki/t/m0"));
        // An entry lost or doubled earlier in the list would shift this one. The comparison is
        // exact, so a carriage return left at the end would fail too.
        QCOMPARE(list->item(54321)->text(),
                 QStringLiteral("接口54321|t/m54321|a=&b|get|/wiki/t/m54321"));
        QCOMPARE(list->item(99999)->text(),
                 QStringLiteral("接口99999|t/m99999|a=&b|get|/wiki/t/m99999"));
    }

    // The file is readable, so it goes out; the platform answers that the
    // picture is empty, and that answer is what the result box shows.
    void pictureOfZeroBytes() {
// GCC 12 at -O3 sees a "3" + std::string&& as a memcpy that may overlap
// (-Wrestrict, a known false positive of its string inlining); nothing overlaps.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
        // bounded gives at least 100000000 and less than 999999999, which is nine digits in any
        // case; with the leading 3 the key has ten, for example 3123456789. The fields are filled
        // by position, so their order has to follow SandboxConfig.
        SandboxConfig config{
            "3" + std::to_string(QRandomGenerator::global()->bounded(100000000, 999999999)),
            randomHex(16).toStdString(), "http://127.0.0.1:8460/oauth2/default.html",
            "tester@quillo.local", randomHex(6).toStdString()};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        SandboxServer server(config);
        // Port 0 lets the system pick a free one, and the number returned is needed for the login
        // below.
        const int port = server.start(0);
        const QString root = QString::fromStdString(server.rootUrl());
        WindowHarness h;
        QVERIFY(FaultFiles::writeSettings(h.settingsPath(), settingsFor(root)));
        const QByteArray settings = FaultFiles::read(h.settingsPath());
        const QString picture = h.folder.path() + QStringLiteral("/空.png");
        // Writing nothing succeeds: the count written, 0, equals the size of the array.
        QVERIFY(FaultFiles::write(picture, QByteArray()));

        Form_Quillo& form = h.open();
        form.show();
        QVERIFY2(waitUntilShown(&form), "the window on screen");
        clsQuillo& quillo = form.quillo();
        {
            // Gets a code from the platform without going through the window's login page. A valid
            // token is needed, so that the platform's complaint is about the picture and not about
            // the login.
            quillo.c_code = sandboxLoginCode(port, config);
            QVERIFY(!quillo.c_code.isEmpty());
            // Changed in memory alone. The settings file keeps the values from settingsFor, and
            // the last comparison of this test relies on that.
            quillo.c_App_Key = QString::fromStdString(config.appKey);
            quillo.c_App_Secret = QString::fromStdString(config.appSecret);
            quillo.c_redirect_uri = QString::fromStdString(config.redirectUri);
            const QString grant = quillo.Get_oauth_token();
            QVERIFY2(!quillo.c_access_Token.isEmpty(), qPrintable(grant));
        }

        PublishTab* tab = form.publishTab;
        form.SSTab1->setCurrentWidget(tab);
        h.files.answer = picture;
        QTest::mouseClick(control<QPushButton>(tab, "Cmd_Sel"), Qt::LeftButton);
        control<LimitedPlainTextEdit>(tab, "Text_C")->setPlainText(QStringLiteral("零字节的图片"));
        control<ResultBox>(tab, "Text_R")->setPlainText(QStringLiteral("earlier result"));
        // Choosing a picture has to tick the box; unticked, the post could go out without the
        // picture and the error looked for below would not arise.
        QVERIFY(control<QCheckBox>(tab, "Check_pic")->isChecked());
        QTest::mouseClick(control<QPushButton>(tab, "Cmd_Publish"), Qt::LeftButton);

        // An error reported by the platform is still a complete answer, so it belongs in the
        // result box and raises no warning.
        QVERIFY2(h.messages.messages.isEmpty(), qPrintable(h.messages.messages.value(0).text));
        const QString answer = control<ResultBox>(tab, "Text_R")->toPlainText();
        const QJsonObject error = QJsonDocument::fromJson(answer.toUtf8()).object();
        QCOMPARE(error.value("error_code").toInt(), int(ApiErrors::kPictureEmpty));
        // The answer must also carry a text, since a bare number would tell the user little.
        QVERIFY2(!error.value("error").toString().isEmpty(), qPrintable(answer));

        // Nothing was published.
        const QJsonObject home =
            QJsonDocument::fromJson(
                quillo.httpGet(QStringLiteral("t/home_timeline.json"), nullptr, true).toUtf8())
                .object();
        // The default of -1 keeps a missing count apart from a true 0, so a failed request does
        // not pass for an empty timeline.
        QCOMPARE(home.value("total_number").toInteger(-1), 0);
        // The choice is remembered after every earlier line.
        QCOMPARE(FaultFiles::read(h.settingsPath()),
                 settings + "customPicPATH=" + picture.toUtf8() + "\n");
        server.stop();
    }
};

QUILLO_APP_TEST_MAIN(WindowFaultsTest)
#include "tst_WindowFaults.moc"
