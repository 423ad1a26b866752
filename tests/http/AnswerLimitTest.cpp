#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "http/AnswerLimit.h"
#include "http/HttpRequest.h"

namespace {

// A loopback server whose answers never end: a chunked 200 that keeps
// streaming, and one that declares a length past the limit.
class EndlessServer {
public:
    EndlessServer() {
        m_server.Get("/forever", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json",
                                             [this](size_t, httplib::DataSink& sink) {
                                                 static const std::string chunk(64 * 1024, 'x');
                                                 if (!sink.write(chunk.data(), chunk.size()))
                                                     return false;
                                                 sent += chunk.size();
                                                 return true;
                                             });
        });
        m_server.Get("/declared", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(size_t(AnswerLimit::Bytes) + 1, "application/json",
                                     [this](size_t, size_t, httplib::DataSink& sink) {
                                         static const std::string chunk(64 * 1024, 'y');
                                         if (!sink.write(chunk.data(), chunk.size())) return false;
                                         sent += chunk.size();
                                         return true;
                                     });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~EndlessServer() {
        m_server.stop();
        m_thread.join();
    }
    QString url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path));
    }
    std::atomic<std::size_t> sent{0};

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

TEST(AnswerLimit, AnAnswerPastTheLimitEndsTheTransferWithAMessageNamingIt) {
    EndlessServer server;
    const struct {
        const char* path;
        std::size_t mostSent;  // what the server got out before the transfer ended
    } cases[] = {
        // Socket buffers hold a few megabytes beyond what curl took.
        {"/forever", std::size_t(AnswerLimit::Bytes) + (64u << 20)},
        // Refused on the declared length, before the body.
        {"/declared", std::size_t(64u << 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        server.sent = 0;
        const auto started = std::chrono::steady_clock::now();
        HttpRequest request;
        request.open("GET", server.url(c.path));
        try {
            request.send();
            ADD_FAILURE() << "the answer was taken whole";
        } catch (const TransportError& e) {
            EXPECT_FALSE(e.cancelled());
            EXPECT_TRUE(e.message().contains(QStringLiteral("256 MiB")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::number(AnswerLimit::Bytes)));
            EXPECT_TRUE(e.message().contains(QStringLiteral("上限")));
        }
        EXPECT_TRUE(request.responseBody().isEmpty());  // the partial body is not kept
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(120));
        // The server's writes fail once the client is gone.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::size_t settled = server.sent;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(server.sent.load(), settled) << "still streaming";
        EXPECT_LE(settled, c.mostSent);
    }
}

}  // namespace
