// Test calls kept newest first and bounded, with a readable line each.
#include <gtest/gtest.h>

#include "explorer/TestCallHistory.h"

namespace {

TEST(TestCallHistoryTest, NewestFirstBoundedWithASummary) {
    TestCallHistory history(2);
    const QDateTime at(QDate(2026, 12, 22), QTime(9, 5, 7));
    for (int i = 1; i <= 3; ++i)
        history.add({at,
                     QStringLiteral("line %1").arg(i),
                     QStringLiteral("t/show"),
                     {{"id", QString::number(i)}, {"trim_user", ""}},
                     {}});
    ASSERT_EQ(history.entries().size(), 2);
    EXPECT_EQ(history.entries()[0].catalogueLine, "line 3");
    EXPECT_EQ(history.entries()[1].catalogueLine, "line 2");
    EXPECT_EQ(TestCallHistory::summary(history.entries()[0]), "09:05:07 t/show  id=3");
    // Once the call has ended its row says what came back; the older row keeps its own.
    history.setNewestOutcome(QStringLiteral("401"));
    EXPECT_EQ(TestCallHistory::summary(history.entries()[0]), "09:05:07 t/show → 401  id=3");
    EXPECT_EQ(TestCallHistory::summary(history.entries()[1]), "09:05:07 t/show  id=2");
}

}  // namespace
