/*
 * Pins the limit of 139 UTF-16 code units on a status, both as the caption that counts down from
 * it and as the cut applied to longer text.
 */
#include "publish/StatusLength.h"

#include <gtest/gtest.h>

namespace {

// The caption shows 139 minus the length and does not stop at zero: 150 units give -11.
TEST(StatusLength, CaptionCountsWhatIsLeft) {
    const std::pair<QString, QString> cases[] = {
        {"", QStringLiteral("还可以输入139字")},
        {"0123456789", QStringLiteral("还可以输入129字")},
        {QStringLiteral("十个汉字十个汉字十个"), QStringLiteral("还可以输入129字")},
        // A character outside the BMP is two UTF-16 code units.
        {QStringLiteral("😀"), QStringLiteral("还可以输入137字")},
        {QString(139, QLatin1Char('x')), QStringLiteral("还可以输入0字")},
        {QString(150, QLatin1Char('x')), QStringLiteral("还可以输入-11字")},
    };
    for (const auto& [text, caption] : cases) {
        SCOPED_TRACE(text.size());
        EXPECT_EQ(Publish::charactersLeftCaption(int(text.size())), caption);
    }
}

// A cut that would fall inside a surrogate pair drops the whole pair: 138 x's and an emoji make
// 140 units, and 138 are kept. After 137 x's the pair ends exactly at 139, so only the y goes.
TEST(StatusLength, LimitKeeps139CodeUnitsWithoutSplittingAPair) {
    const QString x139(139, QLatin1Char('x'));
    const QString face = QStringLiteral("😀");
    const std::pair<QString, QString> cases[] = {
        {"", ""},
        {"hello", "hello"},
        {x139, x139},
        {x139 + "tail", x139},
        {QString(138, QLatin1Char('x')) + face, QString(138, QLatin1Char('x'))},
        {QString(137, QLatin1Char('x')) + face + "y", QString(137, QLatin1Char('x')) + face},
    };
    for (const auto& [text, limited] : cases) {
        SCOPED_TRACE(text.size());
        EXPECT_EQ(Publish::limitStatusText(text), limited);
    }
}

}  // namespace
