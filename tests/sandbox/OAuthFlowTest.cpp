/*
 * Drives the sandbox server's authorization over HTTP: the login page gives a code by redirect,
 * the code is exchanged for a token, the token opens API calls, and the same code later refreshes
 * the token. Other tests try each step with wrong input, at the edge of its lifetime or in another
 * form of request. Time comes from the fixture's m_now, so lifetimes are crossed by adding to it.
 * Steps depend on their order, since a code can be exchanged once and refreshed only after that.
 */
#include <QJsonObject>
#include <algorithm>
#include <cctype>

#include "sandbox/ApiErrors.h"
#include "sandbox/AuthRegistry.h"
#include "tests/support/SandboxFixture.h"

namespace {

using OAuthFlow = SandboxFixture;

// The common shape of a refusal from the token endpoint: an error name, a numeric error_code, a
// description and no token. isDouble is how Qt asks for any JSON number. A failed ASSERT leaves
// only this helper, not the test that called it.
void expectOAuthError(const httplib::Result& res, int status, const QString& error) {
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, status) << res->body;
    const QJsonObject json = jsonOf(res);
    EXPECT_EQ(json.value("error").toString(), error) << res->body;
    EXPECT_TRUE(json.value("error_code").isDouble());
    EXPECT_FALSE(json.value("error_description").toString().isEmpty());
    EXPECT_FALSE(json.contains("access_token"));
}

TEST_F(OAuthFlow, WholeFlowFromLoginPageToRefresh) {
    // The authorization page: a login form that carries the request on.
    const auto page = client().Get(authorizeQuery().c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->get_header_value("Content-Type").find("text/html"), std::string::npos);
    EXPECT_NE(page->body.find("<form method=\"post\" action=\"/oauth2/authorize\">"),
              std::string::npos);
    // The form has to carry the request's own parameters, because the login is posted as a new
    // request and the server reads them from there.
    EXPECT_NE(page->body.find("name=\"client_id\" value=\"" + m_config.appKey + "\""),
              std::string::npos);
    EXPECT_NE(page->body.find("name=\"redirect_uri\" value=\"" + redirectUri() + "\""),
              std::string::npos);
    EXPECT_NE(page->body.find("name=\"account\""), std::string::npos);
    EXPECT_NE(page->body.find("name=\"password\""), std::string::npos);
    EXPECT_NE(page->body.find(">授权</button>"), std::string::npos);

    // Logging in sends the browser to the redirect address with a code.
    const auto granted = login(m_config.account, m_config.password);
    ASSERT_TRUE(granted);
    // The redirect is examined as it stands, not followed, because the code is read from its
    // Location.
    ASSERT_EQ(granted->status, 302);
    const std::string location = granted->get_header_value("Location");
    const std::string prefix = redirectUri() + "?code=";
    ASSERT_EQ(location.rfind(prefix, 0), 0u) << location;
    const std::string code = location.substr(prefix.size());
    // The code is taken as all that follows the prefix, so this length also shows that no other
    // parameter was added behind it.
    EXPECT_EQ(code.size(), 32u);
    EXPECT_TRUE(std::all_of(code.begin(), code.end(), [](char c) {
        // isalnum is undefined for negative values, which a plain char may hold, hence the cast.
        return std::isalnum(static_cast<unsigned char>(c)) != 0;
    })) << code;

    const auto done = client().Get(("/oauth2/default.html?code=" + code).c_str());
    ASSERT_TRUE(done);
    EXPECT_EQ(done->status, 200);
    EXPECT_NE(done->body.find("授权完成"), std::string::npos);
    EXPECT_EQ(done->body.find(code), std::string::npos);  // the page does not echo the code

    // The exchange, every parameter in the query and no body, as the program sends it.
    const auto exchanged = postEmpty(tokenTarget("authorization_code", code));
    ASSERT_TRUE(exchanged);
    ASSERT_EQ(exchanged->status, 200) << exchanged->body;
    const QJsonObject grant = jsonOf(exchanged);
    ASSERT_TRUE(grant.value("access_token").isString());
    const std::string token = grant.value("access_token").toString().toStdString();
    EXPECT_FALSE(token.empty());
    EXPECT_TRUE(grant.value("expires_in").isDouble());
    // The same lifetime comes in two types, expires_in as a number and remind_in as a string, and
    // a client may rely on either, so both types are fixed here.
    EXPECT_EQ(grant.value("expires_in").toInteger(), AuthRegistry::kTokenLifetime);
    EXPECT_EQ(grant.value("remind_in").toString(), QString::number(AuthRegistry::kTokenLifetime));
    EXPECT_TRUE(grant.value("uid").isString());
    EXPECT_FALSE(grant.value("uid").toString().isEmpty());

    const auto call = get("t/home_timeline", token);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->status, 200) << call->body;
    EXPECT_TRUE(jsonOf(call).value("statuses").isArray());

    // One extra character makes the token unknown. The error code differs from the one for a
    // request that has no token at all.
    const auto bad = get("t/home_timeline", token + "x");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 401);
    EXPECT_EQ(jsonOf(bad).value("error_code").toInt(), ApiErrors::kInvalidToken);

    // Refresh with the same code: a new token, and the old one retired.
    const auto refreshed = postEmpty(tokenTarget("refresh_token", code));
    // The refresh is asked for with the code from the login, not with a separate refresh token, so
    // a client has to keep the code after the exchange.
    ASSERT_TRUE(refreshed);
    ASSERT_EQ(refreshed->status, 200) << refreshed->body;
    const std::string newToken = jsonOf(refreshed).value("access_token").toString().toStdString();
    EXPECT_FALSE(newToken.empty());
    EXPECT_NE(newToken, token);
    EXPECT_EQ(jsonOf(refreshed).value("uid"), grant.value("uid"));
    // The clock has not moved, so the old token is refused because it was replaced and not because
    // it lapsed.
    EXPECT_EQ(get("t/home_timeline", token)->status, 401);
    EXPECT_EQ(get("t/home_timeline", newToken)->status, 200);

    // ...and again: refresh keeps working on the same code.
    const auto again = postEmpty(tokenTarget("refresh_token", code));
    ASSERT_EQ(again->status, 200);
    // Each refresh retires the token before it, including one that itself came from a refresh.
    EXPECT_EQ(get("t/home_timeline", newToken)->status, 401);
}

// Until the client and the address are known to belong together, the browser must not be sent
// anywhere, or the server could be used to redirect to a foreign site. Each fault is therefore
// answered with a page of its own. The address is compared as a whole: with one x appended it no
// longer matches.
TEST_F(OAuthFlow, AuthorizationPageRefusesUnknownRequestsWithoutRedirect) {
    const std::string key = m_config.appKey;
    const std::string uri = redirectUri();
    const struct {
        const char* label;
        std::string query;
    } cases[] = {
        {"unknown client_id", "client_id=999&response_type=code&redirect_uri=" + uri},
        {"response_type token", "client_id=" + key + "&response_type=token&redirect_uri=" + uri},
        {"other redirect_uri",
         "client_id=" + key + "&response_type=code&redirect_uri=http://evil.example/cb"},
        {"redirect_uri with more",
         "client_id=" + key + "&response_type=code&redirect_uri=" + uri + "x"},
        {"nothing", ""},
        {"not UTF-8", "client_id=%FF&response_type=code&redirect_uri=" + uri},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto res = client().Get(("/oauth2/authorize?" + c.query).c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
        EXPECT_FALSE(res->has_header("Location"));
        // No login form either, so nobody is asked for a password on behalf of a request that
        // cannot succeed.
        EXPECT_EQ(res->body.find("<form"), std::string::npos);
        EXPECT_NE(res->body.find("授权失败"), std::string::npos);
    }
}

TEST_F(OAuthFlow, WrongLoginShowsTheFormAgainAndEscapesWhatItEchoes) {
    const auto wrong = login(m_config.account, m_config.password + "x");
    ASSERT_TRUE(wrong);
    // A failed login is an ordinary page with the form on it, so the status is 200, and the
    // missing Location shows that no code was given out.
    EXPECT_EQ(wrong->status, 200);
    EXPECT_FALSE(wrong->has_header("Location"));
    EXPECT_NE(wrong->body.find("账号或密码错误"), std::string::npos);
    EXPECT_NE(wrong->body.find("<form"), std::string::npos);

    // The account is put back into an attribute of the form. The leading quote and bracket would
    // close that attribute and open a script element if they were not escaped.
    const auto hostile = login("\"><script>alert(1)</script>", "x");
    ASSERT_TRUE(hostile);
    EXPECT_EQ(hostile->body.find("<script>"), std::string::npos);
    EXPECT_NE(hostile->body.find("&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"),
              std::string::npos);

    // The hidden fields are checked again when the form comes back.
    httplib::Params tampered{{"client_id", m_config.appKey},
                             {"response_type", "code"},
                             {"redirect_uri", "http://evil.example/cb"},
                             {"account", m_config.account},
                             {"password", m_config.password}};
    // Account and password are right here, so only the changed redirect_uri can cause the refusal.
    // Checking it just when the page is first shown would let a code be sent to a foreign address.
    const auto res = client().Post("/oauth2/authorize", tampered);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_FALSE(res->has_header("Location"));
}

// All cases but the one with an altered code name the same unused code, and the exchange at the
// end proves that none of them spent it. A client that mistypes its secret can then try again
// without a new login.
TEST_F(OAuthFlow, TokenEndpointRefusalsLeaveTheCodeUsable) {
    const std::string code = freshCode();
    const std::string key = m_config.appKey;
    const std::string secret = m_config.appSecret;
    const std::string uri = redirectUri();
    // Takes a raw query, so that a case can leave parameters out or break their encoding, which
    // tokenTarget gives no way to do.
    const auto target = [](const std::string& query) { return "/oauth2/access_token?" + query; };
    const struct {
        const char* label;
        std::string target;
        int status;
        QString error;
    } cases[] = {
        {"wrong secret",
         target("grant_type=authorization_code&code=" + code + "&client_id=" + key +
                "&client_secret=" + secret + "0&redirect_uri=" + uri),
         401, "invalid_client"},
        {"empty secret",
         target("grant_type=authorization_code&code=" + code + "&client_id=" + key +
                "&client_secret=&redirect_uri=" + uri),
         400, "invalid_request"},
        {"unknown client",
         target("grant_type=authorization_code&code=" + code +
                "&client_id=1&client_secret=" + secret + "&redirect_uri=" + uri),
         401, "invalid_client"},
        {"other redirect_uri",
         target("grant_type=authorization_code&code=" + code + "&client_id=" + key +
                "&client_secret=" + secret + "&redirect_uri=http://127.0.0.1/x"),
         400, "redirect_uri_mismatch"},
        {"unknown code",
         target("grant_type=authorization_code&code=" + code + "Z&client_id=" + key +
                "&client_secret=" + secret + "&redirect_uri=" + uri),
         400, "invalid_grant"},
        {"no grant_type", target("code=" + code + "&client_id=" + key), 400, "invalid_request"},
        {"unknown grant_type",
         target("grant_type=password&code=" + code + "&client_id=" + key +
                "&client_secret=" + secret + "&redirect_uri=" + uri),
         400, "unsupported_grant_type"},
        {"refresh before any exchange",
         target("grant_type=refresh_token&code=" + code + "&client_id=" + key +
                "&client_secret=" + secret + "&redirect_uri=" + uri),
         400, "invalid_grant"},
        {"malformed", target("grant_type=%FF"), 400, "invalid_request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A client that is unknown or has the wrong secret gets 401, the other faults 400. An
        // empty secret counts as a missing parameter, not as a wrong one. The refresh case only
        // holds while the code has not been exchanged, so the loop has to run before the exchange
        // below.
        expectOAuthError(postEmpty(c.target), c.status, c.error);
    }
    const auto exchanged = postEmpty(tokenTarget("authorization_code", code));
    ASSERT_TRUE(exchanged);
    EXPECT_EQ(exchanged->status, 200) << exchanged->body;
}

// The second exchange is refused, but the token from the first one stays valid.
TEST_F(OAuthFlow, CodeIsSingleUse) {
    const std::string code = freshCode();
    const auto first = postEmpty(tokenTarget("authorization_code", code));
    ASSERT_EQ(first->status, 200);
    const std::string token = jsonOf(first).value("access_token").toString().toStdString();
    expectOAuthError(postEmpty(tokenTarget("authorization_code", code)), 400, "invalid_grant");
    EXPECT_EQ(get("t/home_timeline", token)->status, 200);  // the refusal took nothing away
}

TEST_F(OAuthFlow, CodeExpiresAfterTenMinutes) {
    // Two codes issued at the same moment, because an exchange uses a code up and each side of the
    // limit needs its own.
    const std::string late = freshCode();
    const std::string onTime = freshCode();
    m_now += AuthRegistry::kCodeLifetime;
    // The limit is inclusive: a code that is exactly kCodeLifetime seconds old still works, and
    // one second more is too late.
    EXPECT_EQ(postEmpty(tokenTarget("authorization_code", onTime))->status, 200);
    m_now += 1;
    expectOAuthError(postEmpty(tokenTarget("authorization_code", late)), 400, "invalid_grant");
}

TEST_F(OAuthFlow, TokenLapsesAfterItsLifetime) {
    const std::string token = obtainToken();
    // Here the limit is exclusive, unlike that of a code: the token works one second before its
    // lifetime is over and is refused when exactly that much time has passed.
    m_now += AuthRegistry::kTokenLifetime - 1;
    EXPECT_EQ(get("t/home_timeline", token)->status, 200);
    m_now += 1;
    EXPECT_EQ(get("t/home_timeline", token)->status, 401);
}

// The parameters that other tests put in the query are sent in the body here, with none in the
// address, so the endpoint must read both places.
TEST_F(OAuthFlow, TokenRequestMayComeAsAFormBodyToo) {
    const std::string code = freshCode();
    const std::string body =
        "grant_type=authorization_code&code=" + code + "&client_id=" + m_config.appKey +
        "&client_secret=" + m_config.appSecret + "&redirect_uri=" + redirectUri();
    const auto res =
        client().Post("/oauth2/access_token", body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    EXPECT_FALSE(jsonOf(res).value("access_token").toString().isEmpty());
}

TEST_F(OAuthFlow, TokenInTheAuthorizationHeaderIsAccepted) {
    const std::string token = obtainToken();
    // The scheme word OAuth2 comes before the token, and no access_token is sent in the query.
    const auto res =
        client().Get("/2/t/home_timeline.json", {{"Authorization", "OAuth2 " + token}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    // With the token in neither place the answer is still 401, but its code says that it is
    // missing, not that it is invalid.
    const auto missing = client().Get("/2/t/home_timeline.json");
    EXPECT_EQ(missing->status, 401);
    EXPECT_EQ(jsonOf(missing).value("error_code").toInt(), ApiErrors::kMissingToken);
}

}  // namespace

namespace {

using OAuthGuards = SandboxFixture;

TEST_F(OAuthGuards, StateTravelsFromTheAuthorizationRequestToTheRedirect) {
    // The slash follows the value through its encodings: %2F in the request, a plain / in the
    // page, and %2F again in the redirect.
    const std::string state = "xyz-1.2_3~4%2F5";  // "/" escaped as a client sends it
    const auto page = client().Get((authorizeQuery() + "&state=" + state).c_str());
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200) << page->body;
    EXPECT_NE(page->body.find("name=\"state\" value=\"xyz-1.2_3~4/5\""), std::string::npos);

    // Read off the wire: the library's client would decode the Location header.
    const std::string form =
        "client_id=" + m_config.appKey + "&response_type=code&redirect_uri=" + redirectUri() +
        "&state=xyz-1.2_3%7E4%2F5&account=" + m_config.account + "&password=" + m_config.password;
    const std::string reply = rawExchange(
        "POST /oauth2/authorize HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
            std::to_string(form.size()) + "\r\n\r\n" + form,
        false);
    ASSERT_EQ(reply.rfind("HTTP/1.1 302", 0), 0u) << reply;
    const size_t at = reply.find("\r\nLocation: ");
    ASSERT_NE(at, std::string::npos) << reply;
    // "\r\nLocation: " is 12 characters long, so the value starts at at + 12. The search for its
    // end starts at at + 2 to get past the CRLF that the match begins with, and the last term
    // turns the end offset into a length.
    const std::string location = reply.substr(at + 12, reply.find("\r\n", at + 2) - at - 12);
    const std::string prefix = redirectUri() + "?code=";
    ASSERT_EQ(location.rfind(prefix, 0), 0u) << location;
    const size_t mark = location.find("&state=");
    ASSERT_NE(mark, std::string::npos) << location;
    // Compares up to the end of the address, so state has to be the last parameter.
    EXPECT_EQ(location.substr(mark), "&state=" + state);
    EXPECT_EQ(mark - prefix.size(), 32u);  // the code is unchanged by it

    // Without state the page and the redirect are exactly as before.
    const auto plain = client().Get(authorizeQuery().c_str());
    // No empty state field may appear, since a client that sent none would otherwise get one back.
    EXPECT_EQ(plain->body.find("name=\"state\""), std::string::npos);
    EXPECT_EQ(
        login(m_config.account, m_config.password)->get_header_value("Location").find("state"),
        std::string::npos);
}

// A page that can be framed could be laid invisibly under another site's content to steal clicks,
// most of all the login form. Two headers say the same because browsers differ in which one they
// honour. The list includes pages for refused requests, so the status is not checked.
TEST_F(OAuthGuards, EveryHtmlPageForbidsFraming) {
    const std::string pages[] = {"/",
                                 "/wiki/",
                                 "/wiki/t/add",
                                 "/wiki/nothing",
                                 authorizeQuery(),
                                 "/oauth2/authorize?client_id=1",
                                 "/oauth2/default.html?code=x"};
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        const auto res = client().Get(page.c_str());
        ASSERT_TRUE(res);
        EXPECT_NE(res->get_header_value("Content-Type").find("text/html"), std::string::npos);
        EXPECT_EQ(res->get_header_value("X-Frame-Options"), "DENY");
        EXPECT_EQ(res->get_header_value("Content-Security-Policy"), "frame-ancestors 'none'");
    }
    // The form shown after a wrong password answers a POST, while the pages above are all fetched
    // with GET, so it is checked separately.
    const auto wrong = login(m_config.account, "wrong");
    EXPECT_EQ(wrong->get_header_value("X-Frame-Options"), "DENY");
}

TEST_F(OAuthGuards, RefreshLapsesThirtyDaysAfterTheExchange) {
    const std::string code = freshCode();
    // If the lifetime ran from the issue of the code, the refresh below would come 300 seconds too
    // late.
    m_now += 300;  // the exchange, not the code's issue, starts the refresh's lifetime
    ASSERT_EQ(postEmpty(tokenTarget("authorization_code", code))->status, 200);
    m_now += AuthRegistry::kRefreshLifetime;
    const auto last = postEmpty(tokenTarget("refresh_token", code));
    ASSERT_TRUE(last);
    // Exactly kRefreshLifetime seconds after the exchange is still in time, as with the lifetime
    // of a code.
    EXPECT_EQ(last->status, 200) << last->body;
    m_now += 1;
    // One second later the code is refused although it was refreshed a moment ago: a refresh gives
    // a new token but does not extend the time in which the code can be used.
    expectOAuthError(postEmpty(tokenTarget("refresh_token", code)), 400, "invalid_grant");
    // The token the last refresh gave lives on for its own lifetime.
    EXPECT_EQ(
        get("t/home_timeline", jsonOf(last).value("access_token").toString().toStdString())->status,
        200);
}

}  // namespace
