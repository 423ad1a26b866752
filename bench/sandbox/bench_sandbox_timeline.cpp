// One timeline read (GET t/home_timeline over a kept-alive connection, page
// of 20) of the first, the middle and the last page of 1,000,000 stored
// statuses, in a database file as the run command keeps it, pages taken in
// turn in each repetition. Any page should cost what the first does. The
// store is filled through the store itself, then the sandbox started on it.
//   bench_sandbox_timeline [--reps=N] [--statuses=N]
#include <unistd.h>

#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include <httplib.h>

#include "BenchMedian.h"
#include "SandboxLogin.h"
#include "sandbox/SandboxServer.h"
#include "sandbox/SandboxUser.h"

namespace {

using Clock = std::chrono::steady_clock;

// Microseconds a read of that page, over at least 0.2 s of reads.
double readMicroseconds(httplib::Client& cli, const std::string& token, int page) {
    const std::string target =
        "/2/t/home_timeline.json?count=20&page=" + std::to_string(page) + "&access_token=" + token;
    size_t reads = 0;
    size_t checksum = 0;
    const auto start = Clock::now();
    auto now = start;
    while (now - start < std::chrono::milliseconds(200)) {
        for (int i = 0; i < 20; ++i) {
            const auto res = cli.Get(target.c_str());
            checksum += res && res->status == 200 ? res->body.size() : 0;
        }
        reads += 20;
        now = Clock::now();
    }
    if (checksum == 0) std::printf("?");
    return std::chrono::duration<double, std::micro>(now - start).count() / double(reads);
}

}  // namespace

int main(int argc, char** argv) {
    int reps = 5;
    int statuses = 1000000;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--reps=", 7) == 0) reps = std::max(1, std::atoi(argv[i] + 7));
        if (std::strncmp(argv[i], "--statuses=", 11) == 0)
            statuses = std::max(40, std::atoi(argv[i] + 11));
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_timeline_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    SandboxOptions options;
    options.databasePath = (folder / "sandbox.db").string();
    {
        SandboxContext context(benchConfig(), systemSeconds, options);
        const auto fillStart = Clock::now();
        for (int i = 0; i < statuses; ++i)
            context.statuses.addStatus(SandboxUser::kUid,
                                       QStringLiteral("第%1条：一条用来读的Quillo").arg(i));
        std::printf("stored %d statuses in %.1f s\n", statuses,
                    std::chrono::duration<double>(Clock::now() - fillStart).count());
    }
    {
        const auto startAt = Clock::now();
        SandboxServer sandbox(benchConfig(), systemSeconds, options);
        const int port = sandbox.start(0);
        std::printf("sandbox started on them in %.2f s\n",
                    std::chrono::duration<double>(Clock::now() - startAt).count());
        const std::string token = sandboxToken(port, benchConfig());
        if (token.empty()) {
            std::printf("no token\n");
            return 1;
        }
        httplib::Client cli("127.0.0.1", port);
        cli.set_keep_alive(true);
        const int lastPage = (statuses + 19) / 20;
        const std::map<const char*, int> pages{
            {"first", 1}, {"middle", lastPage / 2}, {"last", lastPage}};
        std::map<std::string, std::vector<double>> times;
        for (int rep = 0; rep < reps; ++rep) {
            for (const auto& [name, page] : pages)
                times[name].push_back(readMicroseconds(cli, token, page));
        }
        for (const auto& [name, page] : pages)
            std::printf("page %7d (%s): %.2f us a read\n", page, name, BenchMedian(times[name]));
        std::printf("RESULT sandbox_timeline_middle_page_us %.4f %.4f\n",
                    BenchMedian(times["middle"]), BenchMedian(times["first"]));
        std::printf("RESULT sandbox_timeline_last_page_us %.4f %.4f\n", BenchMedian(times["last"]),
                    BenchMedian(times["first"]));
    }
    std::filesystem::remove_all(folder);
    return 0;
}
