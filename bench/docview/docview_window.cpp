// The program's window with a documentation site of one's choosing, for a
// look by eye: loads a one-line catalogue whose page is <root>/doc/<n>,
// clicks the line as a user does and prints "clicked" when the click has been
// handled (the page fetched and handed to Web3), so that a screenshot can be
// taken at a moment of one's choosing after it. Quits when standard input ends.
//
//   docview_window --root=http://127.0.0.1:PORT --page=/doc/20
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstring>

#include "BenchFlags.h"
#include "app/ApiTab.h"
#include "app/BrowserEngineStart.h"
#include "app/Form_Quillo.h"
#include "app/MessageSink.h"
#include "tests/support/Control.h"

namespace {

QString flag(int argc, char** argv, const char* name) {
    return QString::fromStdString(BenchFlag(argc, argv, name));
}

// Says on standard error what a message box would have said.
class PrintedMessages : public MessageSink {
public:
    void show(const QString& text, Icon) override {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    BrowserEngineStart::beforeApplication();
    QApplication app(argc, argv);
    BrowserEngineStart::chooseSceneBackend();
    const QString root = flag(argc, argv, "root");
    const QString page = flag(argc, argv, "page");
    if (root.isEmpty() || !page.startsWith(QLatin1Char('/'))) return 2;

    QTemporaryDir folder;
    QFile catalogue(folder.filePath(QStringLiteral("quilloapi.txt")));
    if (!catalogue.open(QIODevice::WriteOnly)) return 1;
    catalogue.write(QStringLiteral("大表格的接口|t/show|id|get|%1\n").arg(page).toUtf8());
    catalogue.close();

    PrintedMessages messages;
    Form_Quillo::Options options;
    options.programFolder = folder.path();
    options.messages = &messages;
    Form_Quillo form(options);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    form.apiTab->setDocSiteRoot(root);
    form.findChild<QTabWidget*>()->setCurrentWidget(form.apiTab);
    QTest::qWait(1500);
    QTest::mouseClick(control<QPushButton>(form.apiTab, "Cmd_LoadAPI"), Qt::LeftButton);
    QListWidget* list = control<QListWidget>(form.apiTab, "List_API");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(0)).center());
    std::printf("clicked\n");
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) app.quit();
    });
    return app.exec();
}
