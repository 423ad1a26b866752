// Start-up of the program's window (startup_quillo) against a minimal window
// with one view (startup_reference), each launched as its own process, the two
// taking turns: the time from launch to the "ready" line, then the PSS of the
// process and all its children (the browser engine's processes) once settled.
// Run it under a display (xvfb-run). Whatever a launch leaves running is ended
// before the next one starts.
//
//   bench_startup [--runs=7] [--settle-ms=1000] [--quillo=PATH] [--reference=PATH]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

struct Sample {
    double seconds = 0;
    double pssMiB = 0;
    double privateMiB = 0;
    int processes = 0;
};

bool groupAlive(pid_t group) { return ::kill(-group, 0) == 0; }

// Waits for the process, then for the rest of its process group; whatever is
// left after the grace period is killed (only the group we started).
void reap(pid_t pid, std::chrono::seconds grace) {
    const auto deadline = Clock::now() + grace;
    bool exited = false;
    while (Clock::now() < deadline) {
        // Its detached processes are our children too (we are their subreaper):
        // reap them as they end, or their zombies keep the group alive.
        for (pid_t done; (done = ::waitpid(-1, nullptr, WNOHANG)) > 0;)
            if (done == pid) exited = true;
        if (exited && !groupAlive(pid)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-pid, SIGKILL);
    if (!exited) ::waitpid(pid, nullptr, 0);
}

// What a launch leaves running after it quit: a session bus daemon that the
// window's libraries start and detach, say. As the subreaper of everything we
// launch, we get those orphans as children: end them, and reap them. Between
// launches our only descendants are such leftovers. Returns how many were left.
int endLeftovers() {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    int left = 0;
    for (const pid_t p : ProcessTree::descendantsAndSelf(::getpid())) {
        if (p == ::getpid()) continue;
        ::kill(p, SIGTERM);
        ++left;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    while (ProcessTree::descendantsAndSelf(::getpid()).size() > 1) {
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        if (Clock::now() > deadline) {
            for (const pid_t p : ProcessTree::descendantsAndSelf(::getpid()))
                if (p != ::getpid()) ::kill(p, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    return left;
}

int g_leftovers = 0;

std::string readAll(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Sample launch(const std::string& program, const fs::path& log, int settleMs) {
    int readyPipe[2], quitPipe[2];
    if (::pipe2(readyPipe, O_CLOEXEC) != 0 || ::pipe2(quitPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(quitPipe[0], STDIN_FILENO);
        ::dup2(readyPipe[1], STDOUT_FILENO);
        const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) ::dup2(err, STDERR_FILENO);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        std::perror(program.c_str());
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // as the child does: no race on who goes first
    ::close(readyPipe[1]);
    ::close(quitPipe[0]);

    std::string said;
    pollfd fd{readyPipe[0], POLLIN, 0};
    const auto deadline = start + std::chrono::seconds(60);
    while (said.find('\n') == std::string::npos && Clock::now() < deadline) {
        if (::poll(&fd, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(readyPipe[0], buffer, sizeof buffer);
        if (n <= 0) break;
        said.append(buffer, static_cast<std::size_t>(n));
    }
    Sample sample;
    sample.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const bool ready = said.rfind("ready\n", 0) == 0;
    if (ready) {
        std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
        for (const pid_t p : ProcessTree::descendantsAndSelf(pid)) {
            const ProcessTree::Memory memory = ProcessTree::memoryOf(p);
            sample.pssMiB += memory.pssKiB / 1024.0;
            sample.privateMiB += memory.privateKiB / 1024.0;
            ++sample.processes;
        }
    }
    ::close(quitPipe[1]);  // end of its standard input: it quits
    ::close(readyPipe[0]);
    reap(pid, std::chrono::seconds(15));
    g_leftovers += endLeftovers();
    if (!ready) {
        throw std::runtime_error(program + " did not get ready (said \"" + said + "\"):\n" +
                                 readAll(log));
    }
    return sample;
}

struct Series {
    std::vector<double> seconds, pss;
    void add(const Sample& s) { seconds.push_back(s.seconds), pss.push_back(s.pssMiB); }
};

}  // namespace

int main(int argc, char** argv) {
    const fs::path here = fs::path(argv[0]).parent_path();
    const int runs = std::stoi(BenchFlag(argc, argv, "runs", "7"));
    const int settleMs = std::stoi(BenchFlag(argc, argv, "settle-ms", "1000"));
    const std::string quillo = BenchFlag(argc, argv, "quillo", (here / "startup_quillo").string());
    const std::string reference =
        BenchFlag(argc, argv, "reference", (here / "startup_reference").string());
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "bench_startup needs a display: run it under xvfb-run -a\n");
        return 2;
    }
    // Detached grandchildren come back to us instead of to init, so none outlives the run.
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::perror("prctl(PR_SET_CHILD_SUBREAPER)");
        return 2;
    }
    const fs::path logDir =
        fs::temp_directory_path() / ("bench_startup." + std::to_string(::getpid()));
    fs::create_directories(logDir);

    Series q, r;
    try {
        // One launch of each first, not counted: the first start reads the
        // libraries from disk, which later ones find in the page cache.
        launch(reference, logDir / "reference.log", 0);
        launch(quillo, logDir / "quillo.log", 0);
        for (int i = 0; i < runs; ++i) {
            // Taking turns, and each starting first every other round.
            const bool referenceFirst = i % 2 == 0;
            for (int k = 0; k < 2; ++k) {
                const bool isReference = (k == 0) == referenceFirst;
                const Sample s = isReference ? launch(reference, logDir / "reference.log", settleMs)
                                             : launch(quillo, logDir / "quillo.log", settleMs);
                (isReference ? r : q).add(s);
                // Private memory beside PSS: PSS also moves with other programs that map
                // the same libraries at the time.
                std::printf("run %d %-9s %.3f s  PSS %.1f MiB (private %.1f MiB), %d processes\n",
                            i + 1, isReference ? "reference" : "quillo", s.seconds, s.pssMiB,
                            s.privateMiB, s.processes);
                std::fflush(stdout);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        fs::remove_all(logDir);
        return 1;
    }
    fs::remove_all(logDir);

    std::printf("processes left behind by the launches and ended: %d\n", g_leftovers);
    const double qt = BenchMedian(q.seconds), rt = BenchMedian(r.seconds);
    const double qp = BenchMedian(q.pss), rp = BenchMedian(r.pss);
    std::printf(
        "medians of %d runs: start-up %.3f s vs %.3f s = %.2fx (goal <= 1.30) | PSS %.1f MiB vs "
        "%.1f MiB = %.2fx (goal <= 1.50)\n",
        runs, qt, rt, qt / rt, qp, rp, qp / rp);
    // Machine-readable, for scripts/bench.sh.
    std::printf("RESULT startup_seconds %.6f %.6f\n", qt, rt);
    std::printf("RESULT startup_pss_mib %.3f %.3f\n", qp, rp);
    return 0;
}
