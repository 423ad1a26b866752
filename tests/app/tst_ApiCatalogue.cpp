// The catalogue list: loading real files from the program folder, clearing,
// and what one selection by mouse or keyboard does to the selection state.
#include <unistd.h>

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTcpServer>
#include <QTest>

#include "ApiHarness.h"
#include "app/ApiTab.h"
#include "tests/support/AppTestMain.h"
#include "tests/support/Control.h"

// Drives the catalogue list through its real buttons, mouse and keyboard, and checks that the
// file's lines reach the list unchanged and that a selection sets up the call state, the parameter
// rows and the documentation view. Each test builds its own harness, writes a catalogue file,
// loads it and then selects lines. What happened is read from recorded messages, from the tab's
// own fields and from the number of documentation pages served. Loading and clearing are kept
// apart from selecting: neither may fetch a page or touch the state of the last selection.
class ApiCatalogueTest : public QObject {
    Q_OBJECT

private slots:
    // The first load has to fill the list without a message. Only then does the empty list after
    // the removal show that a failed load also drops the old entries.
    void missingFileEmptiesAFilledListAndSaysSo() {
        ApiHarness h;
        QVERIFY(h.ready());
        QVERIFY(h.writeCatalogue("a|b|c|get|/wiki/t/show\n"));
        QCOMPARE(h.load().size(), 1);
        QVERIFY(h.messages().messages.isEmpty());
        QVERIFY(QFile::remove(h.cataloguePath()));

        QCOMPARE(h.load(), QStringList());
        QCOMPARE(h.messages().messages.size(), 1);
        QCOMPARE(h.messages().messages.at(0).text, QStringLiteral("API接口列表文件丢失!"));
        QCOMPARE(h.messages().messages.at(0).icon, MessageSink::Icon::None);
    }

    // Each row pairs the bytes of a file with the entries expected from it. The three-line rows
    // differ only in their terminators and must all give the same list.
    void linesAsInTheFile_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("entries");
        const QStringList three{"一|t/a|x|get|/wiki/a", "二|t/b|y|post|/wiki/b",
                                "三|t/c|z|postmul|/wiki/c"};
        const QByteArray lf = three.join('\n').toUtf8();
        const QByteArray crlf = three.join("\r\n").toUtf8();
        QTest::newRow("LF, no final terminator") << lf << three;
        QTest::newRow("LF, final terminator") << lf + "\n" << three;
        QTest::newRow("CRLF, final terminator") << crlf + "\r\n" << three;
        QTest::newRow("CRLF, no final terminator") << crlf << three;
        // An empty line in the middle is an entry of its own, while the terminator at the end adds
        // none: this file has three line feeds and gives three entries, the second one empty.
        QTest::newRow("empty line kept") << QByteArray("a|1|p|get|/w\n\nc|3|r|get|/w\n")
                                         << QStringList{"a|1|p|get|/w", "", "c|3|r|get|/w"};
        QTest::newRow("six fields shown whole") << QByteArray("a|t/x|p|get|/wiki/x|extra\n")
                                                << QStringList{"a|t/x|p|get|/wiki/x|extra"};
        // A carriage return is dropped only as part of a CRLF pair; alone it is ordinary text and
        // does not split the line.
        QTest::newRow("a lone CR stays in its line")
            << QByteArray("a\rb|t|p|get|/w\n") << QStringList{"a\rb|t|p|get|/w"};
    }
    void linesAsInTheFile() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, entries);
        ApiHarness h;
        QVERIFY(h.ready());
        QVERIFY(h.writeCatalogue(file));
        QCOMPARE(h.load(), entries);
        QCOMPARE(h.load(), entries);  // a second load lists each line once
        QVERIFY(h.messages().messages.isEmpty());
        // Loading selects nothing, so nothing was fetched.
        QCOMPARE(h.documentationFetches(), 0);
    }

    void emptyFileSaysSo() {
        ApiHarness h;
        QVERIFY(h.ready());
        QVERIFY(h.writeCatalogue("a|b|c|get|/wiki/t/show\n"));
        QCOMPARE(h.load().size(), 1);
        // The file still exists but holds zero bytes, so this must be told apart from the missing
        // file, with a message of its own.
        QVERIFY(h.writeCatalogue(QByteArray()));

        QCOMPARE(h.load(), QStringList());
        QCOMPARE(h.messages().messages.size(), 1);
        QVERIFY(h.messages().messages.at(0).text.contains(QStringLiteral("是空的")));
    }

    void unreadableFileSaysWhy() {
        if (geteuid() == 0) QSKIP("root reads a file without read permission");
        ApiHarness h;
        QVERIFY(h.ready());
        QVERIFY(h.writeCatalogue("a|b|c|get|/wiki/t/show\n"));
        // An empty permission set takes reading away from the owner too. The file is there but
        // cannot be opened, and the message must name its path and carry the warning icon.
        QVERIFY(QFile::setPermissions(h.cataloguePath(), QFileDevice::Permissions()));
        QCOMPARE(h.load(), QStringList());
        QCOMPARE(h.messages().messages.size(), 1);
        QVERIFY(h.messages().messages.at(0).text.contains(h.cataloguePath()));
        QCOMPARE(h.messages().messages.at(0).icon, MessageSink::Icon::Warning);
    }

    // A line the handler refuses (too short, or a documentation address that
    // would leave the site) selects nothing: nothing of the line before stays
    // in force, and 测试结果 and the help button say why instead of acting.
    void refusedLineSelectsNothing_data() {
        // The number is the row in the catalogue that the test below writes. Row 0 there is the
        // good line, so the refused ones are 1 to 3.
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("four fields") << 1 << QStringLiteral("少于五个字段");
        QTest::newRow("empty line") << 2 << QStringLiteral("少于五个字段");
        QTest::newRow("another host") << 3 << QStringLiteral("不在文档站点");
    }
    void refusedLineSelectsNothing() {
        QFETCH(int, line);
        QFETCH(QString, reason);
        // Listens on a free port and never answers. A documentation request that left the site
        // would show up here as a pending connection.
        QTcpServer otherHost;
        QVERIFY(otherHost.listen(QHostAddress::LocalHost, 0));
        ApiHarness h;
        QVERIFY(h.ready());
        // The last line's address starts with "@". Appended to the site root, it would turn the
        // root's host and port into the user part of the URL and make the address after "@" the
        // real host. The port is filled in because it is known only at run time.
        QVERIFY(
            h.writeCatalogue(QStringLiteral("好|t/show|id=&x|GET|/wiki/t/show\nfour|t/x|p|get\n\n"
                                            "他|t/y|q|get|@127.0.0.1:%1/wiki/t/show\n")
                                 .arg(otherHost.serverPort())
                                 .toUtf8()));
        QCOMPARE(h.load().size(), 4);
        ApiTab* tab = h.tab;
        // A good line first, so that there is state to lose: "id=&x" gives two parameter rows, and
        // a value is typed into the second.
        h.clickLine(0);
        QCOMPARE(tab->sApiPath, QStringLiteral("t/show"));
        QCOMPARE(control<QGroupBox>(tab, "Frame_param")->title(), QStringLiteral("提交方式:GET"));
        typeInto(controlFamily<QLineEdit>(tab, "Text_ParamValue").at(1), QStringLiteral("kept"));
        // A QPointer turns null when its object is deleted, which tells a row that was removed
        // from one that was only hidden.
        const QPointer<QLabel> row1 = controlFamily<QLabel>(tab, "label_ParamName").at(1);
        const int fetches = h.documentationFetches();

        h.clickLine(line);
        QCOMPARE(h.messages().messages.size(), 1);
        const QString text = control<QListWidget>(h.tab, "List_API")->item(line)->text();
        const QString refusal = h.messages().messages.at(0).text;
        QVERIFY2(refusal.contains(reason), qPrintable(refusal));
        QVERIFY(refusal.endsWith(text));
        // All four must be empty, otherwise a later press of the test button could mix fields of
        // the old line into a call.
        for (const QString* member :
             {&tab->sApiPath, &tab->sApiParam, &tab->sApiMethod, &tab->sApiDocUrl})
            QCOMPARE(*member, QString());
        QCOMPARE(control<QGroupBox>(tab, "Frame_param")->title(), QStringLiteral("提交方式:"));
        QVERIFY(row1.isNull());
        // The first row is never removed, only blanked and hidden; the rows after it are created
        // and deleted with each selection.
        QCOMPARE(controlFamily<QLabel>(tab, "label_ParamName").size(), 1);
        QCOMPARE(control<QLabel>(tab, "label_ParamName_0")->text(), QString());
        QCOMPARE(control<QLineEdit>(tab, "Text_ParamValue_0")->text(), QString());
        QVERIFY(control<QLineEdit>(tab, "Text_ParamValue_0")->isHidden() &&
                control<QLabel>(tab, "label_ParamName_0")->isHidden());
        QCOMPARE(h.documentationFetches(), fetches);
        // The reason appears in the documentation view as well. The view renders on its own time,
        // so this is polled, unlike the checks above.
        QTRY_VERIFY(h.web3Body().contains(reason));

        // A marker text: if the button cleared or replaced the result without sending anything,
        // the comparison below would notice.
        control<ResultBox>(tab, "Text_Test")->setPlainText(QStringLiteral("before"));
        QTest::mouseClick(control<QPushButton>(tab, "Cmd_Test"), Qt::LeftButton);
        QCOMPARE(h.apiCalls(), 0);
        QCOMPARE(control<ResultBox>(tab, "Text_Test")->toPlainText(), QStringLiteral("before"));
        QCOMPARE(h.messages().messages.size(), 2);
        // The test button wraps the refusal in a message of its own, so it is searched for here;
        // the help button repeats it word for word.
        QVERIFY2(h.messages().messages.at(1).text.contains(refusal),
                 qPrintable(h.messages().messages.at(1).text));
        QTest::mouseClick(control<QPushButton>(tab, "Cmd_Help"), Qt::LeftButton);
        QCOMPARE(h.messages().messages.size(), 3);
        QCOMPARE(h.messages().messages.at(2).text, refusal);
        QVERIFY(h.browser().opened.isEmpty());
        QVERIFY(!otherHost.waitForNewConnection(200));  // nothing went to the other server

        // A good line afterwards is selected as ever, and 测试结果 sends it.
        h.clickLine(0);
        QCOMPARE(tab->sApiPath, QStringLiteral("t/show"));
        QCOMPARE(controlFamily<QLabel>(tab, "label_ParamName").size(), 2);
        QVERIFY(control<QLineEdit>(tab, "Text_ParamValue_0")->isVisible() &&
                controlFamily<QLineEdit>(tab, "Text_ParamValue").at(1)->isVisible());
        QTest::mouseClick(control<QPushButton>(tab, "Cmd_Test"), Qt::LeftButton);
        QCOMPARE(h.requestsStartingWith("GET /2/t/show.json"), 1);
        QCOMPARE(h.messages().messages.size(), 3);
    }

    // One selection runs the handler once, whether by mouse or by keyboard; a
    // click on the line already selected runs it once more. The handler's
    // runs are counted as the documentation pages the sandbox served.
    void oneRunPerSelectionAndPerClick() {
        ApiHarness h;
        QVERIFY(h.ready());
        QVERIFY(
            h.writeCatalogue("甲|t/show|id|get|/wiki/t/show\n"
                             "乙|t/add|status=&pic_id|post|/wiki/t/add\n"
                             "丙|users/show|uid|get|/wiki/users/show\n"));
        QCOMPARE(h.load().size(), 3);
        ApiTab* tab = h.tab;
        QCOMPARE(h.documentationFetches(), 0);

        h.clickLine(1);
        // Compared at once, without polling: the handler has fetched the page by the time the
        // click returns. A fetch moved to the background would break these counts.
        QCOMPARE(h.documentationFetches(), 1);
        QCOMPARE(tab->sApiPath, QStringLiteral("t/add"));
        h.clickLine(1);
        QCOMPARE(h.documentationFetches(), 2);
        h.clickLine(0);
        QCOMPARE(h.documentationFetches(), 3);
        QCOMPARE(tab->sApiPath, QStringLiteral("t/show"));

        // A double click is one click, on another line as on the selected one.
        // It reaches the list as the window system delivers it: press,
        // release, press, double click, release.
        const auto doubleClick = [&](int row) {
            // An item view receives its mouse events on the viewport, and visualItemRect() gives
            // positions in the viewport's coordinates.
            QWidget* viewport = control<QListWidget>(tab, "List_API")->viewport();
            const QPoint at = control<QListWidget>(tab, "List_API")
                                  ->visualItemRect(control<QListWidget>(tab, "List_API")->item(row))
                                  .center();
            QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
            QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
        };
        doubleClick(2);
        // Two presses and a double click add one run, from 3 to 4, though the first press also
        // changes the selection. On the line already selected it is again one, from 4 to 5.
        QCOMPARE(h.documentationFetches(), 4);
        QCOMPARE(tab->sApiPath, QStringLiteral("users/show"));
        doubleClick(2);
        QCOMPARE(h.documentationFetches(), 5);
        h.clickLine(0);
        QCOMPARE(h.documentationFetches(), 6);

        control<QListWidget>(tab, "List_API")->setFocus();
        QTest::keyClick(control<QListWidget>(tab, "List_API"), Qt::Key_Down);
        QCOMPARE(h.documentationFetches(), 7);
        QCOMPARE(tab->sApiPath, QStringLiteral("t/add"));
        QTest::keyClick(control<QListWidget>(tab, "List_API"), Qt::Key_End);
        QCOMPARE(h.documentationFetches(), 8);
        QCOMPARE(tab->sApiPath, QStringLiteral("users/show"));
        QCOMPARE(control<QLabel>(tab, "label_ParamName_0")->text(), QStringLiteral("uid"));

        // Clearing and loading select nothing and leave the state alone.
        QTest::mouseClick(control<QPushButton>(tab, "Cmd_Clear"), Qt::LeftButton);
        QCOMPARE(control<QListWidget>(tab, "List_API")->count(), 0);
        QCOMPARE(h.load().size(), 3);
        QCOMPARE(h.documentationFetches(), 8);
        QCOMPARE(tab->sApiPath, QStringLiteral("users/show"));
        QCOMPARE(tab->sApiDocUrl, h.root() + QStringLiteral("/wiki/users/show"));
        QVERIFY(h.messages().messages.isEmpty());
    }
};

QUILLO_APP_TEST_MAIN(ApiCatalogueTest)
#include "tst_ApiCatalogue.moc"
