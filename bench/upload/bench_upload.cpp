// Postpic of a large file against `curl -F` of the same file and status, both
// to the same local sink, each run as its own process, the two taking turns:
// wall time, and the peak RSS above each client's own start (its peak for an
// upload of one byte).
//
//   bench_upload [--size-mb=256,1024] [--reps=5] [--postpic=PATH] [--curl=PATH]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchMedian.h"
#include "UploadSink.h"

namespace {

namespace fs = std::filesystem;

// One measured upload; peakMiB is the full peak, from which main later subtracts the client's
// start.
struct Run {
    double seconds;
    double peakMiB;
};

// status is the raw wait status, which runOnce takes apart; maxRssKiB is in KiB, as Linux reports
// ru_maxrss.
struct ChildResult {
    double seconds;
    long maxRssKiB;
    int status;
};

// fork/exec with stdout to /dev/null; wall time and the child's own peak RSS.
ChildResult runChild(const std::vector<std::string>& argv) {
    // The pointers refer to the strings in argv, which outlive the call; execv needs the closing
    // null pointer to find the end of the list.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::fflush(stdout);  // or the child's freopen writes our pending output again
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        std::FILE* null = std::freopen("/dev/null", "w", stdout);
        (void)null;
        ::execv(args[0], args.data());
        // Reached only when execv failed. stderr is not redirected, so the reason is visible, and
        // exit code 127 makes runOnce report a failure.
        std::perror(args[0]);
        ::_exit(127);
    }
    int status = 0;
    // wait4 fills this for the one child it waits for; getrusage with RUSAGE_CHILDREN would give
    // the largest peak among all children so far, hiding a smaller later one.
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {seconds, usage.ru_maxrss, status};
}

void writeRandomFile(const fs::path& path, std::uint64_t bytes) {
    std::ofstream out(path, std::ios::binary);
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
    // A fixed seed gives the same content on each run. It must not be zero, because the shifts and
    // XORs below would then yield zeros forever.
    std::uint64_t x = 0x9e3779b97f4a7c15ull;
    for (std::uint64_t done = 0; done < bytes;) {
        for (auto& w : block) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            w = x;
        }
        // Cuts the last block to what is missing: a file of 1 byte takes 1 byte of the 1,048,576
        // in the block.
        const std::uint64_t n = std::min<std::uint64_t>(bytes - done, block.size() * 8);
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
        done += n;
    }
    // A failed write leaves the stream in its failed state, so one test here covers the writes of
    // the whole loop.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Reads the file once so that both clients find it in the page cache.
void warm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buf(1 << 20);
    // A last, short block makes read fail although it delivered data; gcount lets the loop go on
    // until a read brings nothing.
    while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0) {
    }
}

// A command line with its measurements. argv[0] is the path that execv starts, and runOnce appends
// to runs only after a successful upload.
struct Client {
    const char* name;
    std::vector<std::string> argv;
    std::vector<Run> runs;

    std::vector<double> walls() const {
        std::vector<double> v;
        for (const Run& r : runs) v.push_back(r.seconds);
        return v;
    }
    std::vector<double> peaks() const {
        std::vector<double> v;
        for (const Run& r : runs) v.push_back(r.peakMiB);
        return v;
    }
};

// One upload by one client; false (with a message) when it failed or the sink
// did not get the whole file.
bool runOnce(Client& client, const UploadSink& sink, std::uint64_t minBody) {
    const ChildResult r = runChild(client.argv);
    // The exit code has a meaning only after a normal exit, so WIFEXITED comes first; a client
    // killed by a signal counts as failed.
    if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", client.name, r.status);
        return false;
    }
    // The body also carries the multipart framing and the status field, so it is larger than the
    // file; only a smaller count proves a loss.
    if (sink.lastBodyBytes() < minBody) {
        std::fprintf(stderr, "%s: the sink got %llu bytes, less than the file\n", client.name,
                     static_cast<unsigned long long>(sink.lastBodyBytes()));
        return false;
    }
    client.runs.push_back({r.seconds, r.maxRssKiB / 1024.0});
    return true;
}

// Takes the first "--name=value" out of argv and returns its value. With "--reps=3 --curl=x" and
// argc 3, asking for "reps" returns "3" and leaves "--curl=x" with argc 2. The caller's argc
// shrinks too, and a second flag of the same name stays in argv.
std::string flagValue(int& argc, char** argv, const char* name, const std::string& fallback) {
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) != 0) continue;
        std::string value = argv[i] + prefix.size();
        std::copy(argv + i + 1, argv + argc, argv + i);
        --argc;
        return value;
    }
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string sizes = flagValue(argc, argv, "size-mb", "256");
    const int reps = std::stoi(flagValue(argc, argv, "reps", "5"));
    const std::string postpic = flagValue(
        argc, argv, "postpic", (fs::path(argv[0]).parent_path() / "bench_postpic").string());
    // execv does not search PATH, so both clients have to be given as file paths, not as bare
    // command names.
    const std::string curl = flagValue(argc, argv, "curl", "/usr/bin/curl");

    // Runs inside this process for the whole benchmark; its port is chosen at construction, so the
    // URL can only be built afterwards.
    UploadSink sink;
    const std::string url = "http://127.0.0.1:" + std::to_string(sink.port()) + "/2/t/add_pic";
    // The process id keeps the files of runs at the same time apart.
    const fs::path dir = fs::temp_directory_path() / ("bench_upload." + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto curlArgs = [&](const fs::path& file) {
        return std::vector<std::string>{
            curl, "-sS", "-F", "pic=@" + file.string(), "-F", "status=benchmark", url};
    };
    const auto postpicArgs = [&](const fs::path& file) {
        return std::vector<std::string>{postpic, url, file.string()};
    };

    // Each client's start: its peak for an upload of one byte.
    const fs::path tiny = dir / "tiny.png";
    writeRandomFile(tiny, 1);
    Client curlStart{"curl -F", curlArgs(tiny), {}};
    Client postpicStart{"Postpic", postpicArgs(tiny), {}};
    // Three uploads each, in turn, so that the medians below drop a single outlier in either
    // direction.
    for (int i = 0; i < 3; ++i)
        if (!runOnce(curlStart, sink, 1) || !runOnce(postpicStart, sink, 1)) return 1;
    const double curlBase = BenchMedian(curlStart.peaks());
    const double postpicBase = BenchMedian(postpicStart.peaks());
    std::printf("start (peak of a 1-byte upload): curl -F %.1f MiB, Postpic %.1f MiB\n", curlBase,
                postpicBase);

    std::vector<std::uint64_t> mebibytes;
    std::stringstream list(sizes);
    // "256,1024" becomes 256 and 1024; an empty list leaves no sizes to measure.
    for (std::string item; std::getline(list, item, ',');) mebibytes.push_back(std::stoull(item));
    int status = 0;
    for (const std::uint64_t mb : mebibytes) {
        // Mebibytes to bytes: 256 becomes 268,435,456.
        const std::uint64_t bytes = mb << 20;
        const fs::path file = dir / ("pic" + std::to_string(mb) + ".png");
        writeRandomFile(file, bytes);
        warm(file);
        Client c{"curl -F", curlArgs(file), {}};
        Client p{"Postpic", postpicArgs(file), {}};
        // One unmeasured upload each, then rounds in turn, each client first every other round.
        Client warmCurl = c, warmPostpic = p;
        // The copies gather these runs in their own vectors, so the warm-up stays out of the
        // medians of c and p; a failure here skips the rounds.
        bool ok = runOnce(warmCurl, sink, bytes) && runOnce(warmPostpic, sink, bytes);
        for (int i = 0; i < reps && ok; ++i) {
            Client& first = i % 2 == 0 ? c : p;
            Client& second = i % 2 == 0 ? p : c;
            // If the first client fails, the second is not started, and the loop ends.
            ok = runOnce(first, sink, bytes) && runOnce(second, sink, bytes);
            if (ok)
                std::printf("%s round %d: curl -F %.3f s %.1f MiB | Postpic %.3f s %.1f MiB\n",
                            (std::to_string(mb) + "MiB").c_str(), i + 1, c.runs.back().seconds,
                            c.runs.back().peakMiB, p.runs.back().seconds, p.runs.back().peakMiB);
            std::fflush(stdout);
        }
        // Removed before the next size is written, so the disk holds one large file at a time.
        fs::remove(file);
        if (!ok) {
            // A failed size prints no results but does not stop the remaining ones; the exit code
            // stays 1 whatever they do.
            status = 1;
            continue;
        }
        const std::string tag = std::to_string(mb) + "MiB";
        const double cw = BenchMedian(c.walls()), pw = BenchMedian(p.walls());
        // With a median peak of 42 MiB and a start of 30 MiB, 12 MiB are put down to the upload
        // itself.
        const double cAbove = BenchMedian(c.peaks()) - curlBase;
        const double pAbove = BenchMedian(p.peaks()) - postpicBase;
        std::printf(
            "%s, medians of %d rounds: wall Postpic %.3f s, curl -F %.3f s = %.2fx (goal <= 1.00) "
            "| peak above start Postpic %.1f MiB, curl -F %.1f MiB (goal <= 32 MiB)\n",
            tag.c_str(), reps, pw, cw, pw / cw, pAbove, cAbove);
        // Machine-readable, for scripts/bench.sh: ours, then the reference.
        std::printf("RESULT postpic_wall_s_%s %.6f %.6f\n", tag.c_str(), pw, cw);
        std::printf("RESULT postpic_peak_above_start_mib_%s %.3f %.3f\n", tag.c_str(), pAbove,
                    cAbove);
    }
    fs::remove_all(dir);
    return status;
}
