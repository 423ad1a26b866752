/*
 * Checks that failed logins cost a growing wait, first on LoginThrottle alone with a clock held in
 * a local variable, then over HTTP through the sandbox's authorize endpoint. The HTTP tests tell
 * outcomes apart by status: 302 lets the user in, 200 means the password was checked and found
 * wrong, 429 means a wait is still running, and 413 refuses an oversized body. Time moves only
 * where a test adds to its clock, so a wait started by the last failure stays in force until the
 * test steps past it.
 */
#include "sandbox/LoginThrottle.h"
#include "sandbox/OAuthRoutes.h"
#include "tests/support/SandboxFixture.h"

namespace {

using Kind = LoginThrottle::Kind;

TEST(LoginThrottle, DelayGrowsAfterTheFreeFailuresAndIsCapped) {
    qint64 now = 1000000;
    // The throttle reads the time through this lambda, which captures by reference, so adding to
    // now moves its clock without sleeping.
    LoginThrottle throttle([&] { return now; });
    // Failures in a row, each made once the previous delay has passed.
    const qint64 expected[] = {0,
                               0,
                               1000,
                               2000,
                               4000,
                               8000,
                               16000,
                               32000,
                               LoginThrottle::kMaxDelayMs,
                               LoginThrottle::kMaxDelayMs};
    for (const qint64 delay : expected) {
        SCOPED_TRACE(delay);
        ASSERT_EQ(throttle.msToWait(Kind::Account, "a"), 0);
        throttle.failed(Kind::Account, "a");
        EXPECT_EQ(throttle.msToWait(Kind::Account, "a"), delay);
        EXPECT_EQ(throttle.msToWait(Kind::Account, "b"), 0);  // per key
        EXPECT_EQ(throttle.msToWait(Kind::Browser, "a"), 0);  // per kind
        if (delay > 0) {
            // Stops one millisecond short of the end: after the third failure that is 999 of 1000
            // ms, leaving 1. The last step then ends the wait, which the assertion at the top of
            // the next round relies on.
            now += delay - 1;
            EXPECT_EQ(throttle.msToWait(Kind::Account, "a"), 1);
            now += 1;
        }
    }
    throttle.succeeded(Kind::Account, "a");
    // Had the success not cleared the count, this failure would bring back the capped delay
    // instead of none.
    throttle.failed(Kind::Account, "a");
    EXPECT_EQ(throttle.msToWait(Kind::Account, "a"), 0);
}

TEST(LoginThrottle, FailuresAreForgottenAfterAQuietSpell) {
    qint64 now = 1000000;
    LoginThrottle throttle([&] { return now; });
    for (int i = 0; i < 5; ++i) {
        // Waits out the current delay before each failure; the five failures leave waits of 0, 0,
        // 1000, 2000 and 4000 ms.
        now += throttle.msToWait(Kind::Account, "a");
        throttle.failed(Kind::Account, "a");
    }
    now += LoginThrottle::kForgetAfterMs;
    EXPECT_EQ(throttle.msToWait(Kind::Account, "a"), 0);
    // A zero wait alone could just mean the last delay ran out. One more failure tells the
    // difference: as the sixth in a row it would cost 8000 ms, as a first one it costs nothing.
    throttle.failed(Kind::Account, "a");
    EXPECT_EQ(throttle.msToWait(Kind::Account, "a"), 0);
}

TEST(LoginThrottle, MadeUpNamesAreBoundedAndPushOutOnlyEachOther) {
    qint64 now = 1000000;
    LoginThrottle throttle([&] { return now; });
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i) {
        throttle.failed(Kind::Account, "target");
        throttle.failed(Kind::Browser, "known");
    }
    // The number at the end makes every key distinct, so three times the permitted number of keys
    // is offered. The clock stands still meanwhile, so the waits of "target" and "known" can only
    // vanish if their entries are pushed out.
    for (size_t i = 0; i < 3 * LoginThrottle::kMaxKeys; ++i)
        throttle.failed(Kind::Unknown, std::string(1000, 'x') + std::to_string(i));
    EXPECT_LE(throttle.tracked(Kind::Unknown), LoginThrottle::kMaxKeys);
    EXPECT_EQ(throttle.tracked(Kind::Account), 1u);
    EXPECT_EQ(throttle.tracked(Kind::Browser), 1u);
    EXPECT_GT(throttle.msToWait(Kind::Account, "target"), 0);
    EXPECT_GT(throttle.msToWait(Kind::Browser, "known"), 0);
}

// Adds helpers to the fixture's login(). Its clock has two parts: m_extraMs moves it by
// milliseconds and m_now by whole seconds.
class LoginSlowDown : public SandboxFixture {
protected:
    // The device cookie a good login sets, as "name=value" for a Cookie header.
    std::string goodLoginCookie() {
        const auto res = login(m_config.account, m_config.password);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. A failed request gives an empty string, which the caller has to check.
        EXPECT_TRUE(res);
        if (!res) return {};
        EXPECT_EQ(res->status, 302);
        const std::string set = res->get_header_value("Set-Cookie");
        return set.substr(0, set.find(';'));
    }

    // Wrong passwords for the account from a new browser, each once its wait is over.
    void guess(int times) {
        for (int i = 0; i < times; ++i) {
            // The longest possible delay covers whatever wait the previous guess left. Nothing
            // moves the clock after the last guess, so its wait is still running when this
            // returns.
            m_extraMs += LoginThrottle::kMaxDelayMs;
            const auto res = login(m_config.account, "guess" + std::to_string(i));
            ASSERT_TRUE(res);
            ASSERT_EQ(res->status, 200);
        }
    }
};

TEST_F(LoginSlowDown, WrongPasswordsSlowTheAccountDownAndTheRightOneWorksAfterTheDelay) {
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i) {
        const auto wrong = login(m_config.account, "guess" + std::to_string(i));
        ASSERT_TRUE(wrong);
        EXPECT_EQ(wrong->status, 200);
        EXPECT_NE(wrong->body.find("账号或密码错误"), std::string::npos);
    }
    // Within the delay even the right password is turned away, unchecked.
    const auto early = login(m_config.account, m_config.password);
    ASSERT_TRUE(early);
    EXPECT_EQ(early->status, 429);
    EXPECT_FALSE(early->has_header("Location"));
    // The header is in seconds: the third failure's 1000 ms become "1".
    EXPECT_EQ(early->get_header_value("Retry-After"), "1");
    EXPECT_NE(early->body.find("<form"), std::string::npos);
    EXPECT_NE(early->body.find("尝试次数过多"), std::string::npos);
    m_extraMs += 999;
    EXPECT_EQ(login(m_config.account, m_config.password)->status, 429);

    // Another wrong guess once the delay is over doubles it.
    m_extraMs += 1;
    EXPECT_EQ(login(m_config.account, "guess")->status, 200);
    // The fourth failure costs 2000 ms. The right passwords turned away above were not counted as
    // failures or successes, or this would not be exactly "2".
    EXPECT_EQ(login(m_config.account, m_config.password)->get_header_value("Retry-After"), "2");
    m_now += 1;
    EXPECT_EQ(login(m_config.account, m_config.password)->status, 429);
    m_now += 1;
    const auto granted = login(m_config.account, m_config.password);
    ASSERT_TRUE(granted);
    EXPECT_EQ(granted->status, 302);

    // A success clears the count.
    EXPECT_EQ(login(m_config.account, "guess")->status, 200);
    // With the old count kept, the guess just before would have been the fifth failure and this
    // login would get 429 for 4000 ms.
    EXPECT_EQ(login(m_config.account, m_config.password)->status, 302);
}

TEST_F(LoginSlowDown, MadeUpNamesDoNotShortenTheAccountsWait) {
    guess(LoginThrottle::kFreeFailures);
    httplib::Client cli = client();
    for (int i = 0; i < 2000; ++i) {
        const auto res =
            cli.Post("/oauth2/authorize", httplib::Params{{"client_id", m_config.appKey},
                                                          {"response_type", "code"},
                                                          {"redirect_uri", m_config.redirectUri},
                                                          {"account", "nobody" + std::to_string(i)},
                                                          {"password", "x"}});
        ASSERT_TRUE(res);
        // Each name fails only once, so none of them has a wait of its own and every request gets
        // as far as the password check.
        ASSERT_EQ(res->status, 200);
    }
    const auto res = login(m_config.account, "one more guess");
    ASSERT_TRUE(res);
    // The wait from guess() must have survived the 2000 other names; a 200 here would mean the
    // account's entry was lost.
    EXPECT_EQ(res->status, 429);
}

TEST_F(LoginSlowDown, ABrowserLetInBeforeGetsInWhileAGuesserRuns) {
    const std::string cookie = goodLoginCookie();
    ASSERT_EQ(cookie.rfind("quillo_device=", 0), 0u) << cookie;
    // Four failures past the first delay double it from 1 s to 16 s, and the clock then stays put
    // for all the cases below.
    guess(LoginThrottle::kFreeFailures + 4);

    // name, Cookie header, status of the right password now
    const struct {
        const char* name;
        std::string cookie;
        int status;
    } cases[] = {
        {"the browser let in before", cookie, 302},
        {"the same among other cookies", "a=b; " + cookie + "; c=d", 302},
        {"a new browser", "", 429},
        {"a forged cookie", "quillo_device=" + std::string(24, 'A') + "." + std::string(64, '0'),
         429},
        {"a cookie cut short", cookie.substr(0, cookie.size() - 1), 429},
    };
    // The order matters: the known browser succeeds first, and the new browser is still refused
    // afterwards, so that success does not lift the account's wait for others.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto res = login(m_config.account, m_config.password, c.cookie);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
    }
    // The known browser's own wrong passwords slow it down in its turn.
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i)
        EXPECT_EQ(login(m_config.account, "typo", cookie)->status, 200);
    // The typos above got 200 while the account itself was waiting, so they were held against the
    // browser's own count, which now has its first delay.
    EXPECT_EQ(login(m_config.account, m_config.password, cookie)->status, 429);
}

TEST_F(LoginSlowDown, ALoginBodyIsLimitedWhateverItsType) {
    // The name alone fills the limit, so the other fields push the body past it. The account field
    // comes last in body so that a name of any length can be appended.
    const std::string name(kMaxLoginBodyBytes, 'n');
    const std::string body = "client_id=" + m_config.appKey +
                             "&response_type=code&redirect_uri=" + m_config.redirectUri +
                             "&password=x&account=";
    const char* types[] = {"application/x-www-form-urlencoded", "text/plain",
                           "application/octet-stream", "multipart/form-data; boundary=x"};
    for (const char* type : types) {
        SCOPED_TRACE(type);
        const auto big = client().Post("/oauth2/authorize", body + name, type);
        ASSERT_TRUE(big);
        EXPECT_EQ(big->status, 413);
    }
    // Chunked, its size is known only once read.
    const std::string chunk = body + name;
    char size[16];
    // Chunk sizes are written in hexadecimal. The whole body goes as one chunk, followed by the
    // zero-sized chunk that ends it, with no Content-Length to judge by beforehand.
    std::snprintf(size, sizeof size, "%zx", chunk.size());
    const std::string chunked = rawExchange(
        "POST /oauth2/authorize HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
        "Transfer-Encoding: chunked\r\n\r\n" +
        std::string(size) + "\r\n" + chunk + "\r\n0\r\n\r\n");
    EXPECT_EQ(chunked.rfind("HTTP/1.1 413", 0), 0u) << chunked.substr(0, 200);

    // The same fields with a short name, still as text/plain, reach the password check, so the
    // 413s above come from the size and not from the type.
    const auto shortName = client().Post("/oauth2/authorize", body + "someone", "text/plain");
    ASSERT_TRUE(shortName);
    EXPECT_EQ(shortName->status, 200);
    EXPECT_NE(shortName->body.find("账号或密码错误"), std::string::npos);
}

TEST_F(LoginSlowDown, TheLoginPageShowsTheTestAccountOfThisLocalPlatform) {
    const auto res = client().Get(authorizeQuery().c_str());
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_NE(res->body.find("本机的测试平台"), std::string::npos);
    // Matching from the ">" of the opening tag to the closing tag requires the element to end in
    // exactly this value, not merely to contain it.
    EXPECT_NE(res->body.find(">" + m_config.account + "</code>"), std::string::npos);
    EXPECT_NE(res->body.find(">" + m_config.password + "</code>"), std::string::npos);
}

}  // namespace
