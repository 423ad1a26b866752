// Postpic of a large file against `curl -F pic=@file` of the same file, both to
// the same local sink, each run as its own process: wall time and peak RSS.
//
//   bench_upload [--size-mb=256,1024] [--reps=5] [--postpic=PATH] [benchmark flags]
#include <benchmark/benchmark.h>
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
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "UploadSink.h"

namespace {

namespace fs = std::filesystem;

struct Run {
    double seconds;
    double peakMiB;
};

struct ChildResult {
    double seconds;
    long maxRssKiB;
    int status;
};

// fork/exec with stdout to /dev/null; wall time and the child's own peak RSS.
ChildResult runChild(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        std::FILE* null = std::freopen("/dev/null", "w", stdout);
        (void)null;
        ::execv(args[0], args.data());
        std::perror(args[0]);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {seconds, usage.ru_maxrss, status};
}

void writeRandomFile(const fs::path& path, std::uint64_t bytes) {
    std::ofstream out(path, std::ios::binary);
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
    std::uint64_t x = 0x9e3779b97f4a7c15ull;
    for (std::uint64_t done = 0; done < bytes;) {
        for (auto& w : block) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            w = x;
        }
        const std::uint64_t n = std::min<std::uint64_t>(bytes - done, block.size() * 8);
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
        done += n;
    }
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Reads the file once so that both clients find it in the page cache.
void warm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buf(1 << 20);
    while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0) {
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::map<std::string, std::vector<Run>> g_runs;

void measure(benchmark::State& state, const std::string& key, std::vector<std::string> argv,
             const UploadSink& sink, std::uint64_t minBody) {
    for (auto _ : state) {
        const ChildResult r = runChild(argv);
        if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0) {
            state.SkipWithError("client failed");
            return;
        }
        if (sink.lastBodyBytes() < minBody) {
            state.SkipWithError("the sink did not receive the whole file");
            return;
        }
        state.SetIterationTime(r.seconds);
        g_runs[key].push_back({r.seconds, r.maxRssKiB / 1024.0});
    }
    std::vector<double> rss;
    for (const Run& run : g_runs[key]) rss.push_back(run.peakMiB);
    state.counters["peak_rss_MiB"] = median(rss);
}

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
    const std::string curl = flagValue(argc, argv, "curl", "/usr/bin/curl");
    benchmark::Initialize(&argc, argv);

    UploadSink sink;
    const std::string url = "http://127.0.0.1:" + std::to_string(sink.port()) + "/2/t/add_pic";
    const fs::path dir = fs::temp_directory_path() / ("bench_upload." + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path tiny = dir / "tiny.png";
    writeRandomFile(tiny, 1);

    // The process's own footprint: Qt, libcurl and an upload of one byte.
    std::vector<double> baseRuns;
    for (int i = 0; i < 3; ++i)
        baseRuns.push_back(runChild({postpic, url, tiny.string()}).maxRssKiB / 1024.0);
    const double baseline = median(baseRuns);

    std::vector<std::uint64_t> mebibytes;
    std::stringstream list(sizes);
    for (std::string item; std::getline(list, item, ',');) mebibytes.push_back(std::stoull(item));
    for (const std::uint64_t mb : mebibytes) {
        const std::uint64_t bytes = mb << 20;
        const fs::path file = dir / ("pic" + std::to_string(mb) + ".png");
        writeRandomFile(file, bytes);
        warm(file);
        const std::string tag = std::to_string(mb) + "MiB";
        benchmark::RegisterBenchmark(("curl_F/" + tag).c_str(),
                                     [=, &sink](benchmark::State& s) {
                                         measure(s, "curl/" + tag,
                                                 {curl, "-sS", "-F", "pic=@" + file.string(), url},
                                                 sink, bytes);
                                     })
            ->Iterations(reps)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            ("Postpic/" + tag).c_str(),
            [=, &sink](benchmark::State& s) {
                measure(s, "postpic/" + tag, {postpic, url, file.string()}, sink, bytes);
            })
            ->Iterations(reps)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nbaseline peak RSS of bench_postpic (1-byte file): %.1f MiB\n", baseline);
    for (const std::uint64_t mb : mebibytes) {
        const std::string tag = std::to_string(mb) + "MiB";
        const auto& c = g_runs["curl/" + tag];
        const auto& p = g_runs["postpic/" + tag];
        if (c.empty() || p.empty()) continue;
        std::vector<double> cw, pw, cr, pr;
        for (const Run& r : c) cw.push_back(r.seconds), cr.push_back(r.peakMiB);
        for (const Run& r : p) pw.push_back(r.seconds), pr.push_back(r.peakMiB);
        const double wallRatio = median(pw) / median(cw);
        const double rssRatio = (median(pr) - baseline) / static_cast<double>(mb);
        std::printf(
            "%s: curl -F %.3f s, %.1f MiB | Postpic %.3f s, %.1f MiB | wall %.2fx curl (goal <= "
            "1.10) | RSS above baseline %.2fx file (goal <= 1.20)\n",
            tag.c_str(), median(cw), median(cr), median(pw), median(pr), wallRatio, rssRatio);
        // Machine-readable, for scripts/bench.sh: ours, then the reference.
        std::printf("RESULT postpic_wall_s_%s %.6f %.6f\n", tag.c_str(), median(pw), median(cw));
        std::printf("RESULT postpic_rss_above_baseline_mib_%s %.3f %.3f\n", tag.c_str(),
                    median(pr) - baseline, static_cast<double>(mb));
    }
    fs::remove_all(dir);
    return 0;
}
