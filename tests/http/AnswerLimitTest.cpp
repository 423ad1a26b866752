#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "http/AnswerLimit.h"
#include "http/HttpRequest.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/LoopbackServer.h"

namespace {

// Answers that never end: a chunked 200 that keeps streaming, and one that
// declares a length past the limit and streams it.
void serveEndlessAnswers(LoopbackServer& server) {
    server.setScript("/forever", answers::endlessChunks(std::string(64 * 1024, 'x'), 0));
    server.setScript("/declared", [](LoopbackServer::Connection& c) {
        const std::string chunk(64 * 1024, 'y');
        if (!c.send(answers::head("200 OK",
                                  {"Content-Type: application/json",
                                   "Content-Length: " + std::to_string(AnswerLimit::Bytes + 1)})))
            return;
        while (c.send(chunk)) {
        }
    });
}

TEST(AnswerLimit, AnAnswerPastTheLimitEndsTheTransferWithAMessageNamingIt) {
    LoopbackServer server;
    serveEndlessAnswers(server);
    const struct {
        const char* path;
        std::size_t mostSent;  // what the server got out before the transfer ended
    } cases[] = {
        // Socket buffers hold a few megabytes beyond what curl took.
        {"/forever", std::size_t(AnswerLimit::Bytes) + (64u << 20)},
        // Refused on the declared length, before the body.
        {"/declared", std::size_t(64u << 20)},
    };
    // What the server wrote to the client so far.
    const auto sent = [&server] { return static_cast<std::size_t>(server.sentBytes()); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::size_t before = sent();
        const auto started = std::chrono::steady_clock::now();
        HttpRequest request(RequestContext{});
        request.open("GET", server.url(QString::fromLatin1(c.path)));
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
        const std::size_t settled = sent();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(sent(), settled) << "still streaming";
        EXPECT_LE(settled - before, c.mostSent);
    }
}

}  // namespace
