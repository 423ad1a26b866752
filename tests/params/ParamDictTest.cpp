/*
 * Exercises a string dictionary that keeps its entries in the order they were added and refuses a
 * key it already has. Entries are read back by position as well as by key, and both ways must
 * agree, also at the largest size tested.
 */
#include "params/ParamDict.h"

#include <gtest/gtest.h>

TEST(ParamDict, InsertionOrderUniqueCaseSensitiveKeys) {
    ParamDict dict;
    EXPECT_TRUE(dict.isEmpty());
    EXPECT_TRUE(dict.add("z", "1"));
    EXPECT_TRUE(dict.add("a", "2"));
    EXPECT_TRUE(dict.add("A", "3"));
    // The empty string is a key like any other: it takes a position, and a second add of it is
    // refused.
    EXPECT_TRUE(dict.add("", ""));
    EXPECT_FALSE(dict.add("a", "other"));  // reported, and nothing changes
    EXPECT_FALSE(dict.add("", "x"));
    ASSERT_EQ(dict.count(), 4);
    const char* keys[] = {"z", "a", "A", ""};
    const char* items[] = {"1", "2", "3", ""};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dict.key(i), keys[i]);
        EXPECT_EQ(dict.item(i), items[i]);
        EXPECT_EQ(dict.value(keys[i]), items[i]);
    }
    EXPECT_TRUE(dict.contains(""));
    EXPECT_FALSE(dict.contains("Z"));
    // A missing key yields an empty string, just as the stored empty key does; only contains()
    // tells the two apart.
    EXPECT_EQ(dict.value("missing"), QString());
}

TEST(ParamDict, EqualityFollowsTheOrder) {
    ParamDict ab, ba, ab2;
    ab.add("a", "1"), ab.add("b", "2");
    ba.add("b", "2"), ba.add("a", "1");
    ab2.add("a", "1"), ab2.add("b", "2");
    EXPECT_EQ(ab, ab2);
    EXPECT_FALSE(ab == ba);
}

// The most rows an upload takes: every key keeps its own position and value.
TEST(ParamDict, ThirtyTwoThousandEntriesKeepTheirPlaces) {
    constexpr int kCount = 32767;
    ParamDict dict;
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(dict.add(QStringLiteral("k%1").arg(i), QString::number(i * 7)));
    // Tries 33 keys a second time, from k0 to k31904. Each must be refused, and the count and
    // values checked below must not have moved.
    for (int i = 0; i < kCount; i += 997) EXPECT_FALSE(dict.add(QStringLiteral("k%1").arg(i), "x"));
    ASSERT_EQ(dict.count(), kCount);
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(dict.key(i), QStringLiteral("k%1").arg(i));
        ASSERT_EQ(dict.value(QStringLiteral("k%1").arg(i)), QString::number(i * 7));
    }
}
