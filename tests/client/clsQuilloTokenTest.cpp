/*
 * Drives the two token requests of clsQuillo against a loopback server and checks both the bytes
 * on the wire and what becomes of the client's token fields. SetUp() gives every input a known
 * value and marks the four token fields with "old-", so a field left alone can be told from one
 * replaced or blanked. A test scripts the reply where it matters, calls Get_oauth_token() or
 * Get_refresh_token(), then reads the server's last request or tokenFields(). Both calls are held
 * to the same expectations, apart from grant_type.
 */
#include <gtest/gtest.h>

#include "client/clsQuillo.h"
#include "http/TransportError.h"
#include "tests/support/LoopbackServer.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

class clsQuilloToken : public ::testing::Test {
protected:
    // Besides running before each test, this is called by hand inside a loop below, so it has to
    // restore every field a token call may change.
    void SetUp() override {
        client.c_tokenUrl = q(server.url("/oauth2/access_token"));
        client.c_App_Key = "KEY";
        client.c_App_Secret = "SECRET";
        client.c_redirect_uri = "http://127.0.0.1:9/cb";
        client.c_code = "abc123_XYZ";
        client.c_access_Token = "old-token";
        client.c_expires_in = "old-expires";
        client.c_remind_in = "old-remind";
        client.c_uid = "old-uid";
    }
    // Replies are stored by path, so this one is served only while c_tokenUrl still ends in the
    // path SetUp() gave it.
    void answer(int status, const std::string& contentType, const std::string& body) {
        server.setReply("/oauth2/access_token",
                        {status, {{"Content-Type", contentType}}, body, false});
    }
    // The order is fixed, since the expected lists below are compared position by position.
    std::vector<QString> tokenFields() const {
        return {client.c_access_Token, client.c_expires_in, client.c_remind_in, client.c_uid};
    }

    LoopbackServer server;
    clsQuillo client;
};

TEST_F(clsQuilloToken, RequestLines) {
    const struct {
        const char* name;
        bool refresh;
        std::string grant;
    } cases[] = {
        {"code exchange", false, "authorization_code"},
        {"refresh sends the stored code too", true, "refresh_token"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.refresh ? client.Get_refresh_token() : client.Get_oauth_token();
        const auto got = server.lastRequest();
        EXPECT_EQ(got.requestLine, "POST /oauth2/access_token?grant_type=" + c.grant +
                                       "&code=abc123_XYZ&client_id=KEY&client_secret=SECRET"
                                       "&redirect_uri=http://127.0.0.1:9/cb HTTP/1.1");
        EXPECT_EQ(got.header("Content-Type"), "application/x-www-form-urlencoded");
        // The parameters all travel in the query, so the POST has an empty body but must still
        // announce its length as 0.
        EXPECT_EQ(got.header("Content-Length"), "0");
        EXPECT_EQ(got.body, "");
    }
}

// Traced: {1} in the endpoint becomes the key "K {3}", and the {3} that brings in becomes the
// redirect address, giving "/token/K 回调". The space and the Chinese characters are percent-encoded
// only in the finished URL. An empty code leaves "code=" in place.
TEST_F(clsQuilloToken, TemplateFilledInOrderWithNothingEncoded) {
    // {0} goes in first, so a placeholder inside the endpoint is filled later on.
    client.c_tokenUrl = q(server.url("/token/{1}"));
    client.c_App_Key = "K {3}";
    client.c_code = "";
    client.c_redirect_uri = QStringLiteral("回调");
    client.Get_oauth_token();
    EXPECT_EQ(server.lastRequest().requestLine,
              "POST /token/K%20%E5%9B%9E%E8%B0%83?grant_type=authorization_code&code=&"
              "client_id=K%20%E5%9B%9E%E8%B0%83&client_secret=SECRET&"
              "redirect_uri=%E5%9B%9E%E8%B0%83 HTTP/1.1");
}

// Only an answer that brings a token replaces the four fields.
TEST_F(clsQuilloToken, AnswerWithATokenOverwritesAllFourFields) {
    const std::vector<QString> kOld{"old-token", "old-expires", "old-remind", "old-uid"};
    const struct {
        const char* name;
        int status;
        std::string contentType;
        std::string body;
        // With a token present, a field that is absent or null becomes empty instead of keeping
        // its old value. Numbers must keep every digit: 9223372036854775807 is 2^63-1, which a
        // double would round up to ...808.
        std::vector<QString> fields;  // access_token, expires_in, remind_in, uid
    } cases[] = {
        {"token answer",
         200,
         "application/json",
         R"({"access_token":"Tok_en","expires_in":2592000,"uid":"1000000001"})",
         {"Tok_en", "2592000", "", "1000000001"}},
        {"all four, uid a 64-bit number",
         200,
         "application/json; charset=utf-8",
         R"({"access_token":"t","expires_in":1,"remind_in":"2","uid":9223372036854775807})",
         {"t", "1", "2", "9223372036854775807"}},
        {"uid null",
         200,
         "application/json",
         R"({"access_token":"t","uid":null})",
         {"t", "", "", ""}},
        {"error answer keeps the token", 400, "application/json",
         R"({"error":"invalid_grant","error_code":21325,"expires_in":0})", kOld},
        {"empty token keeps the token", 200, "application/json",
         R"({"access_token":"","expires_in":5,"uid":"9"})", kOld},
        {"null token keeps the token", 200, "application/json",
         R"({"access_token":null,"uid":"9"})", kOld},
        {"HTML error page", 502, "text/html", "<html><body>Bad Gateway</body></html>", kOld},
        {"empty body", 200, "application/json", "", kOld},
    };
    for (const bool refresh : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(refresh ? "refresh: " : "exchange: ") + c.name);
            // One fixture serves all 16 passes, so without this reset a case expecting kOld would
            // find the token stored by an earlier case.
            SetUp();
            answer(c.status, c.contentType, c.body);
            const QString raw = refresh ? client.Get_refresh_token() : client.Get_oauth_token();
            // The body comes back unchanged whatever the status, so a 400 or 502 with a body is an
            // answer here and not an exception.
            EXPECT_EQ(raw, q(c.body));
            EXPECT_EQ(tokenFields(), c.fields);
            EXPECT_EQ(client.c_code, "abc123_XYZ");
            EXPECT_EQ(client.c_App_Secret, "SECRET");
        }
    }
}

TEST_F(clsQuilloToken, TransportFailureKeepsTheFields) {
    client.c_tokenUrl =
        QStringLiteral("http://127.0.0.1:%1/oauth2/access_token").arg(LoopbackServer::closedPort());
    for (const bool refresh : {false, true}) {
        SCOPED_TRACE(refresh ? "refresh" : "exchange");
        try {
            refresh ? client.Get_refresh_token() : client.Get_oauth_token();
            // This records a failure without leaving the test, so the fields are still compared
            // afterwards.
            ADD_FAILURE() << "no TransportError";
        } catch (const TransportError& e) {
            // The secret and the code are part of the query, so an error that quoted the address
            // unmasked would show them. The client_id has to stay readable.
            EXPECT_FALSE(e.message().contains("SECRET")) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains("abc123_XYZ"));
            EXPECT_FALSE(e.maskedUrl().contains("SECRET"));
            EXPECT_FALSE(e.maskedUrl().contains("abc123_XYZ"));
            EXPECT_TRUE(e.maskedUrl().contains("client_id=KEY"));
        }
        EXPECT_EQ(tokenFields(),
                  (std::vector<QString>{"old-token", "old-expires", "old-remind", "old-uid"}));
    }
}

}  // namespace
