// 1000 sequential httpGet calls (a new request object each, as the client makes
// them) against 1000 GETs on one reused libcurl easy handle, same local server,
// same address; prints the ratio of the two at the end.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "client/clsQuillo.h"
#include "http/UrlForWire.h"

namespace {

// Both benchmarks make this many calls per timed iteration, so a reported time covers a whole
// batch: 250 ms means 250 µs per call.
constexpr int kCalls = 1000;

// The constructor returns only once the server is running, so a client can connect as soon as it
// has the object. The serving thread captures this, so the object must stay at one address until
// the destructor has joined the thread.
struct LocalServer {
    LocalServer() {
        server.Get("/2/t/home_timeline.json",
                   [](const httplib::Request&, httplib::Response& res) {
                       res.set_content(R"({"statuses":[],"total_number":0})",
                                       "application/json; charset=utf-8");
                   });
        // Without it Nagle holds the body behind the headers on a kept-alive connection.
        server.set_tcp_nodelay(true);
        port = server.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks until stop() is called, hence the separate thread. Binding
        // comes first because it yields the port that the clients' addresses need.
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
    }
    ~LocalServer() {
        // stop() makes listen_after_bind return; without it the join would wait forever.
        server.stop();
        thread.join();
    }
    httplib::Server server;
    int port = 0;
    std::thread thread;
};

// Started on first use, through makeClient, then shared by both benchmarks and destroyed at
// program exit.
LocalServer& localServer() {
    static LocalServer server;
    return server;
}

clsQuillo makeClient() {
    clsQuillo client;
    // arg() fills in only %1; {0} stays in the string as the place for the request path.
    client.c_baseUrl = QStringLiteral("http://127.0.0.1:%1/2/{0}").arg(localServer().port);
    client.c_access_Token = QStringLiteral("abcdefTOKEN");
    return client;
}

ParamDict makeParams() {
    ParamDict param;
    param.add(QStringLiteral("count"), QStringLiteral("20"));
    param.add(QStringLiteral("page"), QStringLiteral("1"));
    return param;
}

const QString kPath = QStringLiteral("t/home_timeline.json");

void BM_HttpGet(benchmark::State& state) {
    clsQuillo client = makeClient();
    const ParamDict param = makeParams();
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) bytes += client.httpGet(kPath, &param, true).size();
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// libcurl may deliver one body in several pieces, so each is appended. Returning anything but the
// full byte count would make libcurl abort the transfer with a write error.
size_t collect(char* data, size_t size, size_t count, void* userdata) {
    static_cast<std::string*>(userdata)->append(data, size * count);
    return size * count;
}

void BM_ReusedEasyHandle(benchmark::State& state) {
    const clsQuillo client = makeClient();
    const ParamDict param = makeParams();
    // Built with the client's own functions so that both sides ask for the same address, and
    // before the loop, so this work is not timed.
    const QByteArray url =
        UrlForWire(client.requestUrl(kPath, true) + u'&' + client.BuildPostContent(param));
    CURL* h = curl_easy_init();
    std::string body;
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            // collect only appends: without this, the second 32-byte answer would add 64 to the
            // total.
            body.clear();
            if (curl_easy_perform(h) != CURLE_OK) state.SkipWithError("transfer failed");
            bytes += body.size();
        }
    }
    curl_easy_cleanup(h);
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// Repeated and interleaved, so that load from elsewhere on the machine hits both alike.
BENCHMARK(BM_HttpGet)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReusedEasyHandle)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions, the library also passes mean and deviation rows; only the median is
        // kept, keyed by the bare function name without suffixes such as "/real_time".
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    // Done before the first benchmark starts the server thread, as global initialisation belongs
    // ahead of other threads.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Interleaving on by default; a flag given on the command line still wins.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    // Placed right after the program name, because the last occurrence of a flag takes effect.
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by a filter has no entry, so operator[] yields 0 and the ratio is not
    // printed. Medians of 240 ms and 200 ms print 1.20x.
    const double get = reporter.times["BM_HttpGet"];
    const double reused = reporter.times["BM_ReusedEasyHandle"];
    if (get > 0 && reused > 0)
        std::printf(
            "httpGet / reused easy handle, %d calls each, medians: %.3f ms / %.3f ms = %.2fx (goal "
            "<= 1.20x)\n",
            kCalls, get, reused, get / reused);
    benchmark::Shutdown();
    return 0;
}
