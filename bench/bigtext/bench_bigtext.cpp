// Long answers in the program's result boxes (Text_R, Text_Log, Text_Test)
// and a million characters through the conversion boxes, each against the
// bare Qt control (QPlainTextEdit::setPlainText, QLineEdit::setText) put in
// the same place of the same window with the same settings. Text_Test takes
// the user's path: 测试结果 clicked, the answer from a loopback server, timed
// from the click until it is painted; the bare box is filled through the same
// client from a click of its own. The others are handed the text. Every figure is
// taken in a process of its own, ours and the bare one taking turns; a process
// not done after --timeout seconds (its window's start of about 3 s included)
// is stopped, and a bare control's figures are then reported at that bound.
// Run it under a display (xvfb-run).
//
//   bench_bigtext [--timeout=20] [--sizes=1,10,100]
// prints "RESULT bigtext_<row>_show <ours s> <bare s>", "..._stall ..." (the
// longest stall of the window's thread, from the click on, measured by a 5 ms
// timer's lateness) and "..._later ..." (the longest stall after the text was
// shown). One run per figure.
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "BenchFlags.h"
#include "BigTextProbe.h"
#include "app/ApiTab.h"
#include "app/BrowserEngineStart.h"
#include "app/Form_Quillo.h"
#include "app/MessageSink.h"
#include "app/RequestGuard.h"
#include "client/clsQuillo.h"
#include "explorer/TestCall.h"
#include "tests/support/Control.h"
#include "text/Module_utf8.h"

namespace {

using Clock = std::chrono::steady_clock;

void settle(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A control over `real`, as the window would have made it.
template <class W>
W* bareOver(QWidget* real) {
    auto* bare = new W(real->parentWidget());
    bare->setGeometry(real->geometry());
    bare->setFont(real->font());
    bare->show();
    bare->raise();
    return bare;
}

class CountedMessages : public MessageSink {
public:
    void show(const QString& text, Icon) override {
        ++count;
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    int count = 0;
};

// One figure, in this process: prints "MEASURE <show s> <stall s>".
int measureOne(int argc, char** argv) {
    const bool bare = BenchFlag(argc, argv, "one", "") == "bare";
    const std::string box = BenchFlag(argc, argv, "box", "Text_R");
    const bool oneLine = BenchFlag(argc, argv, "shape", "line") == "line";
    const qint64 bytes = std::stoll(BenchFlag(argc, argv, "mb", "1")) * 1'000'000;

    QTemporaryDir folder;
    Form_Quillo::Options options;
    options.programFolder = folder.path();
    CountedMessages messages;
    options.messages = &messages;
    Form_Quillo form(options);
    form.resize(1600, 1000);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 2;

    BigTextProbe::Figures figures;
    if (box == "convert") {
        ApiTab* api = form.apiTab;
        form.SSTab1->setCurrentWidget(api);
        QString input(1'000'000, Qt::Uninitialized);
        // Chinese text: about as many different characters as it commonly uses.
        for (qsizetype i = 0; i < input.size(); ++i) input[i] = QChar(char16_t(0x4E00 + i % 3000));
        settle(1000);
        if (bare) {
            auto* in = bareOver<QLineEdit>(control<LongLineEdit>(api, "Text_utf8"));
            auto* out = bareOver<QLineEdit>(control<LongLineEdit>(api, "Text_utf8encode"));
            in->setMaxLength(std::numeric_limits<int>::max());
            out->setMaxLength(std::numeric_limits<int>::max());
            figures = BigTextProbe::measure(out,
                                            [&] {
                                                in->setText(input);
                                                out->setText(Module_utf8::UTF8Encode(in->text()));
                                            },
                                            {out, in});
        } else {
            figures =
                BigTextProbe::measure(control<LongLineEdit>(api, "Text_utf8encode"),
                                      [&] {
                                          control<LongLineEdit>(api, "Text_utf8")->setText(input);
                                          control<QPushButton>(api, "Cmd_utf8Encode")->click();
                                      },
                                      {control<LongLineEdit>(api, "Text_utf8encode"),
                                       control<LongLineEdit>(api, "Text_utf8")});
            if (control<LongLineEdit>(api, "Text_utf8encode")->text().size() != 9'000'000) return 3;
        }
    } else {
        auto* real = form.findChild<ResultBox*>(QString::fromStdString(box));
        if (!real) return 2;
        for (int i = 0; i < form.SSTab1->count(); ++i)
            if (form.SSTab1->widget(i)->isAncestorOf(real)) form.SSTab1->setCurrentIndex(i);
        const QString text = BigTextProbe::answer(bytes, oneLine);
        QPlainTextEdit* plain = nullptr;
        if (bare) {
            plain = bareOver<QPlainTextEdit>(real);
            plain->setLineWrapMode(QPlainTextEdit::NoWrap);
            plain->setHorizontalScrollBarPolicy(real->horizontalScrollBarPolicy());
            plain->setVerticalScrollBarPolicy(real->verticalScrollBarPolicy());
        }
        QWidget* shown = bare ? static_cast<QWidget*>(plain) : real;
        if (box == "Text_Test") {
            // The real path: 测试结果 clicked, the answer from a loopback server,
            // decoded and shown. The bare box gets it through the same client
            // and transfer, from a button of its own.
            const std::string body = text.toStdString();
            httplib::Server server;
            server.Get("/2/statuses/big.json",
                       [&](const httplib::Request&, httplib::Response& res) {
                           res.set_content(body, "application/json; charset=utf-8");
                       });
            const int port = server.bind_to_any_port("127.0.0.1");
            std::thread serving([&] { server.listen_after_bind(); });
            form.quillo().c_baseUrl = QStringLiteral("http://127.0.0.1:%1/2/{0}").arg(port);
            ApiTab* api = form.apiTab;
            api->sApiMethod = QStringLiteral("get");
            api->sApiPath = QStringLiteral("statuses/big");
            QPushButton bareButton;
            QObject::connect(&bareButton, &QPushButton::clicked, [&] {
                RequestGuard::run(messages, [&] {
                    plain->setPlainText(TestCall::run(form.quillo(), TestCall::SubmitKind::Get,
                                                      TestCall::requestPath(api->sApiPath),
                                                      ParamDict()));
                });
            });
            settle(1000);
            QPushButton* click = bare ? &bareButton : control<QPushButton>(api, "Cmd_Test");
            figures = BigTextProbe::measure(shown, [&] { click->click(); }, {shown});
            const QString got = bare ? plain->toPlainText() : real->toPlainText();
            server.stop();
            serving.join();
            if (messages.count || got.size() != text.size()) return 3;
        } else {
            settle(1000);
            if (bare)
                figures = BigTextProbe::measure(plain, [&] { plain->setPlainText(text); }, {plain});
            else
                figures = BigTextProbe::measure(real, [&] { real->setPlainText(text); }, {real});
            if (!bare && real->toPlainText() != text) return 3;
        }
    }
    std::printf("MEASURE %.6f %.6f %.6f\n", figures.showSeconds, figures.stallSeconds,
                figures.laterSeconds);
    std::fflush(stdout);
    std::_Exit(0);  // the views' engine takes long to shut down; the parent ends the group
}

struct Outcome {
    double show = 0, stall = 0, later = 0;
    bool stopped = false, failed = false;
};

// Runs this program with args in a process group of its own.
Outcome launch(const char* self, const std::vector<std::string>& args, int timeoutSeconds) {
    int out[2];
    if (::pipe(out) != 0) return {0, 0, false, true};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        std::vector<char*> argv{const_cast<char*>(self)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(self, argv.data());
        std::_Exit(127);
    }
    ::setpgid(pid, pid);
    ::close(out[1]);
    std::string text;
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    Outcome outcome;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            outcome.stopped = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0) continue;
        char buffer[512];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, size_t(n));
    }
    ::close(out[0]);
    ::kill(-pid, SIGKILL);  // the child and the engine processes it started
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (outcome.stopped) {
        outcome.show = outcome.stall = outcome.later = timeoutSeconds;
        return outcome;
    }
    const size_t at = text.find("MEASURE ");
    if (at == std::string::npos || std::sscanf(text.c_str() + at, "MEASURE %lf %lf %lf",
                                               &outcome.show, &outcome.stall, &outcome.later) != 3)
        outcome.failed = true;
    return outcome;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!BenchFlag(argc, argv, "one", "").empty()) {
        BrowserEngineStart::beforeApplication();
        QApplication app(argc, argv);
        BrowserEngineStart::chooseSceneBackend();
        return measureOne(argc, argv);
    }
    const int timeout = std::stoi(BenchFlag(argc, argv, "timeout", "20"));
    std::vector<std::string> sizes;
    {
        const std::string list = BenchFlag(argc, argv, "sizes", "1,10,100");
        size_t from = 0;
        while (from <= list.size()) {
            const size_t comma = std::min(list.find(',', from), list.size());
            sizes.push_back(list.substr(from, comma - from));
            from = comma + 1;
        }
    }
    struct Row {
        std::string name;
        std::vector<std::string> args;
    };
    std::vector<Row> rows;
    for (const char* box : {"Text_R", "Text_Log", "Text_Test"})
        for (const char* shape : {"line", "lines"})
            for (const std::string& mb : sizes)
                rows.push_back(
                    {std::string(box) + "_" + shape + "_" + mb + "MB",
                     {std::string("--box=") + box, std::string("--shape=") + shape, "--mb=" + mb}});
    rows.push_back({"convert_1M_in_9M_out", {"--box=convert"}});

    // Not argv[0]: that may be a name found on the PATH.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    int failures = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        std::vector<std::string> ours = row.args, bare = row.args;
        ours.push_back("--one=ours");
        bare.push_back("--one=bare");
        Outcome o, b;
        if (i % 2 == 0) {
            o = launch(self.c_str(), ours, timeout);
            b = launch(self.c_str(), bare, timeout);
        } else {
            b = launch(self.c_str(), bare, timeout);
            o = launch(self.c_str(), ours, timeout);
        }
        if (o.failed || o.stopped) {
            ++failures;
            std::printf("FAILED ours %s%s\n", row.name.c_str(), o.stopped ? " (stopped)" : "");
            continue;
        }
        if (b.failed) {
            ++failures;
            std::printf("FAILED bare %s\n", row.name.c_str());
            continue;
        }
        if (b.stopped) std::printf("STOPPED bigtext_%s after %d s\n", row.name.c_str(), timeout);
        std::printf("RESULT bigtext_%s_show %.6f %.6f\n", row.name.c_str(), o.show, b.show);
        std::printf("RESULT bigtext_%s_stall %.6f %.6f\n", row.name.c_str(), o.stall, b.stall);
        // For the log: the stalls after the text was shown (cursor blinking, scrolling).
        std::printf("RESULT bigtext_%s_later %.6f %.6f\n", row.name.c_str(), o.later, b.later);
        std::fflush(stdout);
    }
    return failures ? 1 : 0;
}
