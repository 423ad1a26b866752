// The test server itself: what it records and what each scripted answer puts on the wire.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/HttplibParts.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/RawExchange.h"

namespace {

// A request with no body for a path that most tests leave unscripted, so it draws the default
// reply.
const std::string kGet = "GET /a HTTP/1.1\r\nHost: x\r\n\r\n";

// Sends request, half-closes, and returns all the server wrote before closing. A refused
// connection becomes the text "<refused>", so a comparison fails with a readable value instead of
// an exception.
std::string roundTrip(const LoopbackServer& server, const std::string& request) {
    return rawExchange(server.port(), request).value_or("<refused>");
}

}  // namespace

TEST(LoopbackServer, KeepsEachRequestByteForByte) {
    LoopbackServer server;
    // The length is given because the body holds a zero byte, at which a plain C string would end.
    // The blank line inside it checks that the head ends at the first blank line and the body at
    // its declared length.
    const std::string body("a\0b\r\n\r\nc\xff", 9);
    const std::string head =
        "POST /up/{0}?q=%20x HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Odd:   spaced  \r\n"
        "content-length: 9\r\n\r\n";
    roundTrip(server, head + body);
    roundTrip(server, kGet);

    const auto all = server.requests();
    ASSERT_EQ(all.size(), 2u);
    // This refers into all, a local copy, so the later calls on the server cannot disturb it.
    const auto& got = all[0];
    EXPECT_EQ(got.raw(), head + body);
    EXPECT_EQ(got.head, head);
    EXPECT_EQ(got.requestLine, "POST /up/{0}?q=%20x HTTP/1.1");
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.target, "/up/{0}?q=%20x");
    EXPECT_EQ(got.path(), "/up/{0}");
    // The lookup ignores letter case and trims the value, while head above still has to hold the
    // spaces as they were sent.
    EXPECT_EQ(got.header("x-odd"), "spaced");
    EXPECT_TRUE(got.hasHeader("Content-Length"));
    EXPECT_FALSE(got.hasHeader("Expect"));
    EXPECT_EQ(got.body, body);
    EXPECT_EQ(got.bodyBytes, 9);
    EXPECT_EQ(server.lastRequest().target, "/a");
    // Only the blank line is dropped: the CRLF that ends the last header line stays.
    EXPECT_EQ(server.lastHead(), "GET /a HTTP/1.1\r\nHost: x\r\n");
    EXPECT_EQ(server.requestCount(), 2);
}

TEST(LoopbackServer, KeepsAChunkedBodyWithItsFraming) {
    LoopbackServer server;
    // The second chunk's three data bytes are a space, "0" and a line feed, so a "0" followed by
    // line ends also occurs inside the data. The true end is the chunk whose size is 0.
    const std::string body = "5\r\nhello\r\n3\r\n 0\n\r\n0\r\n\r\n";
    roundTrip(server, "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + body);
    EXPECT_EQ(server.lastRequest().body, body);
}

TEST(LoopbackServer, KeepsBothEndsOfALongBodyOnly) {
    LoopbackServer server;
    // The limit has to be set before the request goes out, as it governs what is kept while the
    // body is read.
    server.keepBodyAtMost(100);
    std::string body;
    // The letters repeat every 26 bytes, so the two ends differ: the first 100 bytes start at 'a',
    // while offset 9900 (9900 % 26 = 20) starts at 'u'. Swapped or shifted ends would fail the
    // checks below.
    for (int i = 0; i < 10000; ++i) body += char('a' + i % 26);
    roundTrip(server, "PUT /big HTTP/1.1\r\nContent-Length: 10000\r\n\r\n" + body);
    const auto got = server.lastRequest();
    EXPECT_EQ(got.bodyBytes, 10000);
    EXPECT_EQ(got.body, body.substr(0, 100));
    EXPECT_EQ(got.bodyEnd, body.substr(9900));
    EXPECT_EQ(server.lastBodyStart(), body.substr(0, 100));
    EXPECT_EQ(server.lastBodyEnd(), body.substr(9900));
}

TEST(LoopbackServer, AnswersCannedRepliesPerPath) {
    LoopbackServer server;
    server.setReply("/json", answers::canned(201, "application/json", "{}"));
    server.setReply("/moved", answers::redirect(302, "/json?x=1"));
    // The reply was set for "/json", so this also shows that the query plays no part in the choice
    // of a reply.
    EXPECT_EQ(roundTrip(server, "GET /json?ignored HTTP/1.1\r\n\r\n"),
              "HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
              "Connection: close\r\n\r\n{}");
    EXPECT_EQ(roundTrip(server, "GET /moved HTTP/1.1\r\n\r\n"),
              "HTTP/1.1 302 Found\r\nLocation: /json?x=1\r\nContent-Length: 5\r\n"
              "Connection: close\r\n\r\nmoved");
    EXPECT_EQ(roundTrip(server, kGet),
              "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 2\r\n"
              "Connection: close\r\n\r\nok");
    // rfind with position 0 returns 0 only when the text starts with the given prefix. The interim
    // 100 answer must come first, directly followed by the final status line.
    EXPECT_EQ(roundTrip(server,
                        "POST /e HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 1\r\n"
                        "\r\nz")
                  .rfind("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n", 0),
              0u);
}

TEST(LoopbackServer, ScriptsWriteBrokenAnswers) {
    // Each case pairs a script with the exact bytes a client should see before the connection
    // closes. The last one passes its length, 17 (12 for the status line, 4 for the line ends, 1
    // for the zero byte), so that the trailing zero byte is part of both strings.
    const struct {
        const char* name;
        LoopbackServer::Script script;
        std::string wire;
    } cases[] = {
        {"close mid-head", answers::closeMidHead(), "HTTP/1.1 200 OK\r\nContent-Le"},
        {"close mid-body", answers::closeMidBody(1000, 4),
         "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1000\r\n\r\nxxxx"},
        {"exact bytes", answers::bytes(std::string("HTTP/1.0 200\r\n\r\n\0", 17)),
         std::string("HTTP/1.0 200\r\n\r\n\0", 17)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case keeps the request count at 1 and answers every path with the
        // script.
        LoopbackServer server(c.script);
        EXPECT_EQ(roundTrip(server, kGet), c.wire);
        EXPECT_EQ(server.requestCount(), 1);
    }
}

TEST(LoopbackServer, SlowDripSendsTheWholeAnswerInPieces) {
    const std::string answer = answers::head("200 OK", {"Content-Length: 3"}) + "abc";
    LoopbackServer server(answers::slowDrip(answer, 8, 50));
    RawConnection wire(server.port());
    wire.send(kGet);
    EXPECT_EQ(wire.readAll(), answer);
    // Only more than one read is asked for, because TCP may join neighbouring pieces and the exact
    // number depends on timing.
    EXPECT_GT(wire.reads(), 1);
}

TEST(LoopbackServer, EndlessChunksGoOnUntilTheClientLeaves) {
    LoopbackServer server;
    server.setScript("/tick", answers::endlessChunks("tick\n", 5));
    RawConnection wire(server.port());
    wire.send("GET /tick HTTP/1.1\r\n\r\n");
    std::string seen;
    // One read can bring part of a chunk or several, so the loop counts bytes, not reads. A framed
    // "tick\n" takes 10 bytes (3 for the size line, 5 of data, 2 for the line end) and the head
    // 73, so 500 bytes hold more than forty chunks.
    while (seen.size() < 500) {
        const std::string piece = wire.readSome();
        // An empty piece means a close or a timeout; without this stop the loop would spin forever
        // on a finished answer.
        ASSERT_FALSE(piece.empty()) << "the answer ended after " << seen.size() << " bytes";
        seen += piece;
    }
    EXPECT_EQ(seen.rfind("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                         "Transfer-Encoding: chunked\r\n\r\n5\r\ntick\n\r\n5\r\ntick\n\r\n",
                         0),
              0u);
    // The zero-size chunk would mark a regular end of the answer, so it must not have appeared.
    EXPECT_EQ(seen.find("0\r\n\r\n"), std::string::npos);
}  // the server stops with the chunks still going

TEST(LoopbackServer, CountsWhatItSentAndStopsEvenWhileAClientDoesNotRead) {
    // Declared outside the block so that the client outlives the server: the server's destructor
    // then runs with this connection still open and unread.
    std::optional<RawConnection> idle;
    {
        LoopbackServer server;
        server.setScript("/flood", answers::endlessChunks(std::string(64 * 1024, 'f'), 0));
        const std::string whole = roundTrip(server, kGet);
        // The client got the complete reply, so its size, head included, must equal the server's
        // count. It is also the baseline for the flood below.
        EXPECT_EQ(server.sentBytes(), static_cast<long long>(whole.size()));

        // A client that asks and never reads: the socket buffers fill, then
        // the script's write waits.
        idle.emplace(server.port());
        ASSERT_TRUE(idle->send("GET /flood HTTP/1.1\r\n\r\n"));
        long long seen = -1;
        // Two equal samples 100 ms apart count as a halt. Starting from -1 forces at least one
        // round, and 200 rounds bound the wait to about 20 seconds.
        for (int i = 0; i < 200 && seen != server.sentBytes(); ++i) {
            seen = server.sentBytes();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(server.sentBytes(), seen) << "still writing";
        // A steady count could also mean that the flood had not begun, so it must have passed the
        // first reply by more than 64 KiB.
        EXPECT_GT(seen, static_cast<long long>(whole.size()) + 64 * 1024);
    }  // the server stops here, the waiting write with it, while the client is still connected
}

TEST(LoopbackServer, AStallAnswersOnlyOnceReleased) {
    LoopbackServer server;
    server.setReply("/stall", answers::stall());
    // The timeout is short because the first read is expected to run into it; the default would
    // hold the test up for 20 seconds.
    RawConnection wire(server.port(), 300);
    wire.send("POST /stall HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc");
    EXPECT_EQ(wire.readSome(), "");  // the read timed out with the connection open
    // The request is on record although its answer is still held back, so a test can inspect it
    // during a stall.
    EXPECT_EQ(server.lastRequest().body, "abc");
    server.release();
    // A connection opened after release() shows that the release lasts: the same stalled path now
    // answers without another call.
    RawConnection late(server.port());
    late.send("GET /stall HTTP/1.1\r\n\r\n");
    EXPECT_EQ(late.readAll().rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
}

TEST(LoopbackServer, ARawClientReadsOneAnswerAtATime) {
    const std::string first = "HTTP/1.1 200 OK\r\ncontent-length: 3\r\n\r\none";
    const std::string second = "HTTP/1.1 204 No Content\r\n\r\n";
    const std::string cut = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhalf";
    LoopbackServer server([&](LoopbackServer::Connection& c) { c.send(first + second + cut); });
    RawConnection wire(server.port());
    ASSERT_TRUE(wire.send(kGet));
    EXPECT_EQ(wire.readAnswer(), first);
    EXPECT_EQ(wire.readAnswer(), second);
    // The server closes before the third is whole.
    EXPECT_EQ(wire.readAnswer(), "");
}

TEST(LoopbackServer, NamesItselfAndAClosedPort) {
    LoopbackServer server;
    EXPECT_EQ(server.url("/x"), "http://127.0.0.1:" + std::to_string(server.port()) + "/x");
    EXPECT_EQ(server.url(QStringLiteral("/x")), QString::fromStdString(server.url("/x")));
    EXPECT_EQ(server.hostAndPort(), QStringLiteral("127.0.0.1:%1").arg(server.port()));
    EXPECT_EQ(server.baseUrlTemplate(), server.url("/2/{0}"));
    // The temporary connection tries to connect in its constructor, and the refusal shows as
    // connected() being false.
    EXPECT_FALSE(RawConnection(LoopbackServer::closedPort()).connected());
}

TEST(LoopbackServer, ForwardsEachRequestAsItCameAndBringsTheAnswerBack) {
    LoopbackServer upstream;
    upstream.setReply("/moved", answers::redirect(302, "/elsewhere"));
    LoopbackServer proxy;
    proxy.setDefaultReply(answers::forwardTo(upstream.port()));

    const std::string body("a\0b\r\n\r\n\xff", 8);
    // The "connection" and "Expect" lines concern only the hop to the proxy. They are here to show
    // that they are not passed on, while the odd spacing of X-Odd is.
    const std::string head =
        "POST /up/{0}?q=%20x HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Odd:   spaced  \r\n"
        "connection: keep-alive\r\nExpect: 100-continue\r\nContent-Length: 8\r\n\r\n";
    const std::string answer = roundTrip(proxy, head + body);
    EXPECT_EQ(proxy.lastRequest().raw(), head + body);
    // Behind it, only the connection's own lines differ.
    EXPECT_EQ(upstream.lastRequest().raw(),
              "POST /up/{0}?q=%20x HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Odd:   spaced  \r\n"
              "Content-Length: 8\r\nConnection: close\r\n\r\n" +
                  body);
    // The 100 Continue appears once, ahead of the upstream's final answer, though the upstream
    // never saw an Expect line.
    EXPECT_EQ(answer,
              "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n"
              "Content-Type: text/plain; charset=utf-8\r\nContent-Length: 2\r\n"
              "Connection: close\r\n\r\nok");
    // The redirect comes back as it is. Had the proxy followed it, the upstream would have counted
    // a request for "/elsewhere" as well, and the total of 3 below would not hold.
    EXPECT_EQ(roundTrip(proxy, "GET /moved HTTP/1.1\r\n\r\n"),
              "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 5\r\n"
              "Connection: close\r\n\r\nmoved");
    const std::string chunked = "5\r\nhello\r\n0\r\n\r\n";
    roundTrip(proxy, "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked);
    EXPECT_EQ(upstream.lastRequest().body, chunked);
    EXPECT_EQ(upstream.requestCount(), 3);
    EXPECT_EQ(proxy.requestCount(), 3);

    // With no listener behind the proxy, the client still gets a complete answer, a 502 without a
    // body.
    LoopbackServer nowhere;
    nowhere.setDefaultReply(answers::forwardTo(LoopbackServer::closedPort()));
    EXPECT_EQ(roundTrip(nowhere, kGet),
              "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

TEST(HttplibParts, ReadsTheFormPartsOfARecordedRequest) {
    LoopbackServer server;
    const std::string body =
        "--XyZ\r\nContent-Disposition: form-data; name=\"status\"\r\n\r\nhi\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"a.png\"\r\n"
        "Content-Type: image/png\r\n\r\n\x89PNG\r\n--XyZ--\r\n";
    // Content-Length is computed from the body, so the parts can be edited without recounting.
    roundTrip(server,
              "POST /u HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=XyZ\r\n"
              "Content-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n" + body);
    const auto parts = httplibParts(server.lastRequest());
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts.find("status")->second.content, "hi");
    EXPECT_EQ(parts.find("pic")->second.filename, "a.png");
    EXPECT_EQ(parts.find("pic")->second.content_type, "image/png");
    EXPECT_EQ(parts.find("pic")->second.content, "\x89PNG");
    // A request without headers or body gives no parts rather than an error.
    EXPECT_TRUE(httplibParts(LoopbackServer::Request{}).empty());
}
