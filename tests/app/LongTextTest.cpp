#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <random>

#include "app/LongText.h"

namespace {

TEST(LongText, LinesEndAtEveryLineEndAndKeepIt) {
    const struct {
        QString text;
        QList<qsizetype> starts;
    } cases[] = {
        {"", {0}},
        {"abc", {0}},
        {"a\nb", {0, 2}},
        {"a\r\nb", {0, 3}},
        {"a\rb", {0, 2}},
        {"a\r\r\nb", {0, 2, 4}},
        {QStringLiteral("a\u2028b\u2029c"), {0, 2, 4}},
        {QStringLiteral("a\u00A0b\n"), {0, 4}},
        {"\r", {0, 1}},
        {"\n\r", {0, 1, 2}},
    };
    for (const auto& c : cases) {
        LongText text;
        text.reset(c.text);
        EXPECT_EQ(LongText::lineStartsOf(c.text), c.starts) << qPrintable(c.text);
        EXPECT_EQ(text.text(), c.text);
    }
    LongText crlf;
    crlf.reset("ab\r\ncd\rx");
    EXPECT_EQ(crlf.lineEnd(0), 2);  // before the CRLF
    EXPECT_EQ(crlf.lineEnd(1), 6);
    EXPECT_EQ(crlf.lineEnd(2), 8);
    EXPECT_EQ(crlf.snapped(3), 2);  // never between CR and LF
    EXPECT_EQ(crlf.nextPosition(2), 4);
    EXPECT_EQ(crlf.longestLine(), 2);
    LongText pair;
    pair.reset(QStringLiteral("a😀b"));
    EXPECT_EQ(pair.nextPosition(1), 3);  // never inside a surrogate pair
    EXPECT_EQ(pair.previousPosition(3), 1);
}

// Edits that split and join CRLFs and surrogate-free line ends: the kept
// index is always the one a fresh count gives, and undo brings back each text.
TEST(LongText, EditsKeepTheLineIndexAndUndoRestoresEveryStep) {
    std::mt19937 random(7);
    const QString pieces[] = {"\r",
                              "\n",
                              "\r\n",
                              "x",
                              "yz",
                              QStringLiteral("\u2028"),
                              QStringLiteral("\u2029"),
                              "",
                              "long piece\r\nof text\r"};
    LongText text;
    text.reset("start\r\nline\rnext\n");
    QList<QString> history{text.text()};
    for (int i = 0; i < 2000; ++i) {
        const qsizetype from = std::uniform_int_distribution<qsizetype>(0, text.size())(random);
        const qsizetype length = std::uniform_int_distribution<qsizetype>(
            0, std::min<qsizetype>(4, text.size() - from))(random);
        const QString& inserted = pieces[random() % std::size(pieces)];
        if (length == 0 && inserted.isEmpty()) continue;
        QString expected = text.text();
        expected.replace(from, length, inserted);
        text.replace(from, length, inserted);
        history.append(expected);
        ASSERT_EQ(text.text(), expected);
        ASSERT_EQ(LongText::lineStartsOf(expected), QList<qsizetype>([&] {
                      QList<qsizetype> kept;
                      for (qsizetype l = 0; l < text.lineCount(); ++l) kept << text.lineStart(l);
                      return kept;
                  }()))
            << "after edit " << i;
    }
    for (qsizetype step = history.size() - 2; step >= 0; --step) {
        ASSERT_TRUE(text.canUndo());
        text.undo();
        ASSERT_EQ(text.text(), history[step]);
        ASSERT_EQ(text.lineCount(), LongText::lineStartsOf(history[step]).size());
    }
    EXPECT_FALSE(text.canUndo());
    while (text.canRedo()) text.redo();
    EXPECT_EQ(text.text(), history.last());
}

TEST(LongText, TypingIsOneUndoStepAndReplacingEverythingKeepsIt) {
    LongText text;
    const QString big = QString(40'000, 'q');
    text.reset(big);
    qsizetype at = text.replace(40'000, 0, "a", true);
    at = text.replace(at, 0, "b", true);
    EXPECT_EQ(text.text(), big + "ab");
    text.undo();
    EXPECT_EQ(text.text(), big);
    text.replace(0, text.size(), "XYZ");
    EXPECT_EQ(text.text(), "XYZ");
    text.undo();
    EXPECT_EQ(text.text(), big);
}

TEST(LongText, FindWrapsAroundBothWays) {
    LongText text;
    text.reset("Abc abc ABC");
    EXPECT_EQ(text.find("abc", 1, true), 4);
    EXPECT_EQ(text.find("abc", 9, true), 0);  // past the last: from the top
    EXPECT_EQ(text.find("abc", 4, false), 0);
    EXPECT_EQ(text.find("abc", 0, false), 8);  // before the first: from the end
    EXPECT_EQ(text.find("none", 0, true), -1);
    EXPECT_EQ(text.find("", 0, true), -1);
}

}  // namespace
