/*
 * Sends real HTTP requests to a loopback server and compares two views of each exchange: what
 * arrived on the wire, as the server recorded it, and what the request object reports. A test
 * first sets canned replies where the default "ok" will not do, then calls open, setRequestHeader
 * and send in that order, and reads the results once send has returned. HTTP error statuses come
 * back as ordinary answers, while failures of the transfer itself arrive as a thrown
 * TransportError. Monitors handed in through RequestContext wrap the transfer, which is how
 * cancelling and progress are tested.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <thread>

#include "CancellingMonitor.h"
#include "http/HttpRequest.h"
#include "tests/support/LoopbackServer.h"

namespace {

// Reads the bytes as UTF-8, which is what the server's std::string values and the literals here
// hold.
QString q(const std::string& s) { return QString::fromStdString(s); }

class HttpRequestTest : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so the recorded requests and canned replies
    // start out empty and one test's counts do not depend on another.
    LoopbackServer server;
};

TEST_F(HttpRequestTest, GetPutsTheAddressOnTheWireAsGiven) {
    // Only what cannot stand in a request line is escaped: a space becomes %20 and 你 its three
    // UTF-8 bytes %E4%BD%A0. Escapes already present are not escaped twice, and a lone "%",
    // braces, "|" and "+" pass unchanged. A "#" becomes %23 in the path as well as in the query.
    const struct {
        QString target;
        std::string wire;
    } cases[] = {
        {"/a/b?x=1&y=2", "/a/b?x=1&y=2"},
        {"/p?q=a b&r=c", "/p?q=a%20b&r=c"},
        {QStringLiteral("/p?status=你好"), "/p?status=%E4%BD%A0%E5%A5%BD"},
        {"/p?pre=%E4%BD%A0&pct=100%", "/p?pre=%E4%BD%A0&pct=100%"},
        {"/{0}?v={1}|x", "/{0}?v={1}|x"},
        {"/p?a+b=c+d&e=", "/p?a+b=c+d&e="},
        {"/p?x=1#fragment", "/p?x=1%23fragment"},
        {"/a#b/c?q=a#b&t=T", "/a%23b/c?q=a%23b&t=T"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        // The braces matter: with RequestContext() this line would declare a function instead of
        // an object.
        HttpRequest request(RequestContext{});
        // The server supplies only scheme, host and port here; the target is appended as a
        // QString, so spaces and Chinese text reach open unescaped.
        request.open("GET", q(server.url("")) + c.target);
        request.send();
        const auto got = server.lastRequest();
        EXPECT_EQ(got.requestLine, "GET " + c.wire + " HTTP/1.1");
        // A GET without a body must not announce one, not even with a length of 0.
        EXPECT_FALSE(got.hasHeader("Content-Length"));
        EXPECT_FALSE(got.hasHeader("Content-Type"));
        EXPECT_EQ(got.body, "");
        // No reply was set for these paths, so the server's default applies: 200 with the body
        // "ok".
        EXPECT_EQ(request.status(), 200);
        EXPECT_EQ(request.responseText(), "ok");
    }
}

// curl would take "#b&access_token=T" as a fragment and never send it.
TEST_F(HttpRequestTest, AHashInAValueArrivesWithEverythingAfterIt) {
    HttpRequest request(RequestContext{});
    request.open("GET", q(server.url("/2/search#tag.json?q=a#b&access_token=T&x=##")));
    request.send();
    // The recorded target starts at the path, so a dummy scheme and host are put in front to let
    // QUrl split it.
    const QUrl arrived(q("http://h" + server.lastRequest().target));
    EXPECT_EQ(arrived.path(QUrl::FullyDecoded), "/2/search#tag.json");
    // The query is split into pairs while still escaped and each value is decoded afterwards;
    // decoding first could turn an escaped separator into a real one.
    const QUrlQuery query(arrived.query(QUrl::FullyEncoded));
    EXPECT_EQ(query.queryItemValue("q", QUrl::FullyDecoded), "a#b");
    EXPECT_EQ(query.queryItemValue("access_token", QUrl::FullyDecoded), "T");
    EXPECT_EQ(query.queryItemValue("x", QUrl::FullyDecoded), "##");
}

TEST_F(HttpRequestTest, BodiesMethodsAndHeaders) {
    // The length is given because the bytes contain a NUL, at which the constructor would
    // otherwise stop. The six bytes are a, NUL, b, CR, LF and 0xFF, the last of which is not valid
    // UTF-8, so any detour through text would show.
    const QByteArray binary("a\0b\r\n\xff", 6);
    const QByteArray big(3 * 1024 * 1024, 'z');
    using Send = std::function<void(HttpRequest&)>;
    // Each Send picks one overload of send: no argument, text, or raw bytes.
    const Send none = [](HttpRequest& r) { r.send(); };
    // The text is captured by value because the lambda runs later in the loop, when the argument
    // it was made from is gone.
    const auto text = [](QString t) { return Send([t](HttpRequest& r) { r.send(t); }); };
    const auto bytes = [](QByteArray b) { return Send([b](HttpRequest& r) { r.send(b); }); };
    // Lengths count bytes, not characters: "状态=é&x" is 3+3+1+2+1+1 = 11. A POST or DELETE without
    // a body still states length 0, unlike the GET above. "post" and "delete" go out in capitals.
    const struct {
        const char* name;
        QString method;
        QString contentType;  // empty: none set
        Send send;
        std::string wireMethod;
        std::string wireLength;
        std::string wireBody;
    } cases[] = {
        {"POST without a body says Content-Length 0", "POST", "", none, "POST", "0", ""},
        {"POST without a body keeps its Content-Type", "POST", "application/x-www-form-urlencoded",
         none, "POST", "0", ""},
        {"text goes as UTF-8", "POST", "text/plain", text(QStringLiteral("状态=é&x")), "POST", "11",
         "\xe7\x8a\xb6\xe6\x80\x81=\xc3\xa9&x"},
        {"empty text", "POST", "", text(""), "POST", "0", ""},
        {"bytes as they are", "post", "application/octet-stream", bytes(binary), "POST", "6",
         std::string(binary.constData(), 6)},
        {"a big body", "POST", "application/octet-stream", bytes(big), "POST",
         std::to_string(big.size()), big.toStdString()},
        {"other methods carry their body", "PUT", "text/plain", text("put"), "PUT", "3", "put"},
        {"standard methods upper-cased", "delete", "", none, "DELETE", "0", ""},
        {"other methods as given", "PATCH", "text/plain", text("p"), "PATCH", "1", "p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request(RequestContext{});
        request.open(c.method, q(server.url("/b")));
        // Skipping the call for an empty type tests a header that was not set, which differs from
        // one set to an empty value.
        if (!c.contentType.isEmpty()) request.setRequestHeader("Content-Type", c.contentType);
        c.send(request);
        const auto got = server.lastRequest();
        EXPECT_EQ(got.method, c.wireMethod);
        EXPECT_EQ(got.header("Content-Length"), c.wireLength);
        EXPECT_EQ(got.body, c.wireBody);
        // Only what the caller set: no form type of curl's own, no Expect: 100-continue.
        EXPECT_EQ(got.header("Content-Type"), c.contentType.toStdString());
        // header() gives an empty string for an absent header too, so presence needs its own
        // check.
        EXPECT_EQ(got.hasHeader("Content-Type"), !c.contentType.isEmpty());
        EXPECT_FALSE(got.hasHeader("Expect"));
    }
}

// Setting a name twice, in whatever letter case, adds to the first value: "a" and "b" go out as
// "a, b". An empty value must still send the header, although libcurl takes a plain "Name:" with
// nothing after it as an order to leave that header out.
TEST_F(HttpRequestTest, RepeatedAndEmptyHeaders) {
    HttpRequest request(RequestContext{});
    request.open("GET", q(server.url("/h")));
    request.setRequestHeader("X-One", "a");
    request.setRequestHeader("x-one", "b");
    request.setRequestHeader("X-Empty", "");
    request.send();
    const auto got = server.lastRequest();
    EXPECT_EQ(got.header("X-One"), "a, b");
    EXPECT_TRUE(got.hasHeader("X-Empty"));
    EXPECT_EQ(got.header("X-Empty"), "");
}

// Without an explicit empty body curl reads a POST's body from standard input.
TEST_F(HttpRequestTest, PostWithoutBodyDoesNotReadStandardInput) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const char junk[] = "FROM-STDIN";
    // The ten bytes, without the terminating NUL, fit in the pipe's buffer, so this write does not
    // wait for a reader.
    ASSERT_EQ(write(fds[1], junk, sizeof junk - 1), static_cast<ssize_t>(sizeof junk - 1));
    // With the writing end closed, a read from standard input would get the junk and then end of
    // file, so a wrong body shows up as a failed check and not as a hang.
    close(fds[1]);
    // Keeps the real standard input open under another number, so that it can be put back after
    // the request.
    const int savedStdin = dup(0);
    dup2(fds[0], 0);
    close(fds[0]);

    HttpRequest request(RequestContext{});
    request.open("POST", q(server.url("/token")));
    request.send();

    // Restored before the checks, so that a failing one cannot leave later tests with the pipe as
    // their input.
    dup2(savedStdin, 0);
    close(savedStdin);
    const auto got = server.lastRequest();
    EXPECT_EQ(got.header("Content-Length"), "0");
    EXPECT_EQ(got.body, "");
}

TEST_F(HttpRequestTest, AnswersOfEveryStatusComeBackWithBodyAndCharset) {
    const QByteArray gbk("\xc4\xe3\xba\xc3");  // 你好
    // The charset parameter selects the decoder, and without one the bytes are read as UTF-8. In
    // "/cut" a three-byte character is broken off after two bytes, and each leftover byte becomes
    // one U+FFFD.
    const struct {
        std::string path;
        int status;
        std::string contentType;
        std::string body;
        QString text;
    } cases[] = {
        {"/ok", 200, "application/json", "{\"a\":1}", "{\"a\":1}"},
        {"/missing", 404, "text/html; charset=utf-8", "<h1>没有</h1>",
         QStringLiteral("<h1>没有</h1>")},
        {"/error", 500, "application/json", "{\"error\":\"x\"}", "{\"error\":\"x\"}"},
        {"/gbk", 200, "text/html; charset=GBK", gbk.toStdString(), QStringLiteral("你好")},
        {"/gb18030", 400, "text/plain;charset=gb18030", gbk.toStdString(), QStringLiteral("你好")},
        {"/nocharset", 200, "text/plain", "你好", QStringLiteral("你好")},
        {"/empty", 200, "text/plain", "", ""},
        {"/cut", 200, "application/json", "a\xe4\xbd", QStringLiteral("a\uFFFD\uFFFD")},
        {"/notype", 200, "", "\xe4\xbd\xa0", QStringLiteral("你")},
    };
    // Decoded when read, and decoded by the transfer itself: the same text.
    for (const bool whileTransferring : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path + (whileTransferring ? " while transferring" : " when read"));
            // The second round sets the same replies again, so both ways of decoding meet
            // identical bytes.
            server.setReply(c.path, {c.status, {{"Content-Type", c.contentType}}, c.body, false});
            HttpRequest request(RequestContext{});
            request.open("GET", q(server.url(c.path)));
            // Must be chosen before send, since the whole answer has been received by the time
            // send returns.
            if (whileTransferring) request.decodeWhileTransferring();
            request.send();
            // A 404 or 500 does not throw; the caller finds the status here and can still read the
            // body.
            EXPECT_EQ(request.status(), c.status);
            EXPECT_EQ(request.contentType(), q(c.contentType));
            // The body stays as received whichever way the text was decoded: for "/gbk" four bytes
            // here, two characters in responseText.
            EXPECT_EQ(request.responseBody().toStdString(), c.body);
            EXPECT_EQ(request.responseText(), c.text);
        }
}

TEST_F(HttpRequestTest, FollowsRedirectsAsABrowserDoes) {
    server.setReply("/end", {200, {{"Content-Type", "text/plain"}}, "arrived", false});
    // After 302 and 303 the POST turns into a GET and drops its body; 307 repeats both method and
    // body.
    const struct {
        int status;
        std::string endMethod;
        std::string endBody;
    } cases[] = {
        {302, "GET", ""},
        {303, "GET", ""},
        {307, "POST", "k=v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        server.setReply("/start", {c.status, {{"Location", "/end?from=start"}}, "moved", false});
        // The server collects requests across all cases, so each case counts from where the last
        // one stopped.
        const size_t before = server.requests().size();
        HttpRequest request(RequestContext{});
        request.open("POST", q(server.url("/start")));
        request.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
        request.send(QStringLiteral("k=v"));
        EXPECT_EQ(request.status(), 200);
        EXPECT_EQ(request.responseText(), "arrived");
        const auto all = server.requests();
        // Two more requests: the POST to /start and the one that follows the redirect.
        ASSERT_EQ(all.size(), before + 2);
        EXPECT_EQ(all.back().requestLine, c.endMethod + " /end?from=start HTTP/1.1");
        EXPECT_EQ(all.back().body, c.endBody);
    }
}

TEST_F(HttpRequestTest, TransportFailuresThrowWithHostReasonAndNoSecret) {
    // The reply points back to its own path, so nothing but the client's limit on redirects ends
    // this exchange.
    server.setReply("/loop", {302, {{"Location", "/loop"}}, "", false});
    const std::string refused = "127.0.0.1:" + std::to_string(LoopbackServer::closedPort());
    // Port 99999 exceeds the highest possible 65535 and fails as an address, before there is a
    // host to report; the file address is refused for its scheme. For the other two cases the host
    // includes the port. The marker values TOK, COD and SEC stand where real secrets would.
    const struct {
        const char* name;
        QString url;
        TransportError::Failure failure;
        QString host;
        QString reasonPart;
    } cases[] = {
        {"connection refused", q("http://" + refused + "/t?access_token=TOK&code=COD"),
         TransportError::Failure::Connect, q(refused), "Couldn't connect to server"},
        {"port out of range", "http://127.0.0.1:99999/x?client_secret=SEC",
         TransportError::Failure::Address, "", "URL"},
        {"not an HTTP address", "file:///etc/passwd?code=COD", TransportError::Failure::Address, "",
         "Unsupported protocol"},
        {"endless redirects", q(server.url("/loop?access_token=TOK")),
         TransportError::Failure::Other, q("127.0.0.1:" + std::to_string(server.port())),
         "redirects"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request(RequestContext{});
        request.open("GET", c.url);
        try {
            request.send();
            // ADD_FAILURE records the failure and lets the loop go on, where FAIL would leave the
            // test and skip the remaining cases.
            ADD_FAILURE() << "no TransportError";
        } catch (const TransportError& e) {
            EXPECT_EQ(e.failure(), c.failure);
            EXPECT_FALSE(e.cancelled());
            EXPECT_EQ(e.host(), c.host);
            EXPECT_TRUE(e.reason().contains(c.reasonPart)) << e.reason().toStdString();
            EXPECT_TRUE(e.message().contains(e.reason())) << e.message().toStdString();
            // Any string contains the empty one, so without a host this check would say nothing.
            if (!c.host.isEmpty()) {
                EXPECT_TRUE(e.message().contains(c.host));
            }
            // All three markers are looked for in each text the exception offers, what() included,
            // since generic handlers print that one.
            for (const char* secret : {"TOK", "COD", "SEC"}) {
                EXPECT_FALSE(e.message().contains(secret)) << e.message().toStdString();
                EXPECT_FALSE(e.maskedUrl().contains(secret));
                EXPECT_FALSE(QString::fromUtf8(e.what()).contains(secret));
            }
        }
    }
}

// The message reads in a fixed order: host and port, a full-width colon, the explanation, then
// curl's reason in full-width brackets.
TEST_F(HttpRequestTest, ConnectionRefusedMessageIsForAPerson) {
    const int port = LoopbackServer::closedPort();
    HttpRequest request(RequestContext{});
    request.open("POST", QStringLiteral("http://127.0.0.1:%1/oauth2/access_token").arg(port));
    try {
        request.send();
        FAIL() << "no TransportError";
    } catch (const TransportError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("无法连接到 127.0.0.1:%1：").arg(port)))
            << e.message().toStdString();
        // The explanation first, curl's reason after it.
        EXPECT_TRUE(e.message().contains(QStringLiteral("或端口不对（Couldn't connect to server")))
            << e.message().toStdString();
        // curl's detail repeats its reason; the message says it once.
        EXPECT_EQ(e.message().count(QStringLiteral("Couldn't connect to server")), 1)
            << e.message().toStdString();
    }
}

TEST_F(HttpRequestTest, CancelEndsAStalledRequest) {
    // The last value makes the server read the request and stay silent, so send can end only
    // through the monitor.
    server.setReply("/stall", {200, {}, "", true});
    CancellingMonitor monitor(server);
    // The first member is the log, left out here, and the second the monitor, which is declared
    // earlier and so outlives the request.
    HttpRequest request(RequestContext{nullptr, &monitor});
    request.open("GET", q(server.url("/stall?access_token=TOK")));
    try {
        request.send();
        FAIL() << "no TransportError";
    } catch (const TransportError& e) {
        // Cancelling comes out as the same exception type as a failure; cancelled() is what tells
        // a caller the two apart.
        EXPECT_TRUE(e.cancelled());
        EXPECT_EQ(e.message(), QStringLiteral("请求已取消"));
        EXPECT_FALSE(e.maskedUrl().contains("TOK"));
    }
    EXPECT_EQ(monitor.m_host, q("127.0.0.1:" + std::to_string(server.port())));
}

// Runs the transfer unchanged and copies its counters afterwards. Since perform returns when the
// transfer is over, the copies are final values; taken before the call they would miss the
// transfer.
class RecordingMonitor : public TransferMonitor {
public:
    void run(const std::function<void()>& perform, TransferProgress& progress,
             const QString&) override {
        ++calls;
        perform();
        uploadTotal = progress.uploadTotal;
        uploaded = progress.uploaded;
        downloadTotal = progress.downloadTotal;
        downloaded = progress.downloaded;
    }
    // Shows that one send passes through the monitor once.
    int calls = 0;
    std::int64_t uploadTotal = 0, uploaded = 0, downloadTotal = 0, downloaded = 0;
};

TEST_F(HttpRequestTest, ProgressCountersFollowTheTransfer) {
    // The answer has 716800 bytes and the body below 1048576; the different sizes would expose
    // upload and download counters that were swapped.
    const std::string answer(700 * 1024, 'a');
    server.setReply("/up", {200, {{"Content-Type", "text/plain"}}, answer, false});
    const QByteArray body(1024 * 1024, 'b');
    RecordingMonitor monitor;
    HttpRequest request(RequestContext{nullptr, &monitor});
    request.open("POST", q(server.url("/up")));
    request.send(body);
    EXPECT_EQ(monitor.calls, 1);
    // The counters cover bodies alone, without the bytes of the header lines.
    EXPECT_EQ(monitor.uploadTotal, body.size());
    EXPECT_EQ(monitor.uploaded, body.size());
    EXPECT_EQ(monitor.downloadTotal, static_cast<std::int64_t>(answer.size()));
    EXPECT_EQ(monitor.downloaded, static_cast<std::int64_t>(answer.size()));
    EXPECT_EQ(request.responseBody().size(), static_cast<qsizetype>(answer.size()));
}

TEST_F(HttpRequestTest, OpenAgainStartsAFreshRequest) {
    HttpRequest request(RequestContext{});
    request.open("GET", q(server.url("/first")));
    request.setRequestHeader("X-Old", "1");
    request.send();
    // A second open on the same object must drop the headers set after the first.
    request.open("GET", q(server.url("/second")));
    request.send();
    const auto got = server.lastRequest();
    EXPECT_EQ(got.target, "/second");
    EXPECT_FALSE(got.hasHeader("X-Old"));
}

// Requests reuse curl's handles and kept-alive connections behind the scenes:
// nothing of one request may reach the next, and a connection the server has
// closed meanwhile must not fail the next request.
TEST_F(HttpRequestTest, NothingCarriesOverToTheNextRequest) {
    // The last value leaves out "Connection: close" although the server does close, so the client
    // may keep a connection that is already dead.
    server.setReply("/first",
                    {200, {{"Content-Type", "text/plain; charset=gbk"}}, "one", false, true});
    // This reply has no headers, so a content type or charset left over from the first answer
    // would show in the checks below.
    server.setReply("/second", {200, {}, "two", false, true});
    {
        // The inner scope destroys this request before the next begins, which frees whatever it
        // held for reuse.
        HttpRequest first(RequestContext{});
        first.open("PUT", q(server.url("/first")));
        first.setRequestHeader("X-Leak", "1");
        first.setRequestHeader("Content-Type", "text/plain");
        first.send(QStringLiteral("body"));
        EXPECT_EQ(first.responseText(), "one");
    }
    // Each round follows a connection the server has just closed, so recovery is tested three
    // times in a row.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        HttpRequest next(RequestContext{});
        next.open("GET", q(server.url("/second")));
        next.send();
        const auto got = server.lastRequest();
        EXPECT_EQ(got.requestLine, "GET /second HTTP/1.1");
        EXPECT_FALSE(got.hasHeader("X-Leak"));
        EXPECT_FALSE(got.hasHeader("Content-Length"));
        EXPECT_FALSE(got.hasHeader("Content-Type"));
        EXPECT_EQ(got.body, "");
        EXPECT_EQ(next.responseText(), "two");
        EXPECT_EQ(next.contentType(), "");
    }
    // One PUT and three GETs: a repeat after a dead connection must not reach the server as an
    // extra request.
    EXPECT_EQ(server.requests().size(), 4u);
}

}  // namespace
