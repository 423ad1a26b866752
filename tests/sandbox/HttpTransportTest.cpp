// The transport on its own, with deadlines short enough to run out in a
// test: what it does with clients that stall, trickle or never read, and
// with more clients than it may hold.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sandbox/HttpTransport.h"
#include "tests/support/RawExchange.h"

namespace {

using namespace std::chrono_literals;
using Refusal = HttpTransport::Refusal;

const std::string kTimedOut =
    "HTTP/1.1 408 Refused\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

class Transport : public ::testing::Test {
protected:
    void start(size_t maxConnections = 0) {
        HttpTransport::Settings settings;
        settings.headTimeout = 300ms;
        settings.grace = 300ms;
        settings.minBodyBytesPerSecond = 10000;
        settings.minAnswerBytesPerSecond = 10'000'000;
        settings.drainTime = 200ms;
        settings.eventLoops = 1;
        settings.workers = 2;
        settings.maxConnections = maxConnections;
        // Those finished later are taken on the event loop, or on a worker.
        settings.answersAtOnce = [](const SandboxRequest& req) {
            return req.path.rfind("/later/loop", 0) == 0;
        };
        m_transport = std::make_unique<HttpTransport>(
            settings,
            [this](SandboxRequest& req, SandboxResponse& res, LaterAnswer& later) {
                if (req.path.rfind("/later", 0) == 0) return answerLater(req, res, later);
                res.status = 200;
                if (req.path == "/big") {
                    res.setContent(std::string(16u * 1024 * 1024, 'b'), "text/plain");
                } else {
                    res.setContent(req.path + " " + std::to_string(req.body.size()), "text/plain");
                }
            },
            [](Refusal refusal, std::string_view) {
                return "HTTP/1.1 " + std::to_string(HttpTransport::statusOf(refusal)) +
                       " Refused\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
            });
        m_port = m_transport->bind("127.0.0.1", 0);
        ASSERT_GT(m_port, 0);
        m_thread = std::thread([this] { m_transport->run(); });
        while (!m_transport->isRunning()) std::this_thread::sleep_for(1ms);
    }

    void TearDown() override {
        if (m_transport) m_transport->stop();
        if (m_thread.joinable()) m_thread.join();
        std::lock_guard lock(m_resumersMutex);
        for (std::thread& resumer : m_resumers) resumer.join();
    }

    // /later/{loop|worker}/{now|MS}: taken on the loop or a worker, and
    // resumed before the responder returns, or MS later from another thread.
    void answerLater(const SandboxRequest& req, SandboxResponse& res, LaterAnswer& later) {
        const std::string path = req.path;
        const std::string when = path.substr(path.rfind('/') + 1);
        const LaterAnswer::Resume resume = later.take();
        later.then([&res] { res.setHeader("X-Then", "ran"); });
        const auto fill = [&res, path] {
            res.status = 200;
            res.setContent(path + " later", "text/plain");
        };
        if (when == "now") return resume(fill);
        const auto delay = std::chrono::milliseconds(std::stoi(when));
        std::lock_guard lock(m_resumersMutex);
        m_resumers.emplace_back([this, resume, fill, delay] {
            std::this_thread::sleep_for(delay);
            resume(fill);
            ++m_resumed;
        });
    }

    // Whether the transport holds no connection any more, within a few seconds.
    bool allClosed() const {
        for (int i = 0; i < 500 && m_transport->openConnections() > 0; ++i)
            std::this_thread::sleep_for(10ms);
        return m_transport->openConnections() == 0;
    }

    std::string post(const std::string& path, size_t length) const {
        return "POST " + path +
               " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
    }

    std::unique_ptr<HttpTransport> m_transport;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_resumersMutex;
    std::vector<std::thread> m_resumers;
    std::atomic<int> m_resumed{0};
};

TEST_F(Transport, ClientsThatStallAreRefusedOrClosed) {
    start();
    const struct {
        const char* label;
        std::string sent;
        std::string answer;  // all that comes back before the close
    } cases[] = {
        {"nothing sent", "", ""},
        {"half a head", "GET / HTTP/1.1\r\nHost:", kTimedOut},
        {"half a body", post("/", 1000) + std::string(500, 'x'), kTimedOut},
        {"a request, then half a head", "GET /a HTTP/1.1\r\nHost: x\r\n\r\nGET /b HTTP/1.1\r\n",
         "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nContent-Type: text/plain\r\nKeep-Alive: "
         "timeout=1, max=5\r\n\r\n/a 0" +
             kTimedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RawConnection client(m_port, 5000);
        ASSERT_TRUE(client.send(c.sent));
        EXPECT_EQ(client.readAll(), c.answer);
    }
    EXPECT_TRUE(allClosed());
}

TEST_F(Transport, ABodyMustKeepUpItsRateOnceTheGraceHasPassed) {
    start();
    const struct {
        const char* label;
        size_t piece;  // sent every 10 ms
        const char* status;
    } cases[] = {
        // 40 KB/s against 10 KB/s: done in 0.6 s, twice the grace.
        {"fast enough", 400, "HTTP/1.1 200 "},
        // 1 KB/s: refused once the grace and what it sent are used up.
        {"too slow", 10, "HTTP/1.1 408 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const size_t length = 24000;
        RawConnection client(m_port, 5000);
        ASSERT_TRUE(client.send(post("/upload", length)));
        std::string reply;
        for (size_t sent = 0; sent < length; sent += c.piece) {
            if (!client.send(std::string(c.piece, 'u'))) break;  // closed on us
            std::this_thread::sleep_for(10ms);
        }
        reply = client.readAll();
        EXPECT_EQ(reply.rfind(c.status, 0), 0u) << reply.substr(0, 40);
        if (std::string(c.status) == "HTTP/1.1 200 ") {
            EXPECT_NE(reply.find("/upload 24000"), std::string::npos);
        }
    }
}

TEST_F(Transport, AnAnswerNobodyReadsIsDropped) {
    start();
    RawConnection reader(m_port, 5000);
    ASSERT_TRUE(reader.send("GET /big HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(reader.readSome().rfind("HTTP/1.1 200 ", 0), 0u);
    // 16 MB at 10 MB/s: 1.6 s after the grace, though the kernel took
    // megabytes of it at once.
    EXPECT_TRUE(allClosed());
}

TEST_F(Transport, PastItsLimitAConnectionWaitsAndIsThenAnswered) {
    start(2);
    RawConnection idle1(m_port, 5000), idle2(m_port, 5000);
    ASSERT_TRUE(idle1.connected() && idle2.connected());
    // Connected at once, through the kernel's backlog; taken up once one of
    // the idle two is closed for sending nothing.
    RawConnection waiting(m_port, 5000);
    ASSERT_TRUE(waiting.send("GET /late HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(m_transport->openConnections(), 2u);
    const std::string answer = waiting.readAnswer();
    EXPECT_NE(answer.find("/late 0"), std::string::npos) << answer;
}

TEST_F(Transport, PipelinedRequestsAreAnsweredInOrder) {
    start();
    RawConnection client(m_port, 5000);
    ASSERT_TRUE(client.send("GET /1 HTTP/1.1\r\nHost: x\r\n\r\n" + post("/2", 3) + "abc" +
                            "GET /3 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    const std::string replies = client.readAll();
    const size_t first = replies.find("/1 0"), second = replies.find("/2 3"),
                 third = replies.find("/3 0");
    ASSERT_NE(third, std::string::npos) << replies;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_NE(replies.find("Connection: close"), std::string::npos);
}

// A loop stays awake a moment after its work, looking for more; then it
// sleeps: a transport left idle spends no time.
TEST_F(Transport, AnIdleTransportSleeps) {
    start();
    for (int i = 0; i < 20; ++i) {
        const auto reply =
            rawExchange(m_port, "GET /busy HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        ASSERT_TRUE(reply && reply->find("/busy 0") != std::string::npos);
    }
    ASSERT_TRUE(allClosed());
    const auto cpuSeconds = [] {
        rusage used{};
        getrusage(RUSAGE_SELF, &used);
        return double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
               double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    };
    std::this_thread::sleep_for(50ms);
    const double before = cpuSeconds();
    std::this_thread::sleep_for(500ms);
    // A loop that never slept would have spent all of it.
    EXPECT_LT(cpuSeconds() - before, 0.1);
}

// An answer finished later, from another thread, holds up no other
// connection on its loop, keeps its own connection's order, and gets the
// steps added on the way up before it goes out.
TEST_F(Transport, AnAnswerFinishedLaterHoldsUpNoOtherConnection) {
    start();
    for (const std::string taker : {"loop", "worker"}) {
        SCOPED_TRACE(taker);
        RawConnection slow(m_port, 5000), other(m_port, 5000);
        const std::string later = "/later/" + taker + "/400";
        ASSERT_TRUE(slow.send("GET " + later + " HTTP/1.1\r\nHost: x\r\n\r\n" +
                              "GET /after HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
        std::this_thread::sleep_for(50ms);
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(other.send("GET /meanwhile HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
        const std::string meanwhile = other.readAll();
        EXPECT_NE(meanwhile.find("/meanwhile 0"), std::string::npos) << meanwhile;
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 300ms);
        const std::string replies = slow.readAll();
        const size_t first = replies.find(later + " later"), second = replies.find("/after 0");
        ASSERT_NE(first, std::string::npos) << replies;
        ASSERT_NE(second, std::string::npos) << replies;
        EXPECT_LT(first, second);
        EXPECT_NE(replies.find("X-Then: ran"), std::string::npos) << replies;
    }
}

// Resumed before its responder returned, on either thread: the answer still
// waits for the responder to be done, and goes out whole.
TEST_F(Transport, AnAnswerResumedAtOnceGoesOutWhole) {
    start();
    for (const std::string taker : {"loop", "worker"}) {
        SCOPED_TRACE(taker);
        RawConnection client(m_port, 5000);
        const std::string later = "/later/" + taker + "/now";
        ASSERT_TRUE(client.send("GET " + later + " HTTP/1.1\r\nHost: x\r\n\r\n" + "GET " + later +
                                " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
        const std::string replies = client.readAll();
        const size_t first = replies.find(later + " later");
        ASSERT_NE(first, std::string::npos) << replies;
        EXPECT_NE(replies.find(later + " later", first + 1), std::string::npos) << replies;
    }
}

// Stopping waits for the answers taken to finish later: what resumes them
// posts to the event loops, which must still be there.
TEST_F(Transport, StoppingWaitsForAnswersTakenToFinishLater) {
    start();
    RawConnection client(m_port, 5000);
    ASSERT_TRUE(client.send("GET /later/loop/300 HTTP/1.1\r\nHost: x\r\n\r\n"));
    for (int i = 0; i < 200 &&
                    [&] {
                        std::lock_guard lock(m_resumersMutex);
                        return m_resumers.empty();
                    }();
         ++i)
        std::this_thread::sleep_for(5ms);
    m_transport->stop();
    EXPECT_EQ(m_resumed.load(), 1);
}

}  // namespace
