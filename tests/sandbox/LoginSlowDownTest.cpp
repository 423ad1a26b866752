/*
 * Checks the growing delay after failed logins, first on LoginThrottle alone and then through the
 * login form of a running server. Both levels use a clock that the test moves by hand, so no test
 * sleeps. The expected cycle is to ask how long to wait, report a failure or a success, and move
 * the clock on by the delay.
 */
#include "sandbox/LoginThrottle.h"
#include "tests/support/SandboxFixture.h"

namespace {

TEST(LoginThrottle, DelayGrowsAfterTheFreeFailuresAndIsCapped) {
    qint64 now = 1000;
    // The lambda holds now by reference, so adding to now moves the throttle's clock.
    LoginThrottle throttle([&] { return now; });
    // Failures in a row, each made once the previous delay has passed.
    const qint64 expected[] = {
        0, 0, 0, 1, 2, 4, 8, 16, 32, LoginThrottle::kMaxDelay, LoginThrottle::kMaxDelay};
    for (const qint64 delay : expected) {
        SCOPED_TRACE(delay);
        // Waiting exactly the delay is enough: the clock was moved by that amount and not a second
        // more.
        ASSERT_EQ(throttle.secondsToWait("a"), 0);
        throttle.failed("a");
        EXPECT_EQ(throttle.secondsToWait("a"), delay);
        EXPECT_EQ(throttle.secondsToWait("b"), 0);  // per account
        now += delay;
    }
    throttle.succeeded("a");
    // A failure after a success is free again; had the count survived, this one would cost the
    // maximum delay.
    throttle.failed("a");
    EXPECT_EQ(throttle.secondsToWait("a"), 0);
}

TEST(LoginThrottle, FailuresAreForgottenAfterAQuietSpell) {
    qint64 now = 1000;
    LoginThrottle throttle([&] { return now; });
    for (int i = 0; i < 5; ++i) {
        now += throttle.secondsToWait("a");
        throttle.failed("a");
    }
    now += LoginThrottle::kForgetAfter;
    EXPECT_EQ(throttle.secondsToWait("a"), 0);
    // Zero seconds to wait would also follow from the delay having run out. This sixth failure
    // tells the difference: with the old count it would cost 4 seconds.
    throttle.failed("a");
    EXPECT_EQ(throttle.secondsToWait("a"), 0);
}

TEST(LoginThrottle, TracksABoundedNumberOfAccounts) {
    qint64 now = 1000;
    LoginThrottle throttle([&] { return now; });
    for (int i = 0; i < 3; ++i) throttle.failed("target");
    // Three times as many accounts as may be tracked, so entries have to be given up along the way
    // for the bound to hold.
    for (size_t i = 0; i < 3 * LoginThrottle::kMaxAccounts; ++i)
        throttle.failed("other" + std::to_string(i));
    EXPECT_LE(throttle.trackedAccounts(), LoginThrottle::kMaxAccounts);
}

using LoginSlowDown = SandboxFixture;

TEST_F(LoginSlowDown, WrongPasswordsSlowTheAccountDownAndTheRightOneWorksAfterTheDelay) {
    // The loop runs once more than the free failures, and that last guess starts the first delay
    // of one second.
    for (int i = 0; i <= LoginThrottle::kFreeFailures; ++i) {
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
    EXPECT_EQ(early->get_header_value("Retry-After"), "1");
    EXPECT_NE(early->body.find("<form"), std::string::npos);
    EXPECT_NE(early->body.find("尝试次数过多"), std::string::npos);

    // Another wrong guess once the delay is over doubles it.
    m_now += 1;
    // The early attempt was not counted as a failure. If it had been, this guess would lead to a
    // delay of 4 seconds instead of 2.
    EXPECT_EQ(login(m_config.account, "guess")->status, 200);
    EXPECT_EQ(login(m_config.account, m_config.password)->get_header_value("Retry-After"), "2");
    m_now += 1;
    // One of the two seconds has passed. This refusal does not lengthen the delay either, as the
    // login a second later succeeds.
    EXPECT_EQ(login(m_config.account, m_config.password)->status, 429);
    m_now += 1;
    const auto granted = login(m_config.account, m_config.password);
    ASSERT_TRUE(granted);
    EXPECT_EQ(granted->status, 302);

    // A success clears the count.
    EXPECT_EQ(login(m_config.account, "guess")->status, 200);
    EXPECT_EQ(login(m_config.account, m_config.password)->status, 302);
}

}  // namespace
