/*
 * Checks the exact requests that httpGet and httpPost put on the wire, and what they make of the
 * answers. Each test points a client at a loopback server, makes a call and reads back the last
 * request the server saw. The base URL is a template whose {0} takes the call's path together with
 * the token. Answers come back as text whatever their HTTP status, while a failed connection is
 * thrown as TransportError.
 */
#include <gtest/gtest.h>

#include "client/clsQuillo.h"
#include "http/TransportError.h"
#include "tests/support/LoopbackServer.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Adds the entries in the order written, which the expected query strings and bodies depend on.
ParamDict dict(std::initializer_list<std::pair<QString, QString>> entries) {
    ParamDict d;
    for (const auto& [k, v] : entries) d.add(k, v);
    return d;
}

class clsQuilloHttp : public ::testing::Test {
protected:
    // Returns a new client by value, so a token or base URL changed for one case cannot leak into
    // the next.
    clsQuillo client() const {
        clsQuillo c;
        c.c_baseUrl = q(server.url("/2/{0}"));
        c.c_access_Token = "TOK";
        return c;
    }
    LoopbackServer server;
};

// The text put in for {0} is sUrl, then ?access_token= and the token; an & and the entries go at
// the end of the whole address. With the template /2/{0}/x.json?src=1 and sUrl p this gives
// /2/p?access_token=TOK/x.json?src=1&count=5&q=a%20b, so whatever follows {0} in the template
// lands after the token. The & is added even when there are no entries.
TEST_F(clsQuilloHttp, GetRequestLines) {
    const ParamDict countAndQuery = dict({{"count", "5"}, {"q", "a b"}});
    const ParamDict none;
    const ParamDict chinese = dict({{"status", QStringLiteral("你好")}});
    const ParamDict encoded = dict({{"status", "%E4%BD%A0%20"}});
    const struct {
        const char* name;
        std::string baseTarget;  // the template after the server's root; empty: the default
        QString token;
        QString sUrl;
        const ParamDict* param;
        bool useBaseUrl;
        std::string target;
    } cases[] = {
        {"parameters after &, space sent as %20", "", "TOK", "p", &countAndQuery, true,
         "/2/p?access_token=TOK&count=5&q=a%20b"},
        {"parameters at the very end", "/2/{0}/x.json?src=1", "TOK", "p", &countAndQuery, true,
         "/2/p?access_token=TOK/x.json?src=1&count=5&q=a%20b"},
        {"empty dictionary ends in &", "", "TOK", "p", &none, true, "/2/p?access_token=TOK&"},
        {"no dictionary ends in & too", "", "TOK", "p", nullptr, true, "/2/p?access_token=TOK&"},
        {"{0} twice", "/{0}/{0}", "T", "p", &none, true, "/p?access_token=T/p?access_token=T&"},
        {"no {0} in the template", "/fixed", "T", "p", &countAndQuery, true,
         "/fixed&count=5&q=a%20b"},
        {"empty token", "", "", "p", &none, true, "/2/p?access_token=&"},
        {"sUrl with ?", "", "T", "p?x=1", &none, true, "/2/p?x=1?access_token=T&"},
        {"raw UTF-8 goes encoded on the wire", "", "T", "t/add", &chinese, true,
         "/2/t/add?access_token=T&status=%E4%BD%A0%E5%A5%BD"},
        {"% kept: the caller's encoding is not redone", "", "T", "t/add", &encoded, true,
         "/2/t/add?access_token=T&status=%E4%BD%A0%20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clsQuillo quillo = client();
        if (!c.baseTarget.empty()) quillo.c_baseUrl = q(server.url(c.baseTarget));
        quillo.c_access_Token = c.token;
        // The server answers "ok" on a path for which no reply was set, so this also shows that
        // the body is handed back.
        EXPECT_EQ(quillo.httpGet(c.sUrl, c.param, c.useBaseUrl), "ok");
        const auto got = server.lastRequest();
        EXPECT_EQ(got.requestLine, "GET " + c.target + " HTTP/1.1");
        EXPECT_FALSE(got.hasHeader("Content-Type"));
        EXPECT_EQ(got.body, "");
    }
}

// Without the base URL neither token nor entries are added, and a {0} in sUrl is sent literally.
TEST_F(clsQuilloHttp, GetWithoutBaseUrlGoesToSUrlAndIgnoresTheDictionary) {
    const ParamDict entries = dict({{"count", "5"}});
    clsQuillo quillo = client();
    quillo.httpGet(q(server.url("/doc/{0}/t/add")), &entries, false);
    EXPECT_EQ(server.lastRequest().requestLine, "GET /doc/{0}/t/add HTTP/1.1");
    quillo.httpGet(q(server.url("/doc")), nullptr, false);
    EXPECT_EQ(server.lastRequest().requestLine, "GET /doc HTTP/1.1");
}

// For POST the entries go into the body and not into the address, which therefore has no trailing
// &. Values are joined as they are, so an & inside one looks just like a separator. The length
// counts UTF-8 bytes: 7 for status=, 6 for the two Chinese characters, 6 for " world" and 8 for
// &x=a&b=c make 27.
TEST_F(clsQuilloHttp, PostRequests) {
    const ParamDict empty;
    const ParamDict status = dict({{"status", "hi"}});
    const ParamDict text = dict({{"status", QStringLiteral("你好 world")}, {"x", "a&b=c"}});
    const struct {
        const char* name;
        QString sUrl;
        const ParamDict* param;
        bool useBaseUrl;
        std::string target;
        std::string length;
        std::string body;
    } cases[] = {
        {"no dictionary: no body, header still there", "t/add", nullptr, true,
         "/2/t/add?access_token=TOK", "0", ""},
        {"empty dictionary: empty body", "t/add", &empty, true, "/2/t/add?access_token=TOK", "0",
         ""},
        {"one entry", "t/add", &status, true, "/2/t/add?access_token=TOK", "9", "status=hi"},
        {"UTF-8 body, nothing encoded", "t/add", &text, true, "/2/t/add?access_token=TOK", "27",
         "status=\xe4\xbd\xa0\xe5\xa5\xbd world&x=a&b=c"},
        {"useBaseUrl false: sUrl as it is", q(server.url("/oauth2/access_token?code={6}")), &status,
         false, "/oauth2/access_token?code={6}", "9", "status=hi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clsQuillo quillo = client();
        EXPECT_EQ(quillo.httpPost(c.sUrl, c.param, c.useBaseUrl), "ok");
        const auto got = server.lastRequest();
        EXPECT_EQ(got.requestLine, "POST " + c.target + " HTTP/1.1");
        EXPECT_EQ(got.header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(got.header("Content-Length"), c.length);
        EXPECT_EQ(got.body, c.body);
    }
}

TEST_F(clsQuilloHttp, AnswersAreReturnedWhateverTheStatus) {
    // Not valid UTF-8, since the first byte could only continue a character; the right text
    // appears only if the charset in the Content-Type is used.
    const QByteArray gbk("\xb2\xce\xca\xfd\xb4\xed\xce\xf3");  // 参数错误
    const struct {
        std::string path;
        int status;
        std::string contentType;
        std::string body;
        QString text;
    } cases[] = {
        {"/2/bad", 400, "application/json", R"({"error":"invalid","error_code":10008})",
         R"({"error":"invalid","error_code":10008})"},
        {"/2/gone", 404, "text/html", "", ""},
        {"/2/gbk", 500, "text/html; charset=GBK", gbk.toStdString(), QStringLiteral("参数错误")},
        {"/2/gb18030", 200, "text/plain; charset=GB18030", gbk.toStdString(),
         QStringLiteral("参数错误")},
        {"/2/utf8", 200, "application/json", "\"参数错误\"", QStringLiteral("\"参数错误\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        server.setReply(c.path, {c.status, {{"Content-Type", c.contentType}}, c.body, false});
        clsQuillo quillo = client();
        // substr(3) drops the leading /2/, which the base URL puts back: /2/bad is requested as
        // "bad". The reply is found although the token follows the path as a query.
        EXPECT_EQ(quillo.httpGet(q(c.path.substr(3)), nullptr, true), c.text);
        EXPECT_EQ(quillo.httpPost(q(c.path.substr(3)), nullptr, true), c.text);
    }
}

// The caller sees only the final answer. The second request carries no token, because the Location
// is followed as given and has no query of its own.
TEST_F(clsQuilloHttp, RedirectIsFollowed) {
    server.setReply("/2/old", {301, {{"Location", "/2/new"}}, "", false});
    server.setReply("/2/new", {200, {{"Content-Type", "text/plain"}}, "moved here", false});
    clsQuillo quillo = client();
    EXPECT_EQ(quillo.httpGet("old", nullptr, true), "moved here");
    EXPECT_EQ(server.lastRequest().requestLine, "GET /2/new HTTP/1.1");
}

TEST_F(clsQuilloHttp, TransportFailureThrowsWithHostAndNoToken) {
    // Nothing listens on this port, so the connection is refused and no HTTP answer exists to
    // return.
    const int port = LoopbackServer::closedPort();
    clsQuillo quillo;
    quillo.c_baseUrl = QStringLiteral("http://127.0.0.1:%1/2/{0}").arg(port);
    quillo.c_access_Token = "SECRET-TOKEN";
    for (const bool post : {false, true}) {
        SCOPED_TRACE(post ? "post" : "get");
        try {
            post ? quillo.httpPost("t/add", nullptr, true) : quillo.httpGet("t/add", nullptr, true);
            // Records the failure without leaving the test, so the POST round still runs after a
            // failed GET round.
            ADD_FAILURE() << "no TransportError";
        } catch (const TransportError& e) {
            EXPECT_EQ(e.host(), QStringLiteral("127.0.0.1:%1").arg(port));
            EXPECT_TRUE(e.message().contains(e.host()));
            EXPECT_TRUE(e.message().contains("Couldn't connect")) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains("SECRET-TOKEN"));
            EXPECT_FALSE(e.maskedUrl().contains("SECRET-TOKEN"));
            // The masked address keeps the parameter's name and replaces only its value, so it
            // still shows what was called.
            EXPECT_TRUE(e.maskedUrl().contains("access_token=***"));
        }
    }
}

}  // namespace
