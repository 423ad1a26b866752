// The request log's compare, import-curl and export-HAR actions in the real
// window: exchanges the window's log recorded with a loopback server, two
// rows compared without their secrets, a command refused by name and then
// imported as an unsent row, and a HAR file written through the save dialog.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "app/CompareRowsDialog.h"
#include "app/CurlImportDialog.h"
#include "app/RequestLogDock.h"
#include "app/RequestLogModel.h"
#include "app/RequestLogPanel.h"
#include "app/RequestLogTools.h"
#include "http/ExchangeLog.h"
#include "http/HttpRequest.h"
#include "tests/support/AppTestMain.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/WindowHarness.h"

// Drives the log's tools through one window that all the slots share, so the log's contents carry
// over from slot to slot. Qt Test runs the slots in the order they are declared: initTestCase()
// records rows 0 and 1, the import adds row 2, and the export counts on all three. Moving a slot
// or running one alone changes the row counts the others expect. Within a slot, selectRows() sets
// what an action works on and harText() reads back what an export wrote.
class RequestLogToolsTest : public QObject {
    Q_OBJECT

    LoopbackServer server;
    // Declared after the server, so it is destroyed first: the window is gone before the server it
    // talked to.
    WindowHarness h;
    // Borrowed from the form, and null until initTestCase() has opened the window.
    RequestLogPanel* panel = nullptr;
    RequestLogTools* tools = nullptr;

    void post(const QString& token) {
        HttpRequest request(h.form->requests());
        request.open(QStringLiteral("POST"),
                     server.url(QStringLiteral("/2/t/add.json?access_token=") + token));
        request.setRequestHeader(QStringLiteral("Content-Type"),
                                 QStringLiteral("application/x-www-form-urlencoded"));
        request.send(QByteArray("status=hello"));
    }

    // Replaces the selection instead of adding to it, so a slot does not inherit the rows an
    // earlier one left selected.
    void selectRows(QList<int> rows) {
        QItemSelectionModel* s = panel->Grid_Log->selectionModel();
        s->clearSelection();
        for (const int row : rows)
            s->select(panel->model()->index(row, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Reads whatever path saveAnswer holds now, so set that before triggering an export. A file
    // that cannot be opened gives empty bytes, which parse to no entries and fail the size checks.
    QByteArray harText() const {
        QFile f(h.files.saveAnswer);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        QVERIFY(h.writeSettings({}));
        Form_Quillo& form = h.open();
        form.show();
        panel = form.logDock->logPanel;
        tools = form.logTools;
        post(QStringLiteral("T0KEN1T0KEN1"));
        post(QStringLiteral("T0KEN2T0KEN2"));
        QTRY_COMPARE(panel->model()->rowCount(), 2);
    }

    void comparesTwoSelectedRows() {
        selectRows({0});
        tools->Act_CompareRows->trigger();
        QVERIFY(panel->Label_LogLimits->text().contains(QStringLiteral("正好两行")));
        // Checked before the valid comparison below, whose dialog this search would find.
        QVERIFY(!panel->findChild<CompareRowsDialog*>());

        selectRows({1, 0});
        tools->Act_CompareRows->trigger();
        auto* dialog = panel->findChild<CompareRowsDialog*>();
        QVERIFY(dialog);
        const QString text = dialog->Text_Compare->toPlainText();
        QVERIFY2(text.startsWith(QStringLiteral("== 请求行 ==\n≠ ?access_token: differs\n")),
                 qPrintable(text));
        // Both tokens start with T0KEN, so one search covers the two of them.
        QVERIFY(!text.contains(QStringLiteral("T0KEN")));
        dialog->close();
    }

    void importsACurlCommandOrNamesWhatItCannotRead() {
        tools->Act_ImportCurl->trigger();
        auto* dialog = panel->findChild<CurlImportDialog*>();
        QVERIFY(dialog);
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("Cmd_CurlImportOk"));
        dialog->Text_CurlCommand->setPlainText(
            QStringLiteral("curl --compressed '%1' -d status=hello")
                .arg(server.url(QStringLiteral("/2/t/add.json?access_token=0LD"))));
        QTest::mouseClick(ok, Qt::LeftButton);
        // The refused command leaves the dialog open, and the second attempt reuses it and its
        // button.
        QVERIFY(dialog->isVisible());
        QVERIFY2(dialog->Label_CurlImportError->text().contains(QStringLiteral("--compressed")),
                 qPrintable(dialog->Label_CurlImportError->text()));
        QCOMPARE(panel->model()->rowCount(), 2);

        dialog->Text_CurlCommand->setPlainText(
            QStringLiteral("curl '%1' -d status=hello")
                .arg(server.url(QStringLiteral("/2/t/add.json?access_token=0LD"))));
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_COMPARE(panel->model()->rowCount(), 3);
        QTRY_COMPARE(panel->selected(), panel->model()->rowAt(2));
        QCOMPARE(panel->selected()->kind, ExchangeRecord::Kind::Unsent);
        // The command names no method: POST follows from its -d option.
        QCOMPARE(panel->model()->index(2, RequestLogModel::Method).data().toString(),
                 QStringLiteral("POST"));
        // Still the two requests from initTestCase().
        QCOMPARE(server.requests().size(), size_t(2));  // nothing was sent
    }

    void exportsHarMaskedOrWithSecrets() {
        // The separator counts as an action: 0 and 1 are masked, 2 is the separator, 3 and 4 keep
        // the secrets.
        const QList<QAction*> actions = tools->Menu_ExportHar->actions();
        QCOMPARE(tools->Cmd_LogTools->menu(), tools->Menu_LogTools);
        QCOMPARE(actions.size(), 5);  // two masked, a separator, two with secrets
        h.files.saveAnswer = h.folder.filePath(QStringLiteral("all.har"));
        actions[0]->trigger();
        QByteArray bytes = harText();
        QJsonArray entries = QJsonDocument::fromJson(bytes)["log"]["entries"].toArray();
        // Row 2 was left selected by the import, yet all three rows are written: this entry
        // ignores the selection.
        QCOMPARE(entries.size(), 3);
        QVERIFY(!bytes.contains("T0KEN") && !bytes.contains("0LD"));
        QCOMPARE(h.files.saveQuestions.last().filter, QStringLiteral("HAR 文件 (*.har)"));

        selectRows({1});
        // A new file name, so the bytes read next cannot be those of the masked export.
        h.files.saveAnswer = h.folder.filePath(QStringLiteral("one.har"));
        actions[4]->trigger();
        bytes = harText();
        entries = QJsonDocument::fromJson(bytes)["log"]["entries"].toArray();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].toObject()["request"].toObject()["url"].toString(),
                 server.url(QStringLiteral("/2/t/add.json?access_token=T0KEN2T0KEN2")));
        // The file holds a live token, so neither group nor others may read it: mode 0600 leaves
        // no bits here, while 0644 would leave both.
        QCOMPARE(QFile(h.files.saveAnswer).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFileDevice::Permissions());
    }
};

QUILLO_APP_TEST_MAIN(RequestLogToolsTest)
#include "tst_RequestLogTools.moc"
