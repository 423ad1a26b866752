// Many clients publishing and reading the timeline at once, on kept-alive
// connections: the sandbox against a trivial server on the same HTTP library
// (TCP_NODELAY, fixed answers), measured in alternating rounds of one run.
// Prints requests/s and p99 latency per client count, and checks that every
// status the sandbox accepted is in its timeline.
//   bench_sandbox_load [--reps=N] [--requests=N]
#include <httplib.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "SandboxLogin.h"
#include "sandbox/SandboxServer.h"

namespace {

using Clock = std::chrono::steady_clock;

// One publish for every three timeline reads.
constexpr int kReadsPerPublish = 3;

// The result of one thread, and after merging that of a whole round. Latencies include failed
// requests, so latenciesMs has sent entries, not answered ones.
struct Round {
    double seconds = 0;
    std::vector<double> latenciesMs;
    size_t sent = 0;
    size_t answered = 0;                     // with 200
    std::vector<qint64> accepted;            // ids of published statuses
    std::map<std::string, size_t> failures;  // by status or transport error
};

// The same library with its defaults, TCP_NODELAY on, and fixed answers.
class TrivialServer {
public:
    // The handlers are registered before the thread starts to listen. Binding first makes the port
    // known at once, and the wait for is_running() keeps a caller from connecting, or the
    // destructor from stopping, before the server runs.
    TrivialServer() {
        m_http.set_tcp_nodelay(true);
        m_http.Post("/2/t/add.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"id":1,"text":"ok"})", "application/json");
        });
        m_http.Get("/2/t/home_timeline.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"statuses":[],"total_number":0})", "application/json");
        });
        m_port = m_http.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_http.listen_after_bind(); });
        while (!m_http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TrivialServer() {
        // The thread sits in listen_after_bind() until stop() is called, so the join has to come
        // second.
        m_http.stop();
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    httplib::Server m_http;
    std::thread m_thread;
    int m_port = 0;
};

// Gives 0 for a body that is not JSON or has no numeric id. toInteger keeps all 64 bits, where a
// double would round ids above 2^53.
qint64 idOf(const std::string& body) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(body))
        .object()
        .value("id")
        .toInteger(0);
}

// Runs one thread per client, each with its own connection and perClient requests in sequence, and
// merges their results. The threads wait at a gate until all of them exist, so the load begins at
// full width and thread creation is not timed.
Round runClients(int port, const std::string& token, int clients, int perClient) {
    // Sized before the threads start and not resized later, so each thread can write to its own
    // element without a lock.
    std::vector<Round> each(static_cast<size_t>(clients));
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    const std::string add = "/2/t/add.json?access_token=" + token;
    const std::string read = "/2/t/home_timeline.json?access_token=" + token + "&count=20";
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            Round& mine = each[static_cast<size_t>(c)];
            mine.latenciesMs.reserve(static_cast<size_t>(perClient));
            httplib::Client cli("127.0.0.1", port);
            cli.set_keep_alive(true);
            // Without this, small requests could be held back by Nagle's algorithm and the latency
            // would show that delay.
            cli.set_tcp_nodelay(true);
            cli.set_read_timeout(60, 0);
            ++ready;
            while (!go) std::this_thread::yield();
            for (int i = 0; i < perClient; ++i) {
                const auto start = Clock::now();
                // Requests 0, 4, 8 and so on publish and the rest read. With 125 requests per
                // client that is 32 publishes and 93 reads.
                const bool publish = i % (kReadsPerPublish + 1) == 0;
                const auto res =
                    publish ? cli.Post(add.c_str(),
                                       "status=load " + std::to_string(c) + "-" + std::to_string(i),
                                       "application/x-www-form-urlencoded")
                            : cli.Get(read.c_str());
                // Taken before the status is checked, so a slow failure shows in the percentiles
                // too.
                mine.latenciesMs.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                ++mine.sent;
                if (!res || res->status != 200) {
                    // The text is the key under which failures are grouped. Cutting the body to 80
                    // characters keeps a long error page from flooding the report.
                    ++mine.failures[res ? std::to_string(res->status) + " " +
                                              res->body.substr(0, 80)
                                        : httplib::to_string(res.error())];
                    continue;
                }
                ++mine.answered;
                // An unreadable id is kept as 0, so it counts as accepted and shows up as missing
                // unless the timeline lists a 0.
                if (publish) mine.accepted.push_back(idOf(res->body));
            }
        });
    }
    while (ready < clients) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Read before the gate opens, so no request can start ahead of the clock. It stops when the
    // slowest client is done. The clients connect on their first request, so connecting is part of
    // the time.
    const auto start = Clock::now();
    go = true;
    for (auto& t : threads) t.join();
    Round all;
    all.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // All threads have been joined, so their results can be read without locking.
    for (Round& r : each) {
        all.latenciesMs.insert(all.latenciesMs.end(), r.latenciesMs.begin(), r.latenciesMs.end());
        all.accepted.insert(all.accepted.end(), r.accepted.begin(), r.accepted.end());
        all.sent += r.sent;
        all.answered += r.answered;
        for (const auto& [what, n] : r.failures) all.failures[what] += n;
    }
    return all;
}

// How many of the accepted ids the timeline lists.
size_t foundInTimeline(int port, const std::string& token, const std::vector<qint64>& accepted) {
    httplib::Client cli("127.0.0.1", port);
    std::set<qint64> listed;
    // Reads pages of 100 until one is empty or fails, at most 100,000 statuses. A failed page ends
    // the search, and ids listed after it count as not found.
    for (int page = 1; page <= 1000; ++page) {
        const auto res = cli.Get(("/2/t/home_timeline.json?access_token=" + token +
                                  "&count=100&page=" + std::to_string(page))
                                     .c_str());
        if (!res || res->status != 200) break;
        const QJsonArray statuses = QJsonDocument::fromJson(QByteArray::fromStdString(res->body))
                                        .object()
                                        .value("statuses")
                                        .toArray();
        if (statuses.isEmpty()) break;
        for (const auto& status : statuses)
            listed.insert(status.toObject().value("id").toInteger());
    }
    return static_cast<size_t>(std::count_if(accepted.begin(), accepted.end(),
                                             [&](qint64 id) { return listed.count(id) != 0; }));
}

// Takes the value at index p * n of the sorted list, without interpolation: 32,000 latencies at
// 0.99 give index 31,680, with 319 values after it. The index is held to the last element for p =
// 1, and an empty list gives 0. The list is passed by value because it gets sorted.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * double(values.size())))];
}

// Three values give index 1, the middle one; for an even count it is the upper of the two middle
// values.
double median(std::vector<double> values) { return percentile(std::move(values), 0.5); }

// One entry per round, so the printed p99 is the median of the rounds' p99 values, not a
// percentile over all requests.
struct Figures {
    std::vector<double> rate, p99;
};

}  // namespace

int main(int argc, char** argv) {
    int reps = 3;
    int requests = 32000;  // a round's requests, a quarter of them publishes
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--reps=", 7) == 0) reps = std::max(1, std::atoi(argv[i] + 7));
        if (std::strncmp(argv[i], "--requests=", 11) == 0)
            requests = std::max(64, std::atoi(argv[i] + 11));
    }
    // Totals over the sandbox rounds of all client counts; the trivial server's requests are not
    // added.
    size_t sent = 0, answered = 0, accepted = 0, found = 0;
    for (const int clients : {16, 64, 256}) {
        // The division drops the remainder: 1,000 requests over 16 clients make 62 each, 992 in
        // all.
        const int perClient = requests / clients;
        Figures ours, reference;
        for (int rep = 0; rep < reps; ++rep) {
            {
                // A fresh sandbox each round: its store holds 10,000 statuses.
                SandboxServer sandbox(benchConfig());
                // The port comes from the return value, as the sandbox was not given a fixed one.
                const int port = sandbox.start(0);
                const std::string token = sandboxToken(port, benchConfig());
                if (token.empty()) {
                    std::fprintf(stderr, "no token from the sandbox\n");
                    return 1;
                }
                const Round r = runClients(port, token, clients, perClient);
                for (const auto& [what, n] : r.failures)
                    std::printf("  %d clients: %zu requests failed: %s\n", clients, n,
                                what.c_str());
                // The rate is based on requests sent, failed ones included.
                ours.rate.push_back(double(r.sent) / r.seconds);
                ours.p99.push_back(percentile(r.latenciesMs, 0.99));
                sent += r.sent;
                answered += r.answered;
                accepted += r.accepted.size();
                // Has to happen inside this block, while the sandbox and its store still exist.
                // The round's clock has already stopped, so these reads cost no measured time.
                found += foundInTimeline(port, token, r.accepted);
            }
            {
                // Created after the sandbox's block has ended, so the two servers do not compete
                // for the processor. Its handlers ignore the token, so any text will do.
                TrivialServer trivial;
                const Round r = runClients(trivial.port(), "x", clients, perClient);
                for (const auto& [what, n] : r.failures)
                    std::printf("  %d clients, trivial server: %zu requests failed: %s\n", clients,
                                n, what.c_str());
                reference.rate.push_back(double(r.sent) / r.seconds);
                reference.p99.push_back(percentile(r.latenciesMs, 0.99));
            }
        }
        // The rate is turned around for the RESULT line below: 20,000 requests/s become 50 us per
        // request.
        const double oursRate = median(ours.rate), refRate = median(reference.rate);
        const double oursP99 = median(ours.p99), refP99 = median(reference.p99);
        std::printf(
            "%3d clients: sandbox %8.0f requests/s p99 %7.2f ms | trivial %8.0f requests/s "
            "p99 %7.2f ms\n",
            clients, oursRate, oursP99, refRate, refP99);
        // Time per request, so that lower is better as in every row.
        std::printf("RESULT sandbox_load_us_per_request_%d %.3f %.3f\n", clients, 1e6 / oursRate,
                    1e6 / refRate);
        std::printf("RESULT sandbox_load_p99_ms_%d %.3f %.3f\n", clients, oursP99, refP99);
    }
    std::printf(
        "sandbox: %zu requests sent, %zu answered 200; %zu statuses accepted, %zu of them "
        "in the timeline\n",
        sent, answered, accepted, found);
    // Both pairs are equal when nothing was lost. A difference shows in these lines and not in the
    // exit code.
    std::printf("RESULT sandbox_load_sent_vs_answered %zu %zu\n", sent, answered);
    std::printf("RESULT sandbox_load_accepted_vs_in_timeline %zu %zu\n", accepted, found);
    return 0;
}
