// A walk through the request log as a new user would take it, for a look by
// eye: quillo-reqlog-tour <folder> [seconds]. Not a test. Runs the window
// against an in-process sandbox, logs in through the login browser,
// authorizes, publishes with and without a picture, calls every catalogue
// line, and leaves screenshots of the whole screen in <folder>. A copied
// curl command is written to <folder>/curl.sh with the answer the program
// got beside it; the sandbox keeps serving for [seconds] (default 30) so
// the command can be run in a terminal meanwhile.
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <cstdio>

#include "app/ApiTab.h"
#include "app/AuthTab.h"
#include "app/BrowserControl.h"
#include "app/BrowserEngineStart.h"
#include "app/Form_Quillo.h"
#include "app/LimitedPlainTextEdit.h"
#include "app/PageLogTabs.h"
#include "app/PublishTab.h"
#include "app/RequestLogDock.h"
#include "app/RequestLogModel.h"
#include "app/RequestLogPanel.h"
#include "app/TestHistoryPanel.h"
#include "client/clsQuillo.h"
#include "http/ExchangeLog.h"
#include "tests/support/Control.h"
#include "tests/support/SandboxLogin.h"
#include "tests/support/SandboxPlatform.h"
#include "tests/support/WindowHarness.h"

namespace {

QString outFolder;

void shot(const char* name) {
    QTest::qWait(400);
    QGuiApplication::primaryScreen()->grabWindow(0).save(outFolder + u'/' + QLatin1String(name) +
                                                         QStringLiteral(".png"));
    std::printf("shot %s\n", name);
}

// Where page and log take turns at the window, the log's turn for the shot.
void logShot(Form_Quillo& form, const char* name) {
    const bool turn = form.pageAndLog->holdsLog() && form.pageAndLog->currentIndex() == 0;
    if (turn) form.pageAndLog->switchTurn();
    shot(name);
    if (turn) form.pageAndLog->switchTurn();
}

void selectLast(RequestLogPanel* panel, const QString& action) {
    for (int i = panel->model()->rowCount() - 1; i >= 0; --i)
        if (panel->model()->rowAt(i)->action == action) {
            panel->selectRow(i);
            return;
        }
}

}  // namespace

int main(int argc, char* argv[]) {
    BrowserEngineStart::beforeApplication();
    QApplication app(argc, argv);
    BrowserEngineStart::chooseSceneBackend();
    if (argc < 2) return 2;
    outFolder = QString::fromLocal8Bit(argv[1]);
    const int linger = argc > 2 ? atoi(argv[2]) : 30;
    QDir().mkpath(outFolder);

    SandboxPlatform platform;
    if (!platform.start()) return 1;
    const SandboxConfig& config = platform.config;
    const QString root = platform.root();

    WindowHarness h;
    if (!h.writeSettings(platform.settings())) return 1;
    QFile::copy(QStringLiteral(QUILLO_CATALOGUE_SOURCE), h.folder.filePath("quilloapi.txt"));
    Form_Quillo& form = h.open();
    form.apiTab->setDocSiteRoot(root);
    form.show();
    if (!waitUntilShown(&form)) return 1;
    QTest::qWait(2000);
    RequestLogPanel* panel = form.logDock->logPanel;

    // Log in through the login browser, then authorize.
    form.SSTab1->setCurrentWidget(form.authTab);
    QTest::mouseClick(control<QPushButton>(form.authTab, "Cmd_Login"), Qt::LeftButton);
    if (!QTest::qWaitFor(
            [&] {
                return control<QLineEdit>(form.authTab, "Text_Location")
                    ->text()
                    .contains("authorize");
            },
            20000))
        return 1;
    QTest::qWait(1000);
    if (!submitSandboxLogin(control<BrowserControl>(form.authTab, "Web2"), config)) return 1;
    if (!QTest::qWaitFor([&] { return !form.quillo().c_code.isEmpty(); }, 20000)) return 1;
    QTest::mouseClick(control<QPushButton>(form.authTab, "Cmd_GetAccess_token"), Qt::LeftButton);
    shot("1-authorized");

    // Publish without and with a picture.
    form.SSTab1->setCurrentWidget(form.publishTab);
    PublishTab* pub = form.publishTab;
    control<QCheckBox>(pub, "Check_pic")->setChecked(false);
    control<LimitedPlainTextEdit>(pub, "Text_C")
        ->setPlainText(QStringLiteral("你好，Quillo！café a&b 1+1"));
    QTest::mouseClick(control<QPushButton>(pub, "Cmd_Publish"), Qt::LeftButton);
    const QString picture = h.folder.filePath("photo.png");
    {
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        image.save(picture);
    }
    control<QCheckBox>(pub, "Check_pic")->setChecked(true);
    control<QLineEdit>(pub, "Text_PicLocation")->setText(picture);
    control<QLineEdit>(pub, "Text_PicType")->setText(QStringLiteral("png"));
    control<LimitedPlainTextEdit>(pub, "Text_C")->setPlainText(QStringLiteral("带图片的Quillo"));
    QTest::mouseClick(control<QPushButton>(pub, "Cmd_Publish"), Qt::LeftButton);
    selectLast(panel, QStringLiteral("发布"));
    panel->Opt_Formatted->click();
    // The request pane scrolled to the body's parts, which are also printed whole.
    panel->Text_LogRequest->moveCursor(QTextCursor::End);
    panel->Text_LogRequest->find(QStringLiteral("请求体"), QTextDocument::FindBackward);
    panel->Text_LogRequest->centerCursor();
    std::printf("%s\n", qPrintable(panel->Text_LogRequest->toPlainText()));
    logShot(form, "2-multipart-selected");
    panel->Opt_Tree->click();
    logShot(form, "3-multipart-tree");

    // A test call of every catalogue line.
    form.SSTab1->setCurrentWidget(form.apiTab);
    ApiTab* api = form.apiTab;
    QTest::mouseClick(control<QPushButton>(api, "Cmd_LoadAPI"), Qt::LeftButton);
    const QString idText = QString::number(1);
    for (int i = 0; i < control<QListWidget>(api, "List_API")->count(); ++i) {
        control<QListWidget>(api, "List_API")->setCurrentRow(i);
        QTest::qWait(300);
        const QString method = api->sApiPath;
        for (int k = 0; k < controlFamily<QLineEdit>(api, "Text_ParamValue").size(); ++k) {
            const QString name = controlFamily<QLabel>(api, "label_ParamName").at(k)->text();
            QString value;
            if (name == u"status" || name == u"comment")
                value = QStringLiteral("接口演示 %1").arg(i);
            else if (name == u"pic")
                value = picture;
            else if (name == u"count")
                value = QStringLiteral("5");
            else if (name == u"page")
                value = QStringLiteral("1");
            else if (name == u"uid")
                value = form.quillo().c_uid;
            else if (name == u"id") {
                // The newest status of the timeline.
                const QString home =
                    form.quillo().httpGet(QStringLiteral("t/home_timeline.json"), nullptr, true);
                const qsizetype at = home.indexOf(QStringLiteral("\"idstr\":\""));
                value = at < 0 ? idText : home.mid(at + 9, home.indexOf(u'"', at + 9) - at - 9);
            }
            controlFamily<QLineEdit>(api, "Text_ParamValue").at(k)->setText(value);
        }
        QTest::mouseClick(control<QPushButton>(api, "Cmd_Test"), Qt::LeftButton);
        std::printf("%s: %s\n", qPrintable(method),
                    qPrintable(control<ResultBox>(api, "Text_Test")->toPlainText().left(120)));
    }
    // The timeline again, its answer formatted, and copied as curl with secrets.
    for (int i = 0; i < control<QListWidget>(api, "List_API")->count(); ++i)
        if (control<QListWidget>(api, "List_API")
                ->item(i)
                ->text()
                .contains(QStringLiteral("|t/home_timeline|")))
            control<QListWidget>(api, "List_API")->setCurrentRow(i);
    control<QLineEdit>(api, "Text_ParamValue_0")->setText(QStringLiteral("2"));
    controlFamily<QLineEdit>(api, "Text_ParamValue").at(1)->setText(QStringLiteral("1"));
    QTest::mouseClick(control<QPushButton>(api, "Cmd_Test"), Qt::LeftButton);
    selectLast(panel, QStringLiteral("测试结果"));
    panel->Opt_Formatted->click();
    logShot(form, "4-timeline-formatted");
    panel->copyCurl(CurlCommand::Secrets::Revealed);
    QFile script(outFolder + QStringLiteral("/curl.sh"));
    script.open(QIODevice::WriteOnly);
    script.write(panel->lastCopied().toUtf8() + "\n");
    script.close();
    QFile answer(outFolder + QStringLiteral("/program-answer.txt"));
    answer.open(QIODevice::WriteOnly);
    answer.write(control<ResultBox>(api, "Text_Test")->toPlainText().toUtf8());
    answer.close();

    form.logDock->Tab_Log->setCurrentWidget(form.logDock->historyPanel);
    logShot(form, "5-history");
    form.logDock->Tab_Log->setCurrentWidget(panel);

    // A second "授权" with the used code.
    form.SSTab1->setCurrentWidget(form.authTab);
    QTest::mouseClick(control<QPushButton>(form.authTab, "Cmd_GetAccess_token"), Qt::LeftButton);
    selectLast(panel, QStringLiteral("授权"));
    shot("6-token-emptied");

    std::printf("serving for %d s on %s\n", linger, qPrintable(root));
    std::fflush(stdout);
    QTest::qWait(linger * 1000);
    return 0;
}
