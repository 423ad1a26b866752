// The documentation view with a 1, 5 and 20 MB parameter table: the program's
// way (docview_view --mode=ours: fetch, cut out, show in a view set up as
// Web3) against a bare view navigating to the same page (--mode=bare), each
// launched as its own process, taking turns. Per launch: when text first shows,
// when the document has loaded, and the peak PSS of the process and all its
// children (the engine's processes) sampled until shortly after that.
// Serves the pages itself on loopback. Run it under a display (xvfb-run).
//
//   bench_docview [--runs=3] [--sizes=1,5,20] [--view=PATH]
#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchFlags.h"
#include "BenchMedian.h"
#include "ProcessTree.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A documentation page as the site serves them, its parameter table of about
// tableBytes bytes of UTF-8, with a table before and after it.
std::string page(std::size_t tableBytes) {
    static const std::string row =
        "<tr>\r\n<td>access_token</td><td>true</td><td>string</td>"
        "<td>采用OAuth授权方式为必填参数，OAuth授权后获得。</td>\r\n</tr>\r\n";
    std::string html =
        "<html><head><meta charset=\"utf-8\"><title>接口文档</title></head><body>\r\n"
        "<table><tr><td>目录</td></tr></table>\r\n<p>接口说明 Returns the latest posts.</p>\r\n"
        "<h2><span>请求参数</span></h2>\r\n<table border=\"1\">\r\n"
        "<tr><th>名称</th><th>必选</th><th>类型</th><th>说明</th></tr>\r\n";
    html.reserve(tableBytes + 4096);
    const std::size_t end = html.size() + tableBytes;
    while (html.size() < end) html += row;
    html +=
        "</table>\r\n<h2><span>返回结果</span></h2>\r\n<table><tr><td>JSON</td></tr></table>\r\n"
        "</body></html>\r\n";
    return html;
}

struct Sample {
    double first = 0, done = 0, peakPssMiB = 0;
    double fetched = 0, handed = 0;  // ours only: page fetched, table handed to the view
};

double treePssMiB(pid_t root) {
    long kib = 0;
    for (const pid_t p : ProcessTree::descendantsAndSelf(root))
        kib += ProcessTree::memoryOf(p).pssKiB;
    return kib / 1024.0;
}

void reap(pid_t pid) {
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    bool exited = false;
    while (Clock::now() < deadline) {
        if (!exited && ::waitpid(pid, nullptr, WNOHANG) == pid) exited = true;
        if (exited && ::kill(-pid, 0) != 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-pid, SIGKILL);  // only the group we started
    if (!exited) ::waitpid(pid, nullptr, 0);
}

Sample launch(const std::string& program, const std::string& mode, const std::string& url) {
    int out[2], in[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, STDERR_FILENO);
        const std::string modeArg = "--mode=" + mode, urlArg = "--url=" + url;
        ::execl(program.c_str(), program.c_str(), modeArg.c_str(), urlArg.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    ::close(out[1]);
    ::close(in[0]);

    Sample sample;
    std::string said;
    bool first = false, done = false, failed = false;
    auto settleUntil = Clock::time_point::max();
    const auto deadline = Clock::now() + std::chrono::seconds(180);
    pollfd fd{out[0], POLLIN, 0};
    // Memory is sampled while the page loads and for a while after, five times
    // a second: reading a large process's smaps holds up its allocations.
    while (Clock::now() < std::min(deadline, settleUntil)) {
        sample.peakPssMiB = std::max(sample.peakPssMiB, treePssMiB(pid));
        if (::poll(&fd, 1, 200) > 0) {
            char buffer[256];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            said.append(buffer, static_cast<std::size_t>(n));
            std::istringstream lines(said);
            for (std::string word; lines >> word;) {
                double value = 0;
                lines >> value;
                if (word == "first") first = true, sample.first = value;
                if (word == "done") done = true, sample.done = value;
                if (word == "failed") failed = true;
                if (word == "fetched") sample.fetched = value;
                if (word == "handed") sample.handed = value;
            }
        }
        if (first && done && settleUntil == Clock::time_point::max())
            settleUntil = Clock::now() + std::chrono::milliseconds(1500);
        if (failed) break;
    }
    ::close(in[1]);
    ::close(out[0]);
    reap(pid);
    if (!first || !done) throw std::runtime_error(mode + " view did not finish: " + said);
    return sample;
}

struct Series {
    std::vector<double> first, done, pss;
    void add(const Sample& s) {
        first.push_back(s.first);
        done.push_back(s.done);
        pss.push_back(s.peakPssMiB);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const fs::path here = fs::path(argv[0]).parent_path();
    const int runs = std::stoi(BenchFlag(argc, argv, "runs", "3"));
    const std::string view = BenchFlag(argc, argv, "view", (here / "docview_view").string());
    std::vector<int> sizes;
    std::stringstream list(BenchFlag(argc, argv, "sizes", "1,5,20"));
    for (std::string item; std::getline(list, item, ',');) sizes.push_back(std::stoi(item));
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "bench_docview needs a display: run it under xvfb-run -a\n");
        return 2;
    }

    std::map<std::string, std::string> pages;
    for (const int mb : sizes) pages["/doc/" + std::to_string(mb)] = page(mb * 1'000'000ull);
    httplib::Server server;
    server.Get(R"(/doc/\d+)", [&](const httplib::Request& req, httplib::Response& res) {
        const auto it = pages.find(req.path);
        if (it == pages.end()) return void(res.status = 404);
        res.set_content(it->second, "text/html; charset=utf-8");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto urlOf = [&](int mb) {
        return "http://127.0.0.1:" + std::to_string(port) + "/doc/" + std::to_string(mb);
    };

    int status = 0;
    try {
        // Not counted: the first launches read the libraries from disk.
        launch(view, "bare", urlOf(sizes.front()));
        launch(view, "ours", urlOf(sizes.front()));
        for (const int mb : sizes) {
            Series ours, bare;
            for (int i = 0; i < runs; ++i) {
                for (int k = 0; k < 2; ++k) {
                    const bool isBare = (k == 0) == (i % 2 == 0);  // each goes first in turn
                    const Sample s = launch(view, isBare ? "bare" : "ours", urlOf(mb));
                    (isBare ? bare : ours).add(s);
                    std::printf(
                        "%2d MB run %d %-4s first %.3f s  done %.3f s  peak PSS %.1f MiB"
                        "  (fetched %.3f s, handed to the view %.3f s)\n",
                        mb, i + 1, isBare ? "bare" : "ours", s.first, s.done, s.peakPssMiB,
                        s.fetched, s.handed);
                    std::fflush(stdout);
                }
            }
            std::printf("RESULT docview_first_s_%dMB %.6f %.6f\n", mb, BenchMedian(ours.first),
                        BenchMedian(bare.first));
            std::printf("RESULT docview_done_s_%dMB %.6f %.6f\n", mb, BenchMedian(ours.done),
                        BenchMedian(bare.done));
            std::printf("RESULT docview_peak_pss_mib_%dMB %.3f %.3f\n", mb, BenchMedian(ours.pss),
                        BenchMedian(bare.pss));
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    server.stop();
    serving.join();
    return status;
}
