// The sandbox as the run command starts it, under wrk's kept-alive
// publish/timeline mix at 16 to 4,096 connections, against nginx serving a
// fixed 200 and a trivial server on the sandbox's own HTTP library, each
// driven by the same wrk in alternating rounds of one run; then 10,000
// clients connecting at once, and other clients' uploads and reads while
// slow uploads and slow readers are under way.
//   bench_sandbox_load [--reps=N] [--seconds=S] [--wrk-threads=T]
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchFlags.h"
#include "BenchMedian.h"
#include "ClientCrowd.h"
#include "NginxReference.h"
#include "SandboxLogin.h"
#include "SandboxProcess.h"
#include "SlowClients.h"
#include "TrivialServer.h"
#include "WrkRun.h"
#include "sandbox/SandboxServer.h"
#include "sandbox/UsableCores.h"

namespace {

// What the sandbox runs on this machine.
size_t sandboxEventLoops() { return SandboxServer::eventLoopsFor(usableCores()); }

// Raises the soft limit on open files to the hard one, as thousands of connections each take a
// descriptor. Called before the sandbox, nginx and wrk start, because child processes inherit the
// limit.
void raiseDescriptorLimit() {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
}

// Figures of one server at one connection count: an entry per usable run in the vectors, sums over
// those runs in the counters.
struct Series {
    std::vector<double> usPerRequest, p99Ms;
    long long requests = 0, failed = 0;
    void add(const WrkFigures& f) {
        // A run that failed is left out whole, which also keeps the division below from dividing
        // by zero.
        if (!f.ran || f.requestsPerSecond <= 0) return;
        // Wall time per request over all connections, not the latency of one: 50000 requests/s
        // gives 20 us.
        usPerRequest.push_back(1e6 / f.requestsPerSecond);
        p99Ms.push_back(f.p99Ms);
        requests += f.requests;
        failed += f.failed;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Zero, negative or non-numeric values become 1, here and for the next two flags.
    const int reps = std::max(1, std::atoi(BenchFlag(argc, argv, "reps", "3").c_str()));
    const int seconds = std::max(1, std::atoi(BenchFlag(argc, argv, "seconds", "4").c_str()));
    const int wrkThreads =
        std::max(1, std::atoi(BenchFlag(argc, argv, "wrk-threads", "6").c_str()));
    raiseDescriptorLimit();
    // The process id keeps benchmarks running at the same time out of each other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_sandbox_load." + std::to_string(getpid()));
    std::filesystem::create_directories(folder);

    SandboxProcess sandbox(benchConfig(), folder.string());
    const std::string token = sandbox.port() ? sandboxToken(sandbox.port(), benchConfig()) : "";
    // As many workers as the sandbox has event loops, so that the servers compare on equal terms.
    NginxReference nginx(folder.string(), static_cast<int>(sandboxEventLoops()));
    TrivialServer trivial(sandboxEventLoops());
    // The trivial server is not tested here, as its constructor throws if it cannot bind.
    if (token.empty() || !nginx.port()) {
        std::fprintf(stderr, "sandbox on %d (token %s), nginx on %d\n", sandbox.port(),
                     token.empty() ? "none" : "ok", nginx.port());
        return 1;
    }
    std::printf("event loops %zu, wrk threads %d, %d s a run, %d rounds\n", sandboxEventLoops(),
                wrkThreads, seconds, reps);

    long long sandboxRequests = 0, sandboxFailed = 0;
    for (const int connections : {16, 256, 1024, 4096}) {
        Series ours, ofNginx, ofTrivial;
        // wrk refuses fewer connections than threads, so 32 threads asked for at 16 connections
        // become 16.
        const int threads = std::min(wrkThreads, connections);
        // Each round runs the three servers one after another, so a slow change in the machine's
        // speed tends to touch them all alike.
        for (int rep = 0; rep < reps; ++rep) {
            ours.add(
                runWrk(sandbox.port(), connections, threads, seconds, QUILLO_WRK_SCRIPT, token));
            ofNginx.add(
                runWrk(nginx.port(), connections, threads, seconds, QUILLO_WRK_SCRIPT, token));
            ofTrivial.add(
                runWrk(trivial.port(), connections, threads, seconds, QUILLO_WRK_SCRIPT, token));
        }
        const double us = BenchMedian(ours.usPerRequest), p99 = BenchMedian(ours.p99Ms);
        std::printf(
            "%4d connections: sandbox %7.2f us/request p99 %7.2f ms | nginx %7.2f us p99 %7.2f ms "
            "| trivial %7.2f us p99 %7.2f ms | sandbox failed %lld of %lld\n",
            connections, us, p99, BenchMedian(ofNginx.usPerRequest), BenchMedian(ofNginx.p99Ms),
            BenchMedian(ofTrivial.usPerRequest), BenchMedian(ofTrivial.p99Ms), ours.failed,
            ours.requests);
        // These three RESULT lines give the sandbox's figure first and the reference server's
        // second.
        std::printf("RESULT sandbox_wrk_us_vs_nginx_%d %.3f %.3f\n", connections, us,
                    BenchMedian(ofNginx.usPerRequest));
        std::printf("RESULT sandbox_wrk_us_vs_trivial_%d %.3f %.3f\n", connections, us,
                    BenchMedian(ofTrivial.usPerRequest));
        std::printf("RESULT sandbox_wrk_p99_ms_%d %.3f %.3f\n", connections, p99,
                    BenchMedian(ofNginx.p99Ms));
        sandboxRequests += ours.requests;
        sandboxFailed += ours.failed;
    }
    // Totals over the four connection counts; failed answers and socket errors are both
    // subtracted.
    std::printf("RESULT sandbox_wrk_requests_vs_answered %lld %lld\n", sandboxRequests,
                sandboxRequests - sandboxFailed);

    // Connection: close makes the server end the connection, which is how a crowd client knows the
    // answer is complete.
    const std::string read = "GET /2/t/home_timeline.json?access_token=" + token +
                             "&count=20 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    const CrowdResult crowd = connectAtOnce(sandbox.port(), 10000, read, std::chrono::seconds(60));
    std::printf("%zu clients at once: %zu answered 200 in %.2f s\n", crowd.clients,
                crowd.answered200, crowd.seconds);
    std::printf("RESULT sandbox_clients_at_once_vs_answered %zu %zu\n", crowd.clients,
                crowd.answered200);

    // At 256 KB/s a reader needs about 76 s for 19 MB, so it is still reading when the 10 s
    // measurement ends.
    const std::string bigPicture = uploadPicture(sandbox.port(), token, 19u * 1024 * 1024);
    // Measured before the slow clients start, as the baseline for the figures taken among them.
    const OthersFigures alone = othersFor(sandbox.port(), token, std::chrono::seconds(3));
    const OthersFigures slowed =
        othersUnderSlowClients(sandbox.port(), token, bigPicture, std::chrono::seconds(10));
    std::printf(
        "others alone: %zu of %zu answered, slowest %.1f ms; with 8 slow uploads and 16 slow "
        "readers: %zu of %zu, slowest %.1f ms\n",
        alone.answered, alone.sent, alone.slowestMs, slowed.answered, slowed.sent,
        slowed.slowestMs);
    std::printf("RESULT sandbox_slow_clients_others_slowest_ms %.3f %.3f\n", slowed.slowestMs,
                alone.slowestMs);
    std::printf("RESULT sandbox_slow_clients_others_sent_vs_answered %zu %zu\n", slowed.sent,
                slowed.answered);
    std::filesystem::remove_all(folder);
    return 0;
}
