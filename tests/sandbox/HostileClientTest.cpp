// Clients that misbehave on the wire: slow heads, oversized heads, ambiguous
// framing, and request lines made to forge or leak log lines.
#include <algorithm>
#include <memory>
#include <mutex>

#include "tests/support/RawExchange.h"
#include "tests/support/SandboxFixture.h"

namespace {

// Runs a sandbox server with its log captured, and holds a valid token, so that a request is
// refused for its form and not for want of a login.
class HostileClients : public SandboxFixture {
protected:
    // The base has to run first, since it provides the server. The log is hooked up before the
    // token is fetched, so the lines of that exchange are captured and checked as well.
    void SetUp() override {
        SandboxFixture::SetUp();
        m_server->setLog([this](const std::string& line) {
            std::lock_guard lock(m_logMutex);
            m_logLines.push_back(line);
        });
        m_token = obtainToken();
    }

    std::vector<std::string> logLines() {
        // The server may log from its own threads while a test reads, so both sides take the lock.
        // The caller gets a copy and can walk through it without holding the lock.
        std::lock_guard lock(m_logMutex);
        return m_logLines;
    }

    // Adds two header lines of its own, Host and Connection, which count towards the limit on
    // lines. Connection: close makes the server end the exchange after its answer.
    std::string head(const std::string& requestLine, const std::string& headers) const {
        return requestLine + "\r\nHost: 127.0.0.1\r\n" + headers + "Connection: close\r\n\r\n";
    }

    std::mutex m_logMutex;
    std::vector<std::string> m_logLines;
    std::string m_token;
};

// If there is no line end, the whole reply is returned, so a broken answer still shows up in the
// failure text.
std::string statusLineOf(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

TEST_F(HostileClients, SlowHeadsDoNotHoldOtherClientsBack) {
    // Connections that send part of a head and then nothing more.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 300; ++i) {
        // The connections are kept in the list and thus stay open for the whole test; dropping one
        // would free whatever it occupies in the server.
        slow.push_back(std::make_unique<RawConnection>(m_server->port()));
        ASSERT_TRUE(slow.back()->send("GET / HTTP/1.1\r\nHost: x\r\n")) << i;
    }
    // Each request of a normal client is answered within a second, every time.
    httplib::Client normal("127.0.0.1", m_server->port());
    // The one-second limits are the actual check: if the slow connections held the server up, the
    // request would end in an error instead of an answer.
    normal.set_connection_timeout(1, 0);
    normal.set_read_timeout(1, 0);
    normal.set_write_timeout(1, 0);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // A fresh connection each time, queued behind the slow ones.
        const auto res = normal.Get(("/2/t/home_timeline.json?access_token=" + m_token).c_str(),
                                    {{"Connection", "close"}});
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, 200);
    }
}

TEST_F(HostileClients, HeadsOverTheBoundsAreRefusedWith431) {
    const std::string target = "GET /2/t/home_timeline.json?access_token=" + m_token + " HTTP/1.1";
    std::string lines100, lines101, bigLines;
    // Two fewer than the bound, because head() adds Host and Connection. One line more, in the
    // next string, is then the first count to be refused.
    for (int i = 0; i < SandboxServer::kMaxHeadLines - 2; ++i) lines100 += "X-A: b\r\n";
    lines101 = lines100 + "X-A: b\r\n";
    // Each line has 5 + 1000 + 2 = 1007 bytes, 70490 in all. With 72 header lines the count is
    // below that of the accepted case, so the refusal has to come from the size.
    for (int i = 0; i < 70; ++i) bigLines += "X-B: " + std::string(1000, 'b') + "\r\n";
    const struct {
        const char* label;
        std::string headers;
        const char* status;
    } cases[] = {
        // Host, the lines given and Connection: exactly at the bound.
        {"100 lines", lines100, "HTTP/1.1 200"},
        {"101 lines", lines101, "HTTP/1.1 431"},
        {"70 KB in 70 lines", bigLines, "HTTP/1.1 431"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string reply = rawExchange(head(target, c.headers), false);
        EXPECT_EQ(reply.rfind(c.status, 0), 0u) << statusLineOf(reply);
        // Converted to a string so that the text is compared and not the pointers. A refusal at
        // this level still has to carry the error_code field in its body.
        if (std::string(c.status) == "HTTP/1.1 431") {
            EXPECT_NE(reply.find("\"error_code\""), std::string::npos);
        }
    }
    // Two million lines: refused once the bound is passed, long before the end.
    std::string flood = "GET / HTTP/1.1\r\n";
    // Eight bytes a line make about 16 MB, with no blank line at the end: a server that waited for
    // the end of the head would never answer.
    for (int i = 0; i < 2000000; ++i) flood += "X-A: b\r\n";
    EXPECT_EQ(rawExchange(flood, false).rfind("HTTP/1.1 431", 0), 0u);
    EXPECT_EQ(statusCount(m_token), 0);
}

TEST_F(HostileClients, AmbiguousContentLengthIsRefused) {
    const std::string post = "POST /2/t/add.json?access_token=" + m_token + " HTTP/1.1";
    const std::string type = "Content-Type: application/x-www-form-urlencoded\r\n";
    // Twelve bytes, the value that the valid lengths below announce.
    const std::string body = "status=hello";
    // Repeating the same length is accepted, since both lines agree on where the body ends. Any
    // other doubt about that point is refused: differing values, trailing letters, a list, escaped
    // digits, or a length next to a transfer coding.
    const struct {
        const char* label;
        std::string lengths;
        const char* status;
    } cases[] = {
        {"one length", "Content-Length: 12\r\n", "HTTP/1.1 200"},
        {"the same length twice", "Content-Length: 12\r\nContent-Length: 12\r\n", "HTTP/1.1 200"},
        {"two different lengths", "Content-Length: 12\r\ncontent-length: 5\r\n", "HTTP/1.1 400"},
        {"digits then letters", "Content-Length: 12abc\r\n", "HTTP/1.1 400"},
        {"a list", "Content-Length: 12, 12\r\n", "HTTP/1.1 400"},
        {"escaped digits", "Content-Length: %31%32\r\n", "HTTP/1.1 400"},
        {"with chunked", "Content-Length: 12\r\nTransfer-Encoding: chunked\r\n", "HTTP/1.1 400"},
    };
    qint64 accepted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string reply = rawExchange(head(post, type + c.lengths) + body, false);
        EXPECT_EQ(reply.rfind(c.status, 0), 0u) << statusLineOf(reply);
        // Counts what the replies claim, so that the check after the loop compares it with what
        // was stored. A request that was refused but still carried out would make the two differ.
        if (reply.rfind("HTTP/1.1 200", 0) == 0) ++accepted;
    }
    EXPECT_EQ(statusCount(m_token), accepted);
}

TEST_F(HostileClients, ARefusedRequestEndsItsConnection) {
    // These requests are put together without head() and so do not ask for the connection to be
    // closed; the server has to decide that by itself.
    const std::string add = "POST /2/t/add.json?access_token=" + m_token + " HTTP/1.1\r\n";
    const std::string host = "Host: 127.0.0.1\r\n";
    const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
    // What follows each refused request on its connection: never run.
    const std::string smuggled = add + host + form + "Content-Length: 15\r\n\r\nstatus=smuggled";
    // Each case ends at a point where the server can no longer tell reliably where the next
    // request starts, or will not read on. The chunk that announces 3 bytes is followed by
    // "status=x", so its line end is not where the size puts it. The form body has 7 + 9000 = 9007
    // bytes, matching its length, and is refused for its size alone. The request appended to each
    // case is complete, with a body of exactly 15 bytes, and would store a status if it were run.
    const struct {
        const char* label;
        std::string request;
        const char* status;
    } cases[] = {
        {"a chunk size past 64 bits",
         add + host + form + "Transfer-Encoding: chunked\r\n\r\n1ffffffffffffffff1\r\n",
         "HTTP/1.1 400 "},
        {"a chunk that does not end where its size says",
         add + host + form + "Transfer-Encoding: chunked\r\n\r\n3\r\nstatus=x\r\n0\r\n\r\n",
         "HTTP/1.1 400 "},
        {"a coding other than chunked", add + host + form + "Transfer-Encoding: gzip\r\n\r\n",
         "HTTP/1.1 400 "},
        {"a header line over 8 KB",
         "GET / HTTP/1.1\r\n" + host + "X-Long: " + std::string(SandboxServer::kMaxLineBytes, 'l') +
             "\r\n\r\n",
         "HTTP/1.1 431 "},
        {"a request line over 8 KB",
         "GET /?q=" + std::string(SandboxServer::kMaxLineBytes, 'q') + " HTTP/1.1\r\n" + host +
             "\r\n",
         "HTTP/1.1 414 "},
        {"a body announced over the limit",
         add + host + form + "Content-Length: " + std::to_string(SandboxServer::kMaxBodyBytes + 1) +
             "\r\n\r\n",
         "HTTP/1.1 413 "},
        {"a form body over 8 KB",
         add + host + form + "Content-Length: 9007\r\n\r\nstatus=" + std::string(9000, 'f'),
         "HTTP/1.1 413 "},
        {"a method no route may have", "BREW / HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 400 "},
        {"a version not spoken", "GET / HTTP/2.0\r\n" + host + "\r\n", "HTTP/1.1 400 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Read until the server closes; a connection left open runs into the timeout.
        const auto reply = ::rawExchange(m_server->port(), c.request + smuggled, false, 5000);
        // Having no reply at all is a failure too: the client must be told why before the
        // connection ends.
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->rfind(c.status, 0), 0u) << statusLineOf(*reply);
        EXPECT_NE(reply->find("\r\nConnection: close\r\n"), std::string::npos) << *reply;
        // The search starts at position 1 to pass over the first status line, so any further hit
        // is an answer to the appended request.
        EXPECT_EQ(reply->find("HTTP/1.1 ", 1), std::string::npos) << "a second answer: " << *reply;
    }
    // Looks at the effect and not just at the replies: neither a refused request nor the one
    // behind it may have stored a status.
    EXPECT_EQ(statusCount(m_token), 0);
}

TEST_F(HostileClients, LogLinesAreOneLineOfPrintableTextWithoutSecrets) {
    const std::string secret = m_config.appSecret;
    // Contains escape sequences that would clear or colour a terminal, and a lone carriage return
    // that would let text overwrite the start of a log line.
    const std::string forged = "GET\x1b[2J\x1b[31mFORGED\r / HTTP/1.1";
    // With no space after POST, the path and the secret end up in the place of the method, so
    // hiding parameters in the path alone would not keep the secret out of the log.
    const std::string glued = "POST/oauth2/access_token?client_secret=" + secret + " / HTTP/1.1";
    // The timeline addresses attach the token without a plain "?": by an encoded one in either
    // letter case, by "&" and by ";". The log must cut the path at each of them. The last two put
    // control characters, escaped, and bytes outside ASCII into the path.
    const std::string requests[] = {
        head(forged, ""),
        head(glued, ""),
        head("GET /2/t/home_timeline.json%3Faccess_token=" + m_token + " HTTP/1.1", ""),
        head("GET /2/t/home_timeline.json%3faccess_token=" + m_token + " HTTP/1.1", ""),
        head("GET /2/t/home_timeline.json&access_token=" + m_token + " HTTP/1.1", ""),
        head("GET /2/t/home_timeline.json;access_token=" + m_token + " HTTP/1.1", ""),
        head("GET /oauth2/authorize/%00%0d%0aX HTTP/1.1", ""),
        head("GET /caf\xc3\xa9 HTTP/1.1", ""),
    };
    // The replies do not matter here; only the log lines left behind are examined.
    for (const std::string& request : requests) rawExchange(request, false);
    const std::vector<std::string> lines = logLines();
    // At least one line for each request. There may be more, since fetching the token is logged
    // too; stopping here keeps the loop below from passing on an empty log.
    ASSERT_GE(lines.size(), std::size(requests));
    // The question mark stands in the log for any method that is not one of the known names, so no
    // text from the client appears in that place.
    const std::vector<std::string> methods{"GET",     "HEAD",    "POST",  "PUT",   "DELETE",
                                           "CONNECT", "OPTIONS", "TRACE", "PATCH", "?"};
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // Bytes from 0x80 up fail this test whether char is signed or not: as negative values they
        // are below 0x20, as positive ones above 0x7e.
        EXPECT_TRUE(
            std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7f; }));
        EXPECT_EQ(line.find(secret), std::string::npos);
        EXPECT_EQ(line.find(m_token), std::string::npos);
        EXPECT_EQ(line.find("FORGED"), std::string::npos);
        const std::string method = line.substr(0, line.find(' '));
        EXPECT_NE(std::find(methods.begin(), methods.end(), method), methods.end());
        // Exactly two spaces mean three fields, as in "GET /2/t/home_timeline.json 404". A space
        // let through from the request would shift the fields for a reader of the log.
        EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 2);
    }
    // The path before any parameter is kept.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "GET /2/t/home_timeline.json 404"),
              lines.end());
}

}  // namespace
