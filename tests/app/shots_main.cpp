// Screenshots of each tab for a look by eye: quillo-shots <folder> [filled];
// where page and log take turns, of the log's turn as well.
// Not a test; runs the window from a temporary program folder.
// quillo-shots <folder> box: a short message box over the window.
// quillo-shots <folder> menu: the 查看 menu, open.
// quillo-shots <folder> catalogue <program folder>: from that folder (the run
// command's bin/), selects every catalogue line, prints what the
// documentation view and the help button show, and keeps a shot of each.
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <cstdio>

#include "app/ApiTab.h"
#include "app/AuthTab.h"
#include "app/BrowserControl.h"
#include "app/BrowserEngineStart.h"
#include "app/Form_Quillo.h"
#include "app/LimitedPlainTextEdit.h"
#include "app/PageLogTabs.h"
#include "app/PublishTab.h"
#include "app/QtTranslations.h"
#include "tests/support/Control.h"
#include "tests/support/RecordingSeams.h"

// Brings the window up over a temporary or given program folder, then takes one of four courses
// chosen by the arguments: a message box, an open menu, a walk over the catalogue lines, or a
// picture of each tab. The recording objects handed over in the options collect messages and
// opened addresses, which the catalogue course prints. The first three courses return early; the
// last may first fill the widgets with sample text. The exit status is 2 without a folder
// argument, and 1 if the window never appears or a catalogue line shows no documentation.
int main(int argc, char* argv[]) {
    BrowserEngineStart::beforeApplication();
    QApplication app(argc, argv);
    BrowserEngineStart::chooseSceneBackend();
    QtTranslations::installChinese(app);  // as the program does
    if (argc < 2) return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    const bool catalogue = argc > 3 && QByteArray(argv[2]) == "catalogue";
    // "box" sets this as well, but that course returns before the value is read.
    const bool filled = argc > 2 && !catalogue && QByteArray(argv[2]) != "menu";
    QDir().mkpath(out);

    // The form gets pointers to the two recorders and a path inside this folder. Locals are
    // destroyed in reverse order, so all three must be declared ahead of the form to outlive it.
    QTemporaryDir folder;
    RecordingMessages messages;
    RecordingBrowser browser;
    Form_Quillo::Options options;
    options.programFolder = catalogue ? QString::fromLocal8Bit(argv[3]) : folder.path();
    options.messages = &messages;
    options.browser = &browser;
    Form_Quillo form(options);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    QTest::qWait(1500);

    if (argc > 2 && QByteArray(argv[2]) == "box") {  // a short message box, as the window shows it
        MessageBoxSink sink(&form, Form_Quillo::title());
        // Set before the box opens, because the modal box then holds this function in its own
        // event loop. The timer still fires there, takes the picture and closes the box, which
        // lets the call below return.
        QTimer::singleShot(1500, [&] {
            form.screen()->grabWindow(0).save(out + QStringLiteral("/box.png"));
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
        });
        sink.show(QStringLiteral("保存成功！"));
        return 0;
    }

    if (argc > 2 && QByteArray(argv[2]) == "menu") {  // the 查看 menu, open
        // Found by position: the third entry of the menu bar. A menu added ahead of it shifts the
        // index, here and in the call that places it.
        QMenu* view = form.menuBar()->actions().at(2)->menu();
        QTimer::singleShot(800, [&] {
            form.screen()->grabWindow(0).save(out + QStringLiteral("/menu.png"));
            view->close();
        });
        // exec() blocks until the menu closes, which the timer above sees to. The menu opens at
        // the bottom left corner of its own title, as it would by mouse.
        view->exec(form.menuBar()->mapToGlobal(
            form.menuBar()->actionGeometry(form.menuBar()->actions().at(2)).bottomLeft()));
        return 0;
    }

    if (catalogue) {
        ApiTab* api = form.apiTab;
        control<QPushButton>(api, "Cmd_LoadAPI")->click();
        int failures = 0;
        for (int row = 0; row < control<QListWidget>(api, "List_API")->count(); ++row) {
            control<QListWidget>(api, "List_API")->setCurrentRow(row);
            QTest::qWait(700);
            QString text;
            bool got = false;
            control<BrowserControl>(api, "Web3")->page()->toPlainText([&](const QString& t) {
                text = t;
                got = true;
            });
            // toPlainText() answers later through its callback, so events are run for up to 100 x
            // 50 ms = 5 s. If no answer comes, the text stays empty and the line counts as BAD.
            for (int i = 0; i < 100 && !got; ++i) QTest::qWait(50);
            // Emptied for each line, so that the first entry is the address this line's help
            // button opened, or "-" when it opened none.
            browser.opened.clear();
            control<QPushButton>(api, "Cmd_Help")->click();
            const QString help =
                browser.opened.isEmpty() ? QStringLiteral("-") : browser.opened.first().toString();
            // Passes with the parameter heading, or with any text that is not blank and has no
            // "无法", the word the view uses when it cannot show a page.
            const bool ok = text.contains(QStringLiteral("请求参数")) ||
                            (!text.contains(QStringLiteral("无法")) && !text.trimmed().isEmpty());
            failures += ok ? 0 : 1;
            std::printf(
                "%-3d %-28s %s  help: %s\n   view: %s\n", row,
                qPrintable(control<QListWidget>(api, "List_API")->item(row)->text().left(28)),
                ok ? "OK " : "BAD", qPrintable(help), qPrintable(text.simplified().left(70)));
            form.screen()->grabWindow(0).save(QStringLiteral("%1/line%2.png").arg(out).arg(row));
        }
        for (const auto& m : messages.messages) std::printf("message: %s\n", qPrintable(m.text));
        std::printf("%d lines, %d without documentation\n",
                    int(control<QListWidget>(api, "List_API")->count()), failures);
        return failures == 0 ? 0 : 1;
    }

    // Texts are put straight into the widgets; no button is pressed and no request is made for
    // them.
    if (filled) {
        control<LimitedPlainTextEdit>(form.publishTab, "Text_C")
            ->setPlainText(QStringLiteral("今天天气不错，发一条带图片的状态试试。"));
        control<ResultBox>(form.publishTab, "Text_R")
            ->setPlainText(QStringLiteral("{\"id\":1001,\"text\":\"今天天气不错\"}"));
        control<ResultBox>(form.authTab, "Text_Log")
            ->setPlainText(QStringLiteral(
                "{\"access_token\":\"abcdef\",\"expires_in\":2592000,\"uid\":\"1234\"}"));
        control<QLineEdit>(form.authTab, "Text_Location")
            ->setText(QStringLiteral("http://127.0.0.1:8460/oauth2/authorize"));
        for (const char* line : {"t/public_list", "t/add", "users/show"})
            control<QListWidget>(form.apiTab, "List_API")->addItem(QString::fromLatin1(line));
        control<QGroupBox>(form.apiTab, "Frame_param")->setTitle(QStringLiteral("t/add"));
        control<BrowserControl>(form.apiTab, "Web3")
            ->replaceBodyHtml(QStringLiteral(
                "<style>td,p{font-size:12px;}</style><table border=1><tr><td>参数</td><td>必选</td>"
                "<td>说明</td></tr><tr><td>status</td><td>true</td><td>要发布的内容</td></tr></"
                "table>"));
        control<ResultBox>(form.apiTab, "Text_Test")
            ->setPlainText(QStringLiteral("{\"error\":\"缺少参数\"}"));
        QTest::qWait(500);
    }

    // Keeps both kinds of run apart in one folder: tab0.png beside tab0-filled.png.
    const QString suffix = filled ? QStringLiteral("-filled") : QString();
    for (int tab = 0; tab < form.SSTab1->count(); ++tab) {
        form.SSTab1->setCurrentIndex(tab);
        QTest::qWait(800);  // views paint a little after they are shown
        const QPixmap shot = form.screen()->grabWindow(0);
        shot.save(QStringLiteral("%1/tab%2%3.png").arg(out).arg(tab).arg(suffix));
    }
    if (form.pageAndLog->holdsLog()) {  // the log's turn at the whole window
        form.pageAndLog->switchTurn();
        QTest::qWait(800);
        form.screen()->grabWindow(0).save(QStringLiteral("%1/log%2.png").arg(out).arg(suffix));
        form.pageAndLog->switchTurn();
    }
    return 0;
}
