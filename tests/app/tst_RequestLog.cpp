// The request log in the real window against the in-process sandbox, seen
// through a recording proxy: one row per exchange from every tab, the
// multipart parts, copy as curl giving the same bytes at the server, the
// masked copy without secrets, failures as rows, the token's status line,
// the keys, the history of test calls and the log's bound. The slots are the
// steps of one session with one window and run in their order.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <functional>
#include <memory>

#include "app/ApiTab.h"
#include "app/AuthTab.h"
#include "app/BrowserControl.h"
#include "app/LimitedPlainTextEdit.h"
#include "app/PublishTab.h"
#include "app/RequestLogDock.h"
#include "app/RequestLogFilterBar.h"
#include "app/RequestLogModel.h"
#include "app/RequestLogPanel.h"
#include "app/ResendDialog.h"
#include "app/TestHistoryPanel.h"
#include "app/TokenStatusLine.h"
#include "client/clsQuillo.h"
#include "http/CurlImport.h"
#include "http/ExchangeLog.h"
#include "http/TokenTrail.h"
#include "sandbox/SandboxServer.h"
#include "tests/support/AppTestMain.h"
#include "tests/support/Control.h"
#include "tests/support/HttplibParts.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/SandboxLogin.h"
#include "tests/support/SandboxPlatform.h"
#include "tests/support/WindowHarness.h"

namespace {

// Qt reads the std::string as UTF-8, which suits methods, targets, headers and form bodies. A body
// with picture bytes would not survive the conversion, so such bodies are compared as std::string.
QString q(const std::string& s) { return QString::fromStdString(s); }

// The click is delivered before mouseClick returns, so whatever the button's handler does directly
// is done by then. That is why the slots read last() or the program's token right after a press,
// with no wait.
void press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// The bytes of a tiny PNG the sandbox takes as a picture.
QByteArray tinyPng() {
    // The compiler joins the two literals into one string before it is decoded. Each call gives
    // the same bytes, so the slots call this again wherever they need the picture's size or
    // content to compare with.
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5Erk"
        "Jggg==");
}

// Runs a copied command the way a terminal would.
bool runShell(const QString& command, QByteArray* out = nullptr) {
    // The wait blocks this thread without running its event loop, so a server the command calls
    // has to be able to answer meanwhile. False covers a shell that did not start, one still
    // running after 30 seconds, a crash and a non-zero exit code. Only standard output reaches
    // out, not what curl writes to standard error.
    QProcess shell;
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    if (!shell.waitForFinished(30000)) return false;
    if (out) *out = shell.readAllStandardOutput();
    return shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and they share one window, one
// log and one proxy. Later slots live on what earlier ones left: the history slot needs the
// count=3 call followed by the closed-port call, the resend slot looks up the form publish, and
// the filter slot expects exactly two publishes. A new slot that publishes or makes a test call
// can therefore upset those after it, and a slot run alone by name lacks its rows.
class RequestLogTest : public QObject {
    Q_OBJECT

    // The sandbox behind a proxy that keeps every request the window sends
    // it, byte for byte: the place to compare the program's request with its
    // copy's. The window is given the proxy's address.
    SandboxPlatform platform;
    // Members are destroyed in reverse order: the window harness goes first, then the proxy, then
    // the sandbox behind it. The window thus has both servers for as long as it exists.
    LoopbackServer proxy;
    WindowHarness h;
    // Points at the window that the harness opens; nothing here deletes it. Both pointers are null
    // until initTestCase has run.
    Form_Quillo* form = nullptr;
    RequestLogPanel* panel = nullptr;

    // A list by value, so it is a snapshot: rows logged later do not show in a list already taken.
    // The newest row is at the end.
    QList<ExchangeLog::Row> rows() const { return form->exchangeLog().rows(); }
    // Null on an empty log. Most slots use the result without a check, which holds because the
    // first authorization has put rows in the log by then.
    ExchangeLog::Row last() const { return rows().isEmpty() ? nullptr : rows().last(); }
    // The newest row of an action.
    ExchangeLog::Row lastOf(const QString& action) const {
        // One named copy is needed here, because begin and end taken from two calls of rows()
        // would belong to two different lists.
        const auto all = rows();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if ((*it)->action == action) return *it;
        return nullptr;
    }
    // Selects a logged row in the table, as a click would.
    void select(const ExchangeLog::Row& row) {
        // Matches by id and not by position, since positions shift once the log drops its oldest
        // rows. If the row is no longer in the model, the selection stays as it was.
        for (int i = 0; i < panel->model()->rowCount(); ++i)
            if (panel->model()->rowAt(i)->id == row->id) panel->selectRow(i);
    }
    // What the proxy saw last on a path.
    LoopbackServer::Request lastAt(const std::string& path) const {
        // rfind with start 0 is a starts-with test. The slots end their paths with the question
        // mark to tell neighbours apart: "/2/t/add" would also match "/2/t/add_pic?...", while
        // "/2/t/add?" does not.
        const auto all = proxy.requests();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->target.rfind(path, 0) == 0) return *it;
        // An empty request stands for "not seen". A caller that compares two of them would find
        // them equal, so a check that a request came has to be made separately, as the count in
        // copyRunAndCompare does.
        return {};
    }
    // Copies the selected row as curl and runs it; the proxy's last request
    // on the path before and after must be the same bytes.
    void copyRunAndCompare(const std::string& path, CurlCommand::Secrets secrets) {
        // Taken before the command runs, because afterwards the copy is the newest request on this
        // path. The row selected in the panel must be the one whose request was the last on the
        // path.
        const LoopbackServer::Request program = lastAt(path);
        const int before = proxy.requestCount();
        QVERIFY(panel->copyCurl(secrets));
        QCOMPARE(QApplication::clipboard()->text(), panel->lastCopied());
        QVERIFY2(runShell(panel->lastCopied()), qPrintable(panel->lastCopied()));
        // This has to come before the comparison. Had the copy not arrived at all, lastAt would
        // return the program's own request a second time and the checks below would compare it
        // with itself.
        QCOMPARE(proxy.requestCount(), before + 1);
        const LoopbackServer::Request copy = lastAt(path);
        QCOMPARE(q(copy.method), q(program.method));
        QCOMPARE(q(copy.target), q(program.target));
        QCOMPARE(q(copy.header("Content-Type")), q(program.header("Content-Type")));
        // Compared as raw bytes and not through q(), since a multipart body carries a picture. A
        // check that fails in this helper returns from the helper only: the calling slot is marked
        // as failed but runs on.
        QVERIFY(copy.body == program.body);
    }

private slots:
    // The order is a chain: the sandbox must be running before its port is known, the proxy needs
    // that port to forward to, and the settings need the proxy's address and a code the sandbox
    // has issued. The settings and the catalogue are in place before the window opens.
    void initTestCase() {
        QVERIFY(platform.start());
        proxy.setDefaultReply(answers::forwardTo(platform.server->port()));
        const QString root = proxy.url(QString());
        QMap<QString, QString> settings = platform.settings(root);
        settings.insert(QStringLiteral("code"), platform.freshCode());
        QVERIFY(h.writeSettings(settings));
        QFile::copy(QStringLiteral(QUILLO_CATALOGUE_SOURCE), h.folder.filePath("quilloapi.txt"));
        form = &h.open();
        // The documentation pages are to be fetched through the proxy too, so that picking a
        // catalogue line gives a logged exchange with status 200 without leaving this machine.
        form->apiTab->setDocSiteRoot(root);
        form->show();
        QVERIFY2(waitUntilShown(form), "the window on screen");
        // Shortcuts reach the active window only.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        panel = form->logDock->logPanel;
        QCOMPARE(form->tokenLine->text(), QStringLiteral("没有令牌"));
    }

    void authorizeTwiceShowsTheEmptyTokenAndWhy() {
        form->SSTab1->setCurrentWidget(form->authTab);
        // Uses the code that initTestCase put in the settings. The sandbox accepts a code once,
        // which the second press below depends on.
        press(control<QPushButton>(form->authTab, "Cmd_GetAccess_token"));
        const QString token = form->quillo().c_access_Token;
        QVERIFY2(!token.isEmpty(),
                 qPrintable(control<ResultBox>(form->authTab, "Text_Log")->toPlainText()));
        const QString line = form->tokenLine->text();
        // The status line shows just the last six characters of the token: a token ending in
        // 1a2b3c appears as …1a2b3c.
        QVERIFY2(line.startsWith(QStringLiteral("令牌 …") + token.right(6)), qPrintable(line));
        QVERIFY(line.contains(QStringLiteral("有效至")) && line.contains(QStringLiteral("剩余")));
        QVERIFY(line.contains(QStringLiteral("uid ") + form->quillo().c_uid));
        auto row = last();
        QCOMPARE(row->action, QStringLiteral("授权"));
        QCOMPARE(row->method, QStringLiteral("POST"));
        QCOMPARE(row->status, 200);
        // Read from the model's newest row, as the table would show it. The record itself keeps
        // the address as sent, so the masking is to be checked on the display text.
        const QString address = panel->model()
                                    ->data(panel->model()->index(panel->model()->rowCount() - 1,
                                                                 RequestLogModel::Address),
                                           Qt::DisplayRole)
                                    .toString();
        QVERIFY(address.contains(QStringLiteral("client_secret=***")));
        // The ampersand pins the parameter named exactly code; without it the end of a longer
        // name, such as some_code=***, would satisfy the check as well.
        QVERIFY(address.contains(QStringLiteral("&code=***")));
        QVERIFY(!address.contains(q(platform.config.appSecret)));
        // The answer as the log shows it holds no token either.
        select(row);
        QVERIFY(!panel->Text_LogAnswer->toPlainText().contains(token));
        QVERIFY(panel->Text_LogAnswer->toPlainText().contains(
            QStringLiteral("\"access_token\":\"***\"")));
        // Shown only when asked, and masked again when the box is cleared.
        panel->Check_LogSecrets->setChecked(true);
        QVERIFY(panel->Text_LogAnswer->toPlainText().contains(token));
        QVERIFY(panel->Text_LogRequest->toPlainText().contains(q(platform.config.appSecret)));
        panel->Check_LogSecrets->setChecked(false);
        QVERIFY(!panel->Text_LogAnswer->toPlainText().contains(token));
        QVERIFY(!panel->Text_LogRequest->toPlainText().contains(q(platform.config.appSecret)));

        // Again with the code just used: the platform refuses and the token stays.
        press(control<QPushButton>(form->authTab, "Cmd_GetAccess_token"));
        // A refused authorization must not wipe a working token. The status line then says two
        // things: why the token is unchanged, with the platform's error, and which token is still
        // there.
        QCOMPARE(form->quillo().c_access_Token, token);
        QVERIFY2(form->tokenLine->text().startsWith(
                     QStringLiteral("令牌未变：code已被使用过（invalid_grant） · 令牌 …") +
                     token.right(6)),
                 qPrintable(form->tokenLine->text()));
        QCOMPARE(last()->status, 400);

        // A fresh code brings a token back for what follows.
        form->quillo().c_code = platform.freshCode();
        press(control<QPushButton>(form->authTab, "Cmd_GetAccess_token"));
        QVERIFY(!form->quillo().c_access_Token.isEmpty());
    }

    void getFormAndMultipartRowsAndTheirCurlCopies() {
        // Ctrl+L loads the catalogue; the line's documentation is fetched.
        QTest::keyClick(form, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(form->SSTab1->currentWidget(), form->apiTab);
        ApiTab* api = form->apiTab;
        QVERIFY(control<QListWidget>(api, "List_API")->count() >= 9);
        int timeline = -1;
        // The bars on both sides make this match a whole field of the catalogue line. If no line
        // matches, timeline stays -1, which selects nothing, and the check for the documentation
        // row below fails.
        for (int i = 0; i < control<QListWidget>(api, "List_API")->count(); ++i)
            if (control<QListWidget>(api, "List_API")
                    ->item(i)
                    ->text()
                    .contains(QStringLiteral("|t/home_timeline|")))
                timeline = i;
        control<QListWidget>(api, "List_API")->setCurrentRow(timeline);
        QCOMPARE(last()->action, QStringLiteral("接口说明"));
        QCOMPARE(last()->status, 200);
        control<QLineEdit>(api, "Text_ParamValue_0")->setText(QStringLiteral("3"));
        // The two boxes are the count and page parameters, in that order, as the request line
        // count=3&page=1 further down shows. The history slot later expects the same 3 and 1 to
        // come back.
        controlFamily<QLineEdit>(api, "Text_ParamValue").at(1)->setText(QStringLiteral("1"));

        // GET through Ctrl+Enter, from a box that has the focus.
        control<QLineEdit>(api, "Text_ParamValue_0")->setFocus();
        QTest::keyClick(control<QLineEdit>(api, "Text_ParamValue_0"), Qt::Key_Return,
                        Qt::ControlModifier);
        auto get = last();
        QCOMPARE(get->action, QStringLiteral("测试结果"));
        QCOMPARE(get->method, QStringLiteral("GET"));
        QCOMPARE(get->status, 200);
        // bytesSent counts the body alone. A GET has none, so the request line and the headers do
        // not show up in the figure.
        QCOMPARE(get->bytesSent, 0);
        // The figure is in bytes while the box holds characters, so the text is turned back into
        // UTF-8 before counting: a Chinese character is one in the box and three on the wire.
        QCOMPARE(get->bytesReceived,
                 control<ResultBox>(api, "Text_Test")->toPlainText().toUtf8().size());
        const QString token = form->quillo().c_access_Token;
        QVERIFY(get->url.contains(token));  // kept as sent ...
        select(get);
        QVERIFY(!panel->Text_LogRequest->toPlainText().contains(token));  // ... shown masked
        QVERIFY(panel->Text_LogRequest->toPlainText().startsWith(QStringLiteral(
            "GET /2/t/home_timeline.json?access_token=***&count=3&page=1 HTTP/1.1")));
        QVERIFY(panel->Opt_Formatted->isEnabled());
        // The revealed copy is needed here, since a masked one would send access_token=*** and its
        // target could not equal the program's.
        copyRunAndCompare("/2/t/home_timeline.json?", CurlCommand::Secrets::Revealed);

        // Form POST: publish without a picture.
        form->SSTab1->setCurrentWidget(form->publishTab);
        PublishTab* pub = form->publishTab;
        control<QCheckBox>(pub, "Check_pic")->setChecked(false);
        // The text is chosen for its characters: in a form body a bare & would end the field and a
        // bare + would be read as a space. The status comes through whole only if both are escaped
        // on the way out and decoded again for display.
        control<LimitedPlainTextEdit>(pub, "Text_C")
            ->setPlainText(QStringLiteral("日志里的 a&b 1+1"));
        // From the status box itself: the key publishes and types no line break.
        control<LimitedPlainTextEdit>(pub, "Text_C")->setFocus();
        // This is Enter on the number pad, while the GET above used the main Return key. Qt
        // reports them as two different keys, so the shortcut has to be bound for both.
        QTest::keyClick(control<LimitedPlainTextEdit>(pub, "Text_C"), Qt::Key_Enter,
                        Qt::ControlModifier | Qt::KeypadModifier);
        QCOMPARE(control<LimitedPlainTextEdit>(pub, "Text_C")->toPlainText(),
                 QStringLiteral("日志里的 a&b 1+1"));
        auto formRow = last();
        QCOMPARE(formRow->action, QStringLiteral("发布"));
        QCOMPARE(formRow->method, QStringLiteral("POST"));
        QCOMPARE(formRow->status, 200);
        QCOMPARE(formRow->requestContentType, QStringLiteral("application/x-www-form-urlencoded"));
        // The logged figure is checked against the body the proxy received, so it must count the
        // bytes after escaping, not the characters typed.
        QCOMPARE(formRow->bytesSent, qint64(lastAt("/2/t/add?").body.size()));
        select(formRow);
        QVERIFY(panel->Text_LogRequest->toPlainText().contains(QStringLiteral("表单字段")));
        QVERIFY(panel->Text_LogRequest->toPlainText().contains(
            QStringLiteral("status = 日志里的 a&b 1+1")));
        // Its JSON answer, formatted and as a tree.
        press(panel->Opt_Formatted);
        // The line break and the two spaces before the key show that the answer was laid out anew
        // with its first level indented.
        QVERIFY(panel->Text_LogJson->toPlainText().contains(QStringLiteral("\n  \"idstr\": ")));
        QCOMPARE(panel->Stack_LogAnswer->currentWidget(), panel->Text_LogJson);
        press(panel->Opt_Tree);
        QVERIFY(panel->Tree_LogJson->topLevelItemCount() >= 5);
        press(panel->Opt_Raw);
        QCOMPARE(panel->Text_LogAnswer->toPlainText(),
                 control<ResultBox>(pub, "Text_R")->toPlainText());
        copyRunAndCompare("/2/t/add?", CurlCommand::Secrets::Revealed);

        // Multipart POST: publish with a picture.
        const QString picture = h.folder.filePath("tiny.png");
        {
            // The inner block ends the file object's life, which closes it and writes out what is
            // still buffered. The window opens the same path a few lines on and has to find all
            // the bytes there.
            QFile f(picture);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(tinyPng());
        }
        control<QCheckBox>(pub, "Check_pic")->setChecked(true);
        control<QLineEdit>(pub, "Text_PicLocation")->setText(picture);
        control<QLineEdit>(pub, "Text_PicType")->setText(QStringLiteral("png"));
        control<LimitedPlainTextEdit>(pub, "Text_C")->setPlainText(QStringLiteral("带图的日志"));
        press(control<QPushButton>(pub, "Cmd_Publish"));
        auto mp = last();
        QCOMPARE(mp->action, QStringLiteral("发布"));
        QCOMPARE(mp->status, 200);
        QVERIFY(mp->multipart);
        QCOMPARE(mp->bytesSent, qint64(lastAt("/2/t/add_pic?").body.size()));
        QStringList names;
        for (const LoggedPart& part : mp->parts) names << part.name;
        QVERIFY2(names.contains("pic") && names.contains("status"), qPrintable(names.join(',')));
        for (const LoggedPart& part : mp->parts) {
            if (part.name == u"pic") {
                // The part's file name is the whole path as typed in the box, not its last
                // section. sourceFile is the same path, kept so that a copy can read the picture
                // again.
                QCOMPARE(part.fileName, picture);
                QCOMPARE(part.size, qint64(tinyPng().size()));
                QCOMPARE(part.sourceFile, picture);
            } else if (part.name == u"status") {
                QCOMPARE(part.text, QStringLiteral("带图的日志"));
            }
        }
        // Each part as logged is the part a conformant parser reads off the wire.
        const auto wireParts = httplibParts(lastAt("/2/t/add_pic?"));
        // Equal counts and the search by name work together: the loop finds every logged part on
        // the wire, and the count rules out a part on the wire that the log lacks.
        QCOMPARE(int(wireParts.size()), int(mp->parts.size()));
        for (const LoggedPart& part : mp->parts) {
            const auto wire = wireParts.find(part.name.toStdString());
            QVERIFY2(wire != wireParts.end(), qPrintable(part.name));
            QCOMPARE(part.fileName, q(wire->second.filename));
            QCOMPARE(part.contentType, q(wire->second.content_type));
            QCOMPARE(part.size, qint64(wire->second.content.size()));
        }
        // The picture is streamed from its file: logged as that file's piece, not as bytes.
        int filePieces = 0;
        // The logged body is a row of pieces, some held as bytes and some that point to a file.
        // Only the file pieces are examined, and there must be exactly one, the picture.
        for (const LoggedPiece& piece : mp->body) {
            if (!piece.isFile()) continue;
            ++filePieces;
            QCOMPARE(piece.filePath, picture);
            QCOMPARE(piece.fileSize, qint64(tinyPng().size()));
            // Only the start of a file is kept in the log, at most 64 bytes. left(64) gives the
            // whole array when it is shorter, so the comparison holds for a small picture too.
            QCOMPARE(piece.fileStart, tinyPng().left(64));
        }
        QCOMPARE(filePieces, 1);
        select(mp);
        const QString pane = panel->Text_LogRequest->toPlainText();
        QVERIFY(pane.contains(QStringLiteral("multipart")));
        // arg with all three values replaces the markers in one pass, and %1 stands twice. Chained
        // calls would search the result again, so a temporary path that happened to contain %2
        // would be altered.
        QVERIFY2(pane.contains(QStringLiteral("name=\"pic\"  文件 \"%1\"  %2  %3 B  从 %1 发送")
                                   .arg(picture, q(wireParts.find("pic")->second.content_type),
                                        QString::number(tinyPng().size()))),
                 qPrintable(pane));
        // These eight bytes are the PNG signature in hex. They are among the file's first bytes
        // kept in the log, so the pane can show them without opening the picture.
        QVERIFY2(pane.contains(QStringLiteral("开头：89 50 4E 47 0D 0A 1A 0A")), qPrintable(pane));
        // The copy re-reads the picture: the server gets it again, byte for byte.
        QVERIFY(lastAt("/2/t/add_pic?").body.find(tinyPng().toStdString()) != std::string::npos);
        copyRunAndCompare("/2/t/add_pic?", CurlCommand::Secrets::Revealed);
        // With --data-binary curl sends the file's bytes as they are, whereas plain --data would
        // strip line breaks from a file and spoil the multipart body.
        QVERIFY(panel->lastCopied().contains(QStringLiteral("--data-binary @")));

        // The masked copy holds no secret, in the command or its body file.
        QVERIFY(panel->copyCurl(CurlCommand::Secrets::Masked));
        const QString masked = panel->lastCopied();
        QVERIFY(!masked.contains(token));
        QVERIFY(masked.contains(QStringLiteral("access_token=***")));
        // Takes the text after the first @' and cuts it at the next quote: from --data-binary
        // @'/tmp/body' it gives /tmp/body. This relies on a path without a quote in it.
        const QString bodyFile = masked.section(QStringLiteral("@'"), 1).section(u'\'', 0, 0);
        QFile body(bodyFile);
        QVERIFY2(body.open(QIODevice::ReadOnly), qPrintable(bodyFile));
        QVERIFY(!body.readAll().contains(token.toUtf8()));
        // Run, it reaches the platform without a valid token.
        QByteArray answer;
        // curl exits with 0 when the server answers with an error status, unless told otherwise.
        // The shell's success therefore shows only that an answer came, and the refusal is read
        // from the text.
        QVERIFY(runShell(masked, &answer));
        QVERIFY2(answer.contains("error"), answer.constData());
    }

    void aClosedPortIsARowWithItsReason() {
        const QString saved = form->quillo().c_baseUrl;
        // Only %1 is filled in, with a port nobody listens on. The {0} stays in the address as the
        // program's own marker.
        form->quillo().c_baseUrl =
            QStringLiteral("http://127.0.0.1:%1/2/{0}").arg(unusedLoopbackPort());
        form->SSTab1->setCurrentWidget(form->apiTab);
        const int messages = h.messages.messages.size();
        press(control<QPushButton>(form->apiTab, "Cmd_Test"));
        // Restored before the first check, because a failed check returns from the slot at once
        // and every later slot would then call the closed port.
        form->quillo().c_baseUrl = saved;
        QCOMPARE(h.messages.messages.size(), messages + 1);
        auto row = last();
        QCOMPARE(row->action, QStringLiteral("测试结果"));
        // Zero means that no HTTP answer came, as opposed to an error status from the platform.
        // The table's status cell shows the reason in its place. The row stays in the log, where
        // the filter slot later needs at least one failure.
        QCOMPARE(row->status, 0);
        QVERIFY2(row->failure.contains(QStringLiteral("Couldn't connect")),
                 qPrintable(row->failure));
        const int at = panel->model()->rowCount() - 1;
        QCOMPARE(panel->model()
                     ->data(panel->model()->index(at, RequestLogModel::Status), Qt::DisplayRole)
                     .toString(),
                 row->failure);
    }

    void theCodeCaptureIsARow() {
        form->SSTab1->setCurrentWidget(form->authTab);
        const QString address =
            proxy.url(QString()) + QStringLiteral("/oauth2/default.html?code=abcDEF123");
        control<BrowserControl>(form->authTab, "Web2")->navigate(address);
        // The browser loads the page in its own time, so the code is polled for, up to 20 seconds.
        // The row gets a wait of its own, which allows for it being logged a little after the code
        // is taken.
        QTRY_COMPARE_WITH_TIMEOUT(form->quillo().c_code, QStringLiteral("abcDEF123"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(last()->kind == ExchangeRecord::Kind::CodeCapture, 5000);
        QCOMPARE(last()->action, QStringLiteral("登录"));
        // The record keeps the full address with the code in it; only the table's cell below masks
        // it. The code is a made-up one, so the next slot goes through a login to get one it can
        // trade for a token.
        QCOMPARE(last()->url, address);
        const int at = panel->model()->rowCount() - 1;
        QCOMPARE(panel->model()
                     ->data(panel->model()->index(at, RequestLogModel::Address), Qt::DisplayRole)
                     .toString(),
                 proxy.url(QString()) + QStringLiteral("/oauth2/default.html?code=***"));
    }

    void historyPutsValuesBackAndKeysHaveTooltips() {
        ApiTab* api = form->apiTab;
        form->SSTab1->setCurrentWidget(api);
        TestHistoryPanel* history = form->logDock->historyPanel;
        QVERIFY(history->List_History->count() >= 2);
        // The newest call is the one to the closed port; the one before it had count=3.
        history->List_History->setCurrentRow(1);
        QVERIFY(history->List_History->currentItem()->text().contains(QStringLiteral("count=3")));
        // Emptied first, so that a 3 in the box afterwards can only have come from the history
        // entry.
        control<QLineEdit>(api, "Text_ParamValue_0")->clear();
        press(history->Cmd_HistoryRestore);
        QCOMPARE(control<QLineEdit>(api, "Text_ParamValue_0")->text(), QStringLiteral("3"));
        QCOMPARE(controlFamily<QLineEdit>(api, "Text_ParamValue").at(1)->text(),
                 QStringLiteral("1"));

        QVERIFY(control<QPushButton>(api, "Cmd_Test")
                    ->toolTip()
                    .contains(QStringLiteral("Ctrl+Enter")));
        QVERIFY(control<QPushButton>(form->publishTab, "Cmd_Publish")
                    ->toolTip()
                    .contains(QStringLiteral("Ctrl+Enter")));
        QVERIFY(control<QPushButton>(api, "Cmd_Help")->toolTip().contains(QStringLiteral("F1")));
        QVERIFY(
            control<QPushButton>(api, "Cmd_LoadAPI")->toolTip().contains(QStringLiteral("Ctrl+L")));
        // The harness records the pages to be opened instead of showing them. Counting before and
        // after proves that one key press opens one page, and the address must be the current
        // call's documentation.
        const int opened = h.browser.opened.size();
        QTest::keyClick(form, Qt::Key_F1);
        QCOMPARE(h.browser.opened.size(), opened + 1);
        QCOMPARE(h.browser.opened.last().toString(), api->sApiDocUrl);
    }

    void theLoginsBrowserLegAndEachTokenAreInTheTimeline() {
        AuthTab* auth = form->authTab;
        form->SSTab1->setCurrentWidget(auth);
        // The dividing line of this login: ids grow with each row, so a larger id means the row
        // was logged after this point.
        const qint64 before = last()->id;
        press(control<QPushButton>(auth, "Cmd_Login"));
        QTRY_VERIFY_WITH_TIMEOUT(
            control<QLineEdit>(auth, "Text_Location")->text().contains(u"/oauth2/authorize?"),
            20000);
        QVERIFY(submitSandboxLogin(control<BrowserControl>(auth, "Web2"), platform.config));
        // The earlier capture slot left both a CodeCapture row and a code in the program. Without
        // the id test these could satisfy the wait before this login had finished.
        QTRY_VERIFY_WITH_TIMEOUT(last()->kind == ExchangeRecord::Kind::CodeCapture &&
                                     last()->id > before && !form->quillo().c_code.isEmpty(),
                                 20000);
        // The browser's own requests, in their order, between the login button and the code.
        QStringList leg;
        for (const auto& row : rows())
            if (row->id > before && row->kind == ExchangeRecord::Kind::BrowserRequest) {
                QCOMPARE(row->action, QStringLiteral("登录"));
                // Each entry reads as method, path and note, for example "GET /oauth2/authorize
                // ...". The query is left out, so values that differ from run to run do not
                // matter.
                leg << row->method + u' ' + QUrl(row->url).path() + u' ' + row->note;
            }
        const QString redirectPath = QUrl(q(platform.config.redirectUri)).path();
        // At least three and not exactly three, since only the first three steps are pinned below.
        // The size must be checked before the entries are indexed.
        QVERIFY2(leg.size() >= 3, qPrintable(leg.join(u'\n')));
        QVERIFY2(leg[0].startsWith(QStringLiteral("GET /oauth2/authorize ")), qPrintable(leg[0]));
        QCOMPARE(leg[1], QStringLiteral("POST /oauth2/authorize 提交表单"));
        QCOMPARE(leg[2], QStringLiteral("GET %1 跟随重定向").arg(redirectPath));
        // The redirect's code is masked in the table like every secret.
        const QString code = form->quillo().c_code;
        // The wait above made sure that the code is not empty. An empty one would fail every row
        // here, as any text contains the empty string.
        for (int i = 0; i < panel->model()->rowCount(); ++i)
            QVERIFY(!panel->model()
                         ->data(panel->model()->index(i, RequestLogModel::Address), Qt::DisplayRole)
                         .toString()
                         .contains(code));

        // 授权 brings a token; the call after it carries that token, by its fingerprint.
        const auto actionCell = [&](const ExchangeLog::Row& row) {
            for (int i = 0; i < panel->model()->rowCount(); ++i)
                if (panel->model()->rowAt(i)->id == row->id)
                    return panel->model()
                        ->data(panel->model()->index(i, RequestLogModel::Action), Qt::DisplayRole)
                        .toString();
            return QString();
        };
        press(control<QPushButton>(auth, "Cmd_GetAccess_token"));
        const QString token = form->quillo().c_access_Token;
        QVERIFY(!token.isEmpty());
        const QString fingerprint = TokenTrail::fingerprint(token);
        // The cell tells two roles apart: 取得 marks the exchange that brought the token, 令牌 the one
        // that carried it. Both use the same fingerprint, which is how a reader follows one token
        // down the table without seeing its value.
        QCOMPARE(actionCell(last()), QStringLiteral("授权 · 取得 #") + fingerprint);
        form->SSTab1->setCurrentWidget(form->apiTab);
        press(control<QPushButton>(form->apiTab, "Cmd_Test"));
        QCOMPARE(last()->status, 200);
        QCOMPARE(actionCell(last()), QStringLiteral("测试结果 · 令牌 #") + fingerprint);
        QVERIFY(!actionCell(last()).contains(token));

        // A second 授权 with the used code brings no token and leaves the one there:
        // the next call still carries it, by the same fingerprint.
        form->SSTab1->setCurrentWidget(auth);
        press(control<QPushButton>(auth, "Cmd_GetAccess_token"));
        // The code was used up by the press before, so the platform refuses. The call after it
        // must still succeed and show the old fingerprint, which proves that the refusal left the
        // working token in use.
        QVERIFY(last()->status >= 400);
        QCOMPARE(form->quillo().c_access_Token, token);
        form->SSTab1->setCurrentWidget(form->apiTab);
        press(control<QPushButton>(form->apiTab, "Cmd_Test"));
        QCOMPARE(last()->status, 200);
        QCOMPARE(actionCell(last()), QStringLiteral("测试结果 · 令牌 #") + fingerprint);
        form->quillo().c_code = platform.freshCode();
        form->SSTab1->setCurrentWidget(auth);
        press(control<QPushButton>(auth, "Cmd_GetAccess_token"));
        QVERIFY(!form->quillo().c_access_Token.isEmpty());
    }

    // A failing call pasted in from the user's own code, with a stale token, is an
    // unsent row; sent from the editor it carries the program's current token.
    void anImportedCommandIsSentFromTheEditor() {
        // curl turns a command with --data-binary into a POST by itself, so no method is written.
        // The address goes through the proxy with a token that is not the program's, which lets
        // the checks below tell which of the two was sent.
        const QString command =
            QStringLiteral("curl '%1' --data-binary 'status=从 curl 导入'")
                .arg(proxy.url(QStringLiteral("/2/t/add.json?access_token=stale0token")));
        form->exchangeLog().add(CurlImport::parse(command, QDir::tempPath()));
        const auto imported = last();
        QCOMPARE(imported->kind, ExchangeRecord::Kind::Unsent);
        select(imported);
        QVERIFY(panel->Cmd_Resend->isEnabled());
        // The call returns with the dialog still open, so the slot can press the dialog's own
        // button. The dialog is built for the row selected just before.
        ResendDialog* dialog = panel->editAndResend();
        QVERIFY(dialog);
        press(dialog->Cmd_ResendSend);
        const auto sent = last();
        QCOMPARE(sent->resentFrom, imported->id);
        QCOMPARE(sent->status, 200);
        const LoopbackServer::Request arrived = proxy.lastRequest();
        // The old token must be gone and the current one present; either check alone would let a
        // request through that carried both.
        QVERIFY(arrived.target.find("stale0token") == std::string::npos);
        QVERIFY(arrived.target.find(form->quillo().c_access_Token.toStdString()) !=
                std::string::npos);
        // The body leaves as it was pasted, with the Chinese text and the spaces unescaped.
        QCOMPARE(q(arrived.body), QStringLiteral("status=从 curl 导入"));
    }

    void aRowEditedAndResentIsARowOfItsOwn() {
        // The form publish, as it went: the proxy gets the same bytes again.
        ExchangeLog::Row original;
        // There is no break, so the newest match stays. Leaving out multipart rows separates the
        // form publish from the later one with the picture, which has the same action.
        for (const auto& row : rows())
            if (row->action == u"发布" && !row->multipart) original = row;
        QVERIFY(original);
        select(original);
        const int before = proxy.requestCount();
        std::string sent;
        // Again the newest match stays. Both the publish and its curl copy went to this path, the
        // copy last, so the bytes kept are the copy's. They have to be collected before the
        // resend, which goes to the same path and would otherwise be found instead.
        for (const auto& request : proxy.requests())
            if (request.target.rfind("/2/t/add?", 0) == 0 &&
                request.body.find("status=") != std::string::npos)
                sent = request.raw();
        ResendDialog* dialog = panel->editAndResend();
        QVERIFY(dialog);
        // The editor shows the form's fields; its token only as ***.
        const QString token = form->quillo().c_access_Token;
        QVERIFY(!dialog->Text_ResendUrl->text().contains(token));
        // A form body opens in the grid of fields, with the name in column 0 and the decoded value
        // in column 1, so the status reads as typed and not in its escaped form.
        QCOMPARE(dialog->Stack_ResendBody->currentWidget(), dialog->Grid_ResendFields);
        QStringList cells;
        for (int r = 0; r < dialog->Grid_ResendFields->rowCount(); ++r)
            cells << dialog->Grid_ResendFields->item(r, 0)->text() + u'=' +
                         dialog->Grid_ResendFields->item(r, 1)->text();
        QVERIFY2(cells.contains(QStringLiteral("status=日志里的 a&b 1+1")),
                 qPrintable(cells.join(u' ')));
        QVERIFY(!cells.join(u' ').contains(token));
        // Shown only when asked: the preview of what goes out, with the current token.
        QVERIFY(!dialog->Text_ResendPreview->isVisible());
        dialog->Check_ResendSecrets->setChecked(true);
        QVERIFY(dialog->Text_ResendPreview->isVisible());
        QVERIFY2(dialog->Text_ResendPreview->toPlainText().contains(
                     QStringLiteral("access_token=") + token),
                 qPrintable(dialog->Text_ResendPreview->toPlainText()));
        dialog->Check_ResendSecrets->setChecked(false);
        // The text is checked even though the preview is meant to be hidden again: clearing the
        // box must take the token out of the widget, not just out of sight.
        QVERIFY(!dialog->Text_ResendPreview->toPlainText().contains(token));
        press(dialog->Cmd_ResendSend);
        QCOMPARE(proxy.requestCount(), before + 1);
        // The same bytes, but for the token: the program's current one went (a new
        // 授权 came since; both tokens are as long).
        const QString then = TokenTrail::carriedToken(*original);
        // All three conditions serve the replacement below. Replacing an empty string would insert
        // the token between all characters, an equal token would prove nothing, and equal lengths
        // mean that no length in the headers can differ.
        QVERIFY(!then.isEmpty() && then != token && then.size() == token.size());
        QCOMPARE(q(proxy.lastRequest().raw()), q(sent).replace(then, token));
        const auto resent = last();
        QCOMPARE(resent->resentFrom, original->id);
        QCOMPARE(resent->action, QStringLiteral("重发"));
        QCOMPARE(resent->status, 200);
        const int at = panel->model()->rowCount() - 1;
        QVERIFY(panel->model()
                    ->data(panel->model()->index(at, RequestLogModel::Action), Qt::DisplayRole)
                    .toString()
                    .startsWith(QStringLiteral("重发 ← ") +
                                original->startedAt.toString(QStringLiteral("HH:mm:ss.zzz"))));

        // Edited: a field changed, the token (*** in the editor) filled with the current one.
        select(original);
        dialog = panel->editAndResend();
        for (int r = 0; r < dialog->Grid_ResendFields->rowCount(); ++r)
            if (dialog->Grid_ResendFields->item(r, 0)->text() == u"status")
                dialog->Grid_ResendFields->item(r, 1)->setText(QStringLiteral("重发的 Quillo"));
        press(dialog->Cmd_ResendSend);
        const LoopbackServer::Request edited = proxy.lastRequest();
        QVERIFY(q(edited.target).contains(QStringLiteral("access_token=") + token));
        QVERIFY2(
            q(edited.body).contains(QStringLiteral("status=%E9%87%8D%E5%8F%91%E7%9A%84%20Quillo")),
            edited.body.c_str());
        QCOMPARE(last()->status, 200);
        QCOMPARE(last()->resentFrom, original->id);
    }

    void formattedJsonShowsEscapesAsCharactersOrAsWritten() {
        ExchangeRecord record;
        record.method = QStringLiteral("GET");
        record.url = QStringLiteral("http://127.0.0.1/escapes");
        record.status = 200;
        record.answerContentType = QStringLiteral("application/json");
        // The number is 2 to the power of 53 plus 1, which a double cannot hold: it would become
        // 9007199254740992. Finding it unchanged shows that the view keeps the digits as written.
        // The last two escapes are a surrogate pair that must join into the single character
        // U+1F600.
        record.answer = KeptBytes::keep(
            "{\"id\":9007199254740993,\"text\":\"\\u4e2d\\u6587 \\ud83d\\ude00\"}", 1000);
        form->exchangeLog().add(record);
        select(last());
        press(panel->Opt_Formatted);
        const QString decoded = panel->Text_LogJson->toPlainText();
        QVERIFY2(decoded.contains(QStringLiteral("\"text\": \"中文 \U0001F600\"")),
                 qPrintable(decoded));
        QVERIFY(decoded.contains(QStringLiteral("9007199254740993")));
        press(panel->Opt_Tree);
        // Item 1 is the second member, text, and column 1 holds its value with the quotes.
        // Changing the box below must redraw the tree that is already on show, with no new
        // selection.
        QCOMPARE(panel->Tree_LogJson->topLevelItem(1)->text(1),
                 QStringLiteral("\"中文 \U0001F600\""));
        panel->Check_LogEscapes->setChecked(true);
        QCOMPARE(panel->Tree_LogJson->topLevelItem(1)->text(1),
                 QStringLiteral("\"\\u4e2d\\u6587 \\ud83d\\ude00\""));
        press(panel->Opt_Formatted);
        QVERIFY(panel->Text_LogJson->toPlainText().contains(QStringLiteral("\"\\u4e2d\\u6587")));
        // Put back because the panel is shared with the slots that follow.
        panel->Check_LogEscapes->setChecked(false);
        // The duration column holds five digits.
        const int needed =
            panel->Grid_Log->fontMetrics().horizontalAdvance(QStringLiteral("99999 ms"));
        QVERIFY(panel->Grid_Log->columnWidth(RequestLogModel::Duration) > needed);
    }

    void aScreenReaderReachesEveryDockControl() {
        RequestLogDock* dock = form->logDock;
        // Every control a user can reach has a name a screen reader says.
        QStringList unnamed;
        for (QWidget* w : dock->findChildren<QWidget*>()) {
            // Popups of the combo boxes are windows of their own.
            if (w->focusPolicy() == Qt::NoFocus || w->isHidden() || w->window() != form) continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            // A name of blanks alone counts as missing. Offenders are collected and not failed one
            // by one, so a single run lists them all by object name and class.
            if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << w->objectName() + u'/' +
                               QString::fromLatin1(w->metaObject()->className());
            // What a click does, an action does.
            if (qobject_cast<QAbstractButton*>(w) &&
                (!a->actionInterface() || a->actionInterface()->actionNames().isEmpty()))
                unnamed << w->objectName() + QStringLiteral(" (no action)");
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u' ')));

        // A row chosen through the table's own interface shows in the panes.
        auto formRow = lastOf(QStringLiteral("发布"));
        int at = -1;
        for (int i = 0; i < panel->model()->rowCount(); ++i)
            if (panel->model()->rowAt(i)->id == formRow->id) at = i;
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(panel->Grid_Log);
        QVERIFY(table && table->tableInterface());
        // The position was counted in the log's model, while the table shows the filter's model.
        // The two agree as long as every row is shown in the log's order; no filter has been set
        // by this point of the session.
        QVERIFY(table->tableInterface()->selectRow(at));
        QCOMPARE(panel->selected()->id, formRow->id);
        QVERIFY(panel->Text_LogRequest->toPlainText().contains(QStringLiteral("multipart")));

        // 树形 by its toggle action shows the tree, on screen too.
        press(panel->Opt_Formatted);
        QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(panel->Opt_Tree);
        QVERIFY(tree->actionInterface());
        for (const QString& action : tree->actionInterface()->actionNames())
            tree->actionInterface()->doAction(action);
        // Polled because a button triggered through its action may be clicked a moment later and
        // not within the call.
        QTRY_COMPARE(panel->Stack_LogAnswer->currentWidget(), panel->Tree_LogJson);
        QVERIFY(panel->Opt_Tree->isChecked());
        QVERIFY(panel->Tree_LogJson->isVisible());
    }

    void theFilterShowsWhatItLetsThroughAndCountsTheRest() {
        RequestLogFilterBar* bar = panel->filterBar;
        QSortFilterProxyModel* shown = bar->shown();
        QVERIFY(!bar->isVisible());
        panel->Grid_Log->setFocus();
        QTest::keyClick(panel->Grid_Log, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(bar->isVisible());  // a button's key clicks it after a short animation
        QCOMPARE(QApplication::focusWidget(), bar->Text_LogFind);
        // Taken once, as nothing is sent or logged in this slot. The expected numbers are counted
        // from these records without the filter's help.
        const auto all = rows();
        const auto count = [&](const std::function<bool(const ExchangeRecord&)>& keep) {
            int n = 0;
            for (const auto& r : all) n += keep(*r) ? 1 : 0;
            return n;
        };
        const auto hiddenText = [&](int kept) {
            // With 30 rows in the log and 2 kept, the label must say that 28 are hidden; with
            // nothing hidden it must be empty.
            const int hidden = int(all.size()) - kept;
            return hidden ? QStringLiteral("筛选隐藏了 %1 行").arg(hidden) : QString();
        };
        bar->Combo_LogStatus->setCurrentText(QStringLiteral("失败"));
        const int failed = count([](const ExchangeRecord& r) {
            // A failure is an exchange that got no answer. A refusal with status 400 is an answer
            // and does not count, nor do browser requests or unsent rows. The check for at least
            // one keeps the comparison from passing as 0 equals 0.
            return r.kind == ExchangeRecord::Kind::Exchange && !r.answered();
        });
        QVERIFY(failed >= 1);
        QCOMPARE(shown->rowCount(), failed);
        QCOMPARE(panel->Grid_Log->model()->rowCount(), failed);
        QCOMPARE(bar->Label_LogHidden->text(), hiddenText(failed));
        QCOMPARE(panel->Cmd_LogFilter->text(),
                 QStringLiteral("筛选（隐藏 %1 行）").arg(all.size() - failed));

        bar->Combo_LogStatus->setCurrentIndex(0);
        bar->Combo_LogAction->setCurrentText(QStringLiteral("发布"));
        bar->Combo_LogMethod->setCurrentText(QStringLiteral("POST"));
        const int published = count(
            [](const ExchangeRecord& r) { return r.action == u"发布" && r.method == u"POST"; });
        // The form publish and the one with the picture. The curl copies went from the shell to
        // the proxy without passing through the program's log, and the resent rows carry the
        // action 重发.
        QCOMPARE(published, 2);
        QCOMPARE(shown->rowCount(), published);
        // The text is looked for in the bodies too: only the form publish carries this status.
        bar->Text_LogFind->setText(QStringLiteral("a&B 1+1"));
        QTRY_COMPARE(shown->rowCount(), 1);  // once typing pauses
        QCOMPARE(bar->Label_LogHidden->text(), hiddenText(1));
        // Row 0 of the filtered table is another row in the log, so the panel has to translate the
        // position before it fills the panes.
        panel->Grid_Log->selectRow(0);
        QVERIFY(panel->Text_LogRequest->toPlainText().contains(QStringLiteral("表单字段")));
        // Not by a secret's value.
        bar->Combo_LogAction->setCurrentIndex(0);
        bar->Combo_LogMethod->setCurrentIndex(0);
        bar->Text_LogFind->setText(form->quillo().c_access_Token);
        QTest::keyClick(bar->Text_LogFind, Qt::Key_Return);  // Enter applies at once
        QCOMPARE(shown->rowCount(), 0);
        bar->Text_LogFind->clear();
        QTRY_COMPARE(shown->rowCount(), int(all.size()));
        QCOMPARE(bar->Label_LogHidden->text(), QString());
        QCOMPARE(panel->Cmd_LogFilter->text(), QStringLiteral("筛选"));
        press(panel->Cmd_LogFilter);
        QVERIFY(!bar->isVisible());
    }

    // Has to stay the last slot: adding more rows than the limit pushes out every row the session
    // has logged so far.
    void theBoundHolds() {
        ExchangeLog& log = form->exchangeLog();
        const int limit = log.limits().rowLimit;
        for (int i = 0; i < limit + 20; ++i) {
            ExchangeRecord record;
            record.method = QStringLiteral("GET");
            record.url = QStringLiteral("http://127.0.0.1/bound/%1").arg(i);
            log.add(record);
        }
        QCOMPARE(log.rows().size(), limit);
        QCOMPARE(panel->model()->rowCount(), limit);
        // Exactly the newest rows survive. With a limit of 100, addresses 0 to 119 are added and 0
        // to 19 dropped, which leaves 20 in front. The model must drop its rows in step with the
        // log.
        QCOMPARE(panel->model()->rowAt(0)->url, QStringLiteral("http://127.0.0.1/bound/20"));
        QVERIFY(panel->Label_LogLimits->text().contains(QString::number(limit)));
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it; without that its slots could not be found or linked.
QUILLO_APP_TEST_MAIN(RequestLogTest)
#include "tst_RequestLog.moc"
