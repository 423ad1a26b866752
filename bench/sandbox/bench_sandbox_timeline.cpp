// One timeline read (t/home_timeline, page 1 of 20, answer built as JSON)
// with 0, 20 (one page), 1,000 and 10,000 statuses stored, sizes taken in
// turn in each repetition. A read should cost what its page costs.
//   bench_sandbox_timeline [--reps=N]
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "BenchMedian.h"
#include "sandbox/ApiCalls.h"
#include "sandbox/SandboxUser.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Store {
    explicit Store(size_t statuses)
        : context{AuthRegistry(SandboxConfig{}, SandboxUser::kUid, systemSeconds),
                  StatusStore(systemSeconds), LoginThrottle(systemSeconds),
                  "http://127.0.0.1:8460"} {
        for (size_t i = 0; i < statuses; ++i)
            context.statuses.addStatus(SandboxUser::kUid,
                                       QStringLiteral("第%1条：一条用来读的Quillo").arg(i));
        input.fields.add("count", QStringLiteral("20"));
        input.fields.add("page", QStringLiteral("1"));
    }
    SandboxContext context;
    RequestInput::ApiInput input;
};

// Microseconds a read, over at least 0.2 s of reads.
double readMicroseconds(Store& store) {
    const ApiHandler read = apiHandler("t/home_timeline");
    const ApiCall call{store.context, store.input, SandboxUser::kUid};
    size_t reads = 0;
    size_t checksum = 0;
    const auto start = Clock::now();
    auto now = start;
    while (now - start < std::chrono::milliseconds(200)) {
        for (int i = 0; i < 50; ++i) checksum += read(call).size();
        reads += 50;
        now = Clock::now();
    }
    if (checksum == 0) std::printf("?");
    return std::chrono::duration<double, std::micro>(now - start).count() / double(reads);
}

}  // namespace

int main(int argc, char** argv) {
    int reps = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--reps=", 7) == 0) reps = std::max(1, std::atoi(argv[i] + 7));
    }
    const size_t sizes[] = {0, 20, 1000, 10000};
    std::map<size_t, std::unique_ptr<Store>> stores;
    for (const size_t size : sizes) stores[size] = std::make_unique<Store>(size);
    std::map<size_t, std::vector<double>> times;
    for (int rep = 0; rep < reps; ++rep) {
        for (const size_t size : sizes) times[size].push_back(readMicroseconds(*stores[size]));
    }
    for (const size_t size : sizes) {
        std::printf("%5zu stored: %.2f us a read, %.0f reads/s\n", size, BenchMedian(times[size]),
                    1e6 / BenchMedian(times[size]));
    }
    // Against one page's worth stored: with none the page is empty, and an
    // empty answer costs less than a full one at any store size.
    std::printf("RESULT sandbox_timeline_read_us_1k %.4f %.4f\n", BenchMedian(times[1000]),
                BenchMedian(times[20]));
    std::printf("RESULT sandbox_timeline_read_us_10k %.4f %.4f\n", BenchMedian(times[10000]),
                BenchMedian(times[20]));
    return 0;
}
