// The time from the last byte of a 100 MB answer to the window painting
// again, for a "测试结果" in the real window with the request log on and
// with it off, alternating, medians. Run under a display:
//   bench_reqlog_answer [--size-mb=100] [--reps=3]
// Prints "RESULT <name> <with log> <without log>" lines.
#include <httplib.h>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "BenchFlags.h"
#include "BenchMedian.h"
#include "app/ApiTab.h"
#include "app/BrowserEngineStart.h"
#include "app/Form_Quillo.h"
#include "app/MessageSink.h"
#include "app/RequestLogDock.h"
#include "app/RequestLogModel.h"
#include "app/RequestLogPanel.h"
#include "client/clsQuillo.h"
#include "http/ExchangeLog.h"
#include "tests/support/Control.h"

namespace {

using Clock = std::chrono::steady_clock;

// Stands in for the message boxes. The count is read after each run, because a figure from a
// request that made the window complain would mean nothing.
class CountingMessages : public MessageSink {
public:
    void show(const QString& text, Icon) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        ++count;
    }
    int count = 0;
};

// Notes the first paint of any widget of the window.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* window) : m_window(window) {}
    void arm() { painted = false; }
    // Starts as true so that the filter ignores paints until arm() is called; after the first
    // paint it is true again, so later paints leave the time alone.
    bool painted = true;
    Clock::time_point at;

protected:
    // Installed on the application, this sees the events of every object, so the widget check has
    // to come before the cast. The time is taken before the widget handles the paint, and
    // returning false lets the event go on to it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!painted && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            painted = true;
            at = Clock::now();
        }
        return false;
    }

private:
    QWidget* m_window;
};

// Repeats one line up to the size asked for. The strict comparison with 3 spare bytes leaves room
// for the 4 closing ones, so the text ends at or just below the size; the empty object after the
// last comma keeps the JSON valid.
std::string answerOf(std::size_t bytes) {
    std::string body = "{\"statuses\":[\n";
    const std::string line =
        "{\"id\":4700000000000001,\"text\":\"一条很长的时间线里的一条Quillo，用来测大回答。\"},\n";
    while (body.size() + line.size() + 3 < bytes) body += line;
    body += "{}]}";
    return body;
}

int option(int argc, char** argv, const char* name, int fallback) {
    const std::string value = BenchFlag(argc, argv, name);
    return value.empty() ? fallback : std::atoi(value.c_str());
}

}  // namespace

int main(int argc, char* argv[]) {
    BrowserEngineStart::beforeApplication();
    QApplication app(argc, argv);
    BrowserEngineStart::chooseSceneBackend();
    const int sizeMb = option(argc, argv, "size-mb", 100);
    // At least one repetition, so that the medians have a value to work on.
    const int reps = std::max(1, option(argc, argv, "reps", 3));

    const std::string body = answerOf(std::size_t(sizeMb) * 1000 * 1000);
    // Written on a server thread and read on the window's, hence atomic. It holds the steady
    // clock's tick count, from which a time point is rebuilt below; 0 means that no answer has
    // been sent in full.
    std::atomic<Clock::rep> lastByte{0};
    httplib::Server server;
    server.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(body.size(), "application/json; charset=utf-8",
                                 [&](size_t offset, size_t length, httplib::DataSink& sink) {
                                     // At most 1 MiB goes out per call, so 100 MB (100,000,000
                                     // bytes) takes at least 96 calls. Only the call that reaches
                                     // the end of the body notes the time, after its write has
                                     // returned.
                                     const size_t n = std::min<size_t>(length, 1 << 20);
                                     sink.write(body.data() + offset, n);
                                     if (offset + n == body.size())
                                         lastByte.store(Clock::now().time_since_epoch().count());
                                     return true;
                                 });
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });

    QTemporaryDir folder;
    CountingMessages messages;
    Form_Quillo::Options options;
    options.programFolder = folder.path();
    options.messages = &messages;
    Form_Quillo form(options);
    form.quillo().c_baseUrl = QStringLiteral("http://127.0.0.1:%1/2/{0}").arg(port);
    ApiTab* api = form.apiTab;
    api->sApiPath = QStringLiteral("t/big");
    api->sApiMethod = QStringLiteral("get");
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    QTest::qWait(1500);
    PaintWatch watch(&form);
    app.installEventFilter(&watch);
    Clock::time_point rowAt;
    QObject::connect(form.logDock->logPanel->model(), &RequestLogModel::rowsAppended, &form,
                     [&] { rowAt = Clock::now(); });

    // The window's client as it is, and the same client with its requests unlogged.
    const clsQuillo withLog = form.quillo();
    // The null log is the intended difference: monitor, base URL and token are taken over, so both
    // clients send the same request.
    clsQuillo withoutLog(RequestContext{nullptr, form.requests().monitor});
    withoutLog.c_baseUrl = withLog.c_baseUrl;
    withoutLog.c_access_Token = withLog.c_access_Token;

    std::vector<double> on, off;
    for (int i = 0; i < reps; ++i) {
        // Both variants run within each repetition, so a slow drift of the machine affects them
        // alike.
        for (const bool logged : {true, false}) {
            form.quillo() = logged ? withLog : withoutLog;
            // Each run starts with an empty result box and an empty log; the check for exactly one
            // row further down relies on this. The wait lets the repaints caused by the clearing
            // pass before the click.
            control<ResultBox>(api, "Text_Test")->clear();
            form.exchangeLog().clear();
            QTest::qWait(300);
            lastByte.store(0);
            QTest::mouseClick(control<QPushButton>(api, "Cmd_Test"),
                              Qt::LeftButton);  // returns once the handler has
            // Armed only after the click has returned, so paints during the request do not count.
            // The update() asks for a paint even if the handler changed nothing visible; without
            // it the wait could run out.
            watch.arm();
            form.update();
            if (!QTest::qWaitFor([&] { return watch.painted; }, 120000)) return 1;
            // Last byte at 10.0 s and paint at 10.4 s on the steady clock give 0.4 s.
            const double seconds =
                std::chrono::duration<double>(watch.at -
                                              Clock::time_point(Clock::duration(lastByte.load())))
                    .count();
            const double toRow =
                logged ? std::chrono::duration<double>(
                             rowAt - Clock::time_point(Clock::duration(lastByte.load())))
                             .count()
                       : 0;
            const qsizetype shown = control<ResultBox>(api, "Text_Test")->toPlainText().size();
            const int rows = form.logDock->logPanel->model()->rowCount();
            std::printf(
                "run %d log %-3s %.3f s to the repaint, %.3f s to the log's row (result box %lld "
                "characters, log rows %d)\n",
                i + 1, logged ? "on" : "off", seconds, toRow, (long long)shown, rows);
            std::fflush(stdout);
            // A run counts only if no message appeared, the answer was sent in full and, with the
            // log on, exactly one row arrived; that row also shows that rowAt belongs to this run.
            if (messages.count || lastByte.load() == 0 || (logged && rows != 1)) return 1;
            (logged ? on : off).push_back(seconds);
        }
    }
    std::printf("RESULT reqlog_answer_%dMB_repaint_s %.4f %.4f\n", sizeMb, BenchMedian(on),
                BenchMedian(off));
    // Stopping the server makes listen_after_bind() return, without which the join would wait
    // forever.
    server.stop();
    serving.join();
    return 0;
}
