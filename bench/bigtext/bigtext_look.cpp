// For a look by eye: the program's window answering 100 MB from a loopback
// server in each result box, a screenshot of the screen (import -window root)
// 0.5 s after each answer has arrived. bigtext_look <folder>. Not run by the
// benchmark command; run it under a display with a window manager.
#include <httplib.h>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <thread>

#include "BigTextProbe.h"
#include "app/ApiTab.h"
#include "app/AuthTab.h"
#include "app/BrowserEngineStart.h"
#include "app/Form_Quillo.h"
#include "app/MessageSink.h"
#include "app/PublishTab.h"
#include "client/clsQuillo.h"
#include "tests/support/Control.h"

namespace {

class PrintedMessages : public MessageSink {
public:
    void show(const QString& text, Icon) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    BrowserEngineStart::beforeApplication();
    QApplication app(argc, argv);
    BrowserEngineStart::chooseSceneBackend();
    if (argc < 2) return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    // One line for the token answer, many lines for the others.
    const std::string oneLine = BigTextProbe::answer(100'000'000, true).toStdString();
    const std::string manyLines = BigTextProbe::answer(100'000'000, false).toStdString();
    httplib::Server server;
    server.Post("/oauth2/access_token", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(oneLine, "application/json; charset=utf-8");
    });
    server.Post("/2/t/add", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(manyLines, "application/json; charset=utf-8");
    });
    server.Get("/2/statuses/big.json", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(oneLine, "application/json; charset=utf-8");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    const QString root = QStringLiteral("http://127.0.0.1:%1").arg(port);

    QTemporaryDir folder;
    PrintedMessages messages;
    Form_Quillo::Options options;
    options.programFolder = folder.path();
    options.messages = &messages;
    Form_Quillo form(options);
    form.showMaximized();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    QTest::qWait(1500);
    clsQuillo& quillo = form.quillo();
    quillo.c_tokenUrl = root + QStringLiteral("/oauth2/access_token");
    quillo.c_baseUrl = root + QStringLiteral("/2/{0}");

    const auto answerAndShoot = [&](int tab, QPushButton* button, const char* name) {
        form.SSTab1->setCurrentIndex(tab);
        QTest::qWait(500);
        QElapsedTimer clock;
        clock.start();
        button->click();  // returns once the answer is in its box
        const double answered = clock.nsecsElapsed() / 1e9;
        QTest::qWait(500);
        const QString path = QStringLiteral("%1/%2.png").arg(out, QLatin1String(name));
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"), path});
        std::printf("%s: click to result shown %.3f s, screenshot at +0.5 s: %s\n", name, answered,
                    qPrintable(path));
        std::fflush(stdout);
    };
    control<QCheckBox>(form.publishTab, "Check_pic")->setChecked(false);
    answerAndShoot(0, control<QPushButton>(form.publishTab, "Cmd_Publish"), "Text_R");
    answerAndShoot(1, control<QPushButton>(form.authTab, "Cmd_GetAccess_token"), "Text_Log");
    form.apiTab->sApiMethod = QStringLiteral("get");
    form.apiTab->sApiPath = QStringLiteral("statuses/big");
    answerAndShoot(2, control<QPushButton>(form.apiTab, "Cmd_Test"), "Text_Test");
    // A million characters through the conversion panel.
    QString input(1'000'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < input.size(); ++i) input[i] = QChar(char16_t(0x4E00 + i % 3000));
    control<LongLineEdit>(form.apiTab, "Text_utf8")->setText(input);
    answerAndShoot(2, control<QPushButton>(form.apiTab, "Cmd_utf8Encode"), "Text_utf8encode");

    server.stop();
    serving.join();
    std::fflush(stdout);
    std::_Exit(0);
}
