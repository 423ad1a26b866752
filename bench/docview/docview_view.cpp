// One view showing the parameter table of a documentation page, timed.
//   ours: as the program does it: fetch the page, cut the table out, hand it
//         to a view set up as Web3 (script off, only the program's navigations).
//   bare: a plain view navigating to the same page.
// Prints "first <s>" once the view shows text and "done <s>" once its document
// has loaded, both counted from just before the fetch or the navigation, then
// quits when standard input ends (so the launcher can measure memory first).
//
//   docview_view --mode=ours|bare --url=URL
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSocketNotifier>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <cstdio>
#include <cstring>

#include "BenchFlags.h"
#include "app/BrowserControl.h"
#include "app/BrowserEngineStart.h"
#include "client/clsQuillo.h"
#include "explorer/DocumentationCutout.h"

namespace {

QString flag(int argc, char** argv, const char* name) {
    return QString::fromStdString(BenchFlag(argc, argv, name));
}

// Glyphs drawn: enough dark pixels for a few characters of a row.
bool showsText(QWebEngineView* view) {
    const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qGray(line[x]) < 128 && ++dark >= 60) return true;
    }
    return false;
}

void say(const char* what, const QElapsedTimer& clock) {
    std::printf("%s %.6f\n", what, clock.nsecsElapsed() / 1e9);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
    BrowserEngineStart::beforeApplication();
    QApplication app(argc, argv);
    const QString mode = flag(argc, argv, "mode");
    const QString url = flag(argc, argv, "url");
    const bool ours = mode == QLatin1String("ours");
    if ((!ours && mode != QLatin1String("bare")) || url.isEmpty()) {
        std::fprintf(stderr, "usage: docview_view --mode=ours|bare --url=URL\n");
        return 2;
    }
    if (ours) BrowserEngineStart::chooseSceneBackend();  // as the program; the bare view keeps Qt's

    QWebEngineProfile profile;  // off the record, as the program's
    QWebEngineView* view = nullptr;
    BrowserControl* web3 = nullptr;
    if (ours) {
        view = web3 = new BrowserControl(&profile, nullptr);
        web3->setJavaScriptEnabled(false);
        web3->setOnlyProgramNavigations(true);
    } else {
        view = new QWebEngineView();
        view->setPage(new QWebEnginePage(&profile, view));
    }
    view->resize(569, 192);  // Web3's size at 96 DPI
    view->show();

    QElapsedTimer clock;
    bool started = false, first = false, done = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!first && showsText(view)) {
            first = true;
            say("first", clock);
        }
        if (first && done) poll.stop();
    });
    QObject::connect(view, &QWebEngineView::loadFinished, [&](bool ok) {
        if (!started) {
            // about:blank is there: the engine runs. Now the page, timed.
            started = true;
            QTimer::singleShot(200, [&] {
                clock.start();
                poll.start();
                if (ours) {
                    // The steps of the selection handler (the page goes over to the
                    // cut-out, as the handler's temporary does); each step's end is told too.
                    clsQuillo quillo;
                    QString page = quillo.httpGet(url, nullptr, false);
                    say("fetched", clock);
                    const QString html = DocumentationCutout::viewHtml(std::move(page));
                    say("cut", clock);
                    web3->replaceBodyHtml(html);
                    say("handed", clock);
                } else {
                    view->load(QUrl(url));
                }
            });
            return;
        }
        if (done) return;
        done = true;
        say(ok ? "done" : "failed", clock);
    });
    if (ours)
        web3->navigate(QStringLiteral("about:blank"));  // as the window does at start-up
    else
        view->load(QUrl(QStringLiteral("about:blank")));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) app.quit();
    });
    const int status = app.exec();
    delete view;
    return status;
}
