// The status line warns five minutes before the token's end and at it.
#include <gtest/gtest.h>

#include "client/TokenExpiryWarning.h"

namespace {

// One hour before midnight, so a 3600-second token ends at 00:00:00 the next day, the time the
// expired texts show.
const QDateTime kAt(QDate(2027, 1, 2), QTime(23, 0, 0));

TEST(TokenExpiryWarningTest, FromFiveMinutesBeforeTheEndAndAtIt) {
    TokenState state;
    state.tokenEnd = QStringLiteral("123456");
    state.obtainedAt = kAt;
    state.expiresIn = 3600;
    const QDateTime end = kAt.addSecs(3600);
    const struct {
        qint64 secondsBeforeEnd;
        const char* warning;
    } cases[] = {
        {3600, ""},
        {301, ""},
        {300, "令牌将在 5 分 00 秒后过期，请“刷新授权”"},
        {61, "令牌将在 1 分 01 秒后过期，请“刷新授权”"},
        {1, "令牌将在 0 分 01 秒后过期，请“刷新授权”"},
        {0, "令牌已于 00:00:00 过期，请“刷新授权”或重新授权"},
        {-90, "令牌已于 00:00:00 过期，请“刷新授权”或重新授权"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsBeforeEnd);
        // A negative offset lands after the end: -90 asks 90 seconds past it, and the text still
        // names the end, not the current time. At 301 seconds left there is no warning, at 300
        // there is.
        EXPECT_EQ(TokenExpiryWarning::text(state, end.addSecs(-c.secondsBeforeEnd)).toStdString(),
                  c.warning);
    }
}

TEST(TokenExpiryWarningTest, NothingWithoutATokenOrAKnownEnd) {
    TokenState none;
    EXPECT_EQ(TokenExpiryWarning::text(none, kAt), QString());
    // Without obtainedAt no end can be worked out, so even an hour after a 60-second lifetime
    // nothing is said.
    TokenState fromSettings;  // read at start-up: when it came is not known
    fromSettings.tokenEnd = QStringLiteral("123456");
    fromSettings.expiresIn = 60;
    EXPECT_EQ(TokenExpiryWarning::text(fromSettings, kAt.addSecs(3600)), QString());
    // The reverse case: the arrival time is known but expiresIn keeps its default.
    TokenState noExpiry;
    noExpiry.tokenEnd = QStringLiteral("123456");
    noExpiry.obtainedAt = kAt;
    EXPECT_EQ(TokenExpiryWarning::text(noExpiry, kAt.addSecs(3600)), QString());
}

}  // namespace
