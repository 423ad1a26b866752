/*
 * Sends broken, oversized and cut-off requests to the sandbox and checks that it refuses them and
 * carries on. Where an answer is certain, expectJsonError pins its status and JSON form; where the
 * connection may simply close, a missing answer is accepted. Nearly all the tests end with
 * expectServingUnchanged, which proves that the server still works and stored nothing from the bad
 * requests.
 */
#include <QJsonObject>

#include "tests/support/SandboxFixture.h"

namespace {

class BadInput : public SandboxFixture {
protected:
    void SetUp() override {
        SandboxFixture::SetUp();
        m_token = obtainToken();
    }

    // The server still answers and kept nothing of the failed request.
    void expectServingUnchanged(qint64 statuses) const {
        // This check publishes a status itself, which is why it expects one more than the caller
        // passes. The caller gives the number its own test stored on purpose.
        const auto res = postForm("t/add", "status=still%20here", m_token);
        ASSERT_TRUE(res) << "server no longer answers";
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(statusCount(m_token), statuses + 1);
    }

    std::string m_token;
};

// The result is checked first because it may hold no response to dereference. The error code has
// to be a JSON number, not a string of digits.
void expectJsonError(const httplib::Result& res, int status) {
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, status) << res->body;
    EXPECT_NE(res->get_header_value("Content-Type").find("application/json"), std::string::npos);
    const QJsonObject json = jsonOf(res);
    EXPECT_TRUE(json.contains("error")) << res->body;
    EXPECT_TRUE(json.value("error_code").isDouble()) << res->body;
}

TEST_F(BadInput, TruncatedMultipartBodies) {
    const std::string boundary = uploaderBoundary();
    const std::string body = uploaderBody(
        boundary,
        {{"pic", std::string(5000, 'x'), "a.png", "image/x-png"}, {"status", "ok", "", ""}});
    // The cuts run from an empty body, through the 5000-byte picture, to nine bytes short of the
    // end, where only the closing delimiter suffers. The casts give all the elements one type,
    // which a braced list in a range-for needs.
    for (const size_t length :
         {size_t(0), size_t(10), size_t(200), size_t(4000), body.size() - 9}) {
        SCOPED_TRACE(length);
        expectJsonError(postMultipart("t/add_pic", body.substr(0, length), boundary, m_token), 400);
    }
    // Here the body is whole, but the announced boundary does not occur in it; the next request
    // announces none at all.
    expectJsonError(postMultipart("t/add_pic", body, "other-boundary", m_token), 400);
    const auto noBoundary = client().Post(("/2/t/add_pic.json?access_token=" + m_token).c_str(),
                                          body, "multipart/form-data");
    expectJsonError(noBoundary, 400);
    expectServingUnchanged(0);
}

TEST_F(BadInput, BodyOverTheLimit) {
    // The value alone fills the limit, so the seven characters of "status=" push the body over it.
    const std::string body = "status=" + std::string(SandboxServer::kMaxBodyBytes, 'a');
    const auto res =
        client().Post(("/2/t/add.json?access_token=" + m_token).c_str(), body, "text/plain");
    if (res) expectJsonError(res, 413);  // or the connection is closed: both are fine
    const std::string boundary = uploaderBoundary();
    const auto big = postMultipart(
        "t/add_pic",
        uploaderBody(boundary, {{"pic", std::string(SandboxServer::kMaxBodyBytes, 'p'), "a.png",
                                 "image/x-png"}}),
        boundary, m_token);
    if (big) expectJsonError(big, 413);
    expectServingUnchanged(0);
}

TEST_F(BadInput, MalformedPercentAndQueries) {
    // FF and FE never occur in UTF-8. The next line's ED A0 BD would decode to the surrogate
    // U+D83D, which UTF-8 does not allow on its own.
    expectJsonError(postForm("t/add", "status=%FF%FE", m_token), 400);
    expectJsonError(postForm("t/add", "status=%ED%A0%BD", m_token), 400);  // half a pair
    expectJsonError(
        client().Get(("/2/t/home_timeline.json?access_token=" + m_token + "&count=%E4%").c_str()),
        400);
    // A token that cannot be decoded is malformed input and gives 400; the query below has no
    // token value at all and gives 401.
    expectJsonError(client().Get("/2/t/home_timeline.json?access_token=%E4%"), 400);
    expectJsonError(client().Get("/2/t/home_timeline.json?&&=&=%&access_token"), 401);
    // A lone "%" is no escape at all: it is kept.
    const auto kept = postForm("t/add", "status=50%&pic_id=", m_token);
    ASSERT_EQ(kept->status, 200);
    EXPECT_EQ(jsonOf(kept).value("text").toString(), QStringLiteral("50%"));
    // One status is expected because "50%" was accepted above.
    expectServingUnchanged(1);
}

TEST_F(BadInput, UnknownAndMissingTokens) {
    // An unknown, an empty and a 5000-character token all get the same answer. The last is still
    // short enough to be judged as a token, unlike the 20000 characters in the next test, which
    // may draw a 414.
    for (const std::string& token : {std::string("nope"), std::string(), std::string(5000, 't')}) {
        SCOPED_TRACE(token.size());
        expectJsonError(postForm("t/add", "status=x", token), 401);
    }
    expectServingUnchanged(0);
}

TEST_F(BadInput, HugeHeadersAndRequestLines) {
    const auto huge =
        client().Get("/2/t/home_timeline.json", {{"X-Huge", std::string(100000, 'h')}});
    // The server may close the connection before the client has finished sending, so no response
    // is accepted as well.
    if (huge) {
        EXPECT_GE(huge->status, 400);
    }
    const auto longTarget =
        client().Get(("/2/t/home_timeline.json?access_token=" + std::string(20000, 'q')).c_str());
    if (longTarget) expectJsonError(longTarget, 414);
    const std::string reply = rawExchange("GARBAGE\r\n\r\n");
    EXPECT_TRUE(reply.empty() || reply.rfind("HTTP/1.1 4", 0) == 0) << reply;
    expectServingUnchanged(0);
}

TEST_F(BadInput, ClientsThatDisconnectMidRequest) {
    const std::string target = "/2/t/add.json?access_token=" + m_token;
    // A form body promised whole but cut off.
    rawExchange(
        "POST " + target +
        " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: 1000\r\n\r\nstatus=half");
    // A multipart body cut inside the picture.
    const std::string boundary = uploaderBoundary();
    // The status comes before the picture, so a server that acted on parts as they arrived would
    // publish it; the final count rules that out.
    const std::string body =
        uploaderBody(boundary, {{"status", "ok", "", ""}, {"pic", "PNGDATA", "a.png", "x"}});
    rawExchange("POST /2/t/add_pic.json?access_token=" + m_token +
                " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=" +
                boundary + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                body.substr(0, body.size() / 2));
    // Headers never finished.
    rawExchange("POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Le");
    // The replies to the three broken requests are ignored; what counts is that no half-received
    // status was stored.
    expectServingUnchanged(0);
}

TEST_F(BadInput, BodilessPostIsAnsweredAtOnce) {
    // No Content-Length and no Transfer-Encoding: a request without a body.
    const std::string reply = rawExchange("POST " + tokenTarget("authorization_code", freshCode()) +
                                              " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                              "Connection: close\r\n\r\n",
                                          false);
    // The grant type and the code travel in the target, so an empty body is enough for a token;
    // the server must not wait for one.
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    EXPECT_NE(reply.find("\"access_token\""), std::string::npos);
}

}  // namespace
