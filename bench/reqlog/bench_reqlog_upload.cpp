// A Postpic of a large file with the request log on against the same upload
// with it off, each its own process, to the same local sink, alternating:
// wall time and peak RSS, medians.
//
//   bench_reqlog_upload [--size-mb=256] [--reps=5]
// Prints "RESULT <name> <with log> <without log>" lines.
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
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchFlags.h"
#include "BenchMedian.h"
#include "UploadSink.h"

namespace {

namespace fs = std::filesystem;

// status is the raw value from wait4, to be read with WIFEXITED and WEXITSTATUS.
struct Child {
    double seconds;
    double peakMiB;
    int status;
};

// Runs a program to its end and measures it from outside. The first element is the path handed to
// execv, which does no PATH search, and the pointers in args borrow from argv, which outlives the
// call.
Child runChild(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Started before the fork, so the time covers process creation, exec and exit as well as the
    // upload.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::execv(args[0], args.data());
        // Reached only if execv failed. _exit leaves the stdio buffers copied from the parent
        // unflushed, and the 127 reaches main as a failed run.
        std::perror(args[0]);
        ::_exit(127);
    }
    // wait4 reports the usage of this one child, so an earlier, larger child cannot raise its
    // peak. ru_maxrss is in KiB on Linux: 51200 gives 50 MiB.
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {seconds, usage.ru_maxrss / 1024.0, status};
}

// Fills the file with a xorshift sequence from a fixed seed, so each run uploads the same bytes.
// The seed must not be zero, since the shifts would then yield zeros forever.
void writeFile(const fs::path& path, std::uint64_t bytes) {
    std::ofstream out(path, std::ios::binary);
    std::vector<std::uint64_t> block(1 << 17);
    std::uint64_t x = 0x9e3779b97f4a7c15ull;
    for (std::uint64_t done = 0; done < bytes;) {
        for (auto& w : block) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            w = x;
        }
        // A block is 131,072 words of 8 bytes, 1 MiB; the last write is cut to what is left, so
        // the size is exact.
        const std::uint64_t n = std::min<std::uint64_t>(bytes - done, block.size() * 8);
        out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(n));
        done += n;
    }
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    const int sizeMiB = std::atoi(BenchFlag(argc, argv, "size-mb", "256").c_str());
    const int reps = std::max(1, std::atoi(BenchFlag(argc, argv, "reps", "5").c_str()));
    const fs::path self = fs::canonical("/proc/self/exe");
    // The helper is looked up beside this executable, so the working directory does not matter.
    const std::string child = (self.parent_path() / "reqlog_postpic").string();
    const fs::path file =
        fs::temp_directory_path() / ("bench-reqlog-" + std::to_string(::getpid()) + ".png");
    // Widened before the shift: 2048 MiB would already overflow an int.
    writeFile(file, std::uint64_t(sizeMiB) << 20);

    UploadSink sink;
    const std::string url = "http://127.0.0.1:" + std::to_string(sink.port()) + "/upload";
    std::vector<double> wallOn, wallOff, rssOn, rssOff;
    runChild({child, url, file.string(), "off"});  // the file into the page cache
    int failures = 0;
    for (int i = 0; i < reps; ++i) {
        for (const char* mode : {"on", "off"}) {
            const Child run = runChild({child, url, file.string(), mode});
            // A child that was killed or returned nonzero stays out of the medians, and its
            // failure later suppresses the RESULT lines. The loop still goes on, so that the file
            // gets removed.
            if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
                std::fprintf(stderr, "run with the log %s failed\n", mode);
                ++failures;
                continue;
            }
            const bool on = std::strcmp(mode, "on") == 0;
            (on ? wallOn : wallOff).push_back(run.seconds);
            (on ? rssOn : rssOff).push_back(run.peakMiB);
            std::printf("run %d log %-3s wall %.3f s peak RSS %.1f MiB\n", i + 1, mode, run.seconds,
                        run.peakMiB);
        }
    }
    fs::remove(file);
    if (failures || wallOn.empty() || wallOff.empty()) return 1;
    const std::string tag = std::to_string(sizeMiB) + "MiB";
    std::printf("RESULT reqlog_upload_wall_s_%s %.4f %.4f\n", tag.c_str(), BenchMedian(wallOn),
                BenchMedian(wallOff));
    std::printf("RESULT reqlog_upload_peak_rss_mib_%s %.2f %.2f\n", tag.c_str(), BenchMedian(rssOn),
                BenchMedian(rssOff));
    return 0;
}
