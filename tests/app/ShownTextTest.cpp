/*
 * Checks how a long text is cut into blocks for display and what the note beneath says about it. A
 * table run with small limits covers the edge cases, with a helper that fits the blocks back onto
 * the source text; a second test uses the real limits of the two kinds of box and the exact
 * wording of the note.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "app/ShownText.h"

namespace {

// The note writes its counts with group separators, so 1000 has to be looked for as "1,000".
QString grouped(qsizetype n) {
    return QLocale(QLocale::Chinese, QLocale::China).toString(qlonglong(n));
}

// Small enough to count by hand: a text stays whole up to 100 characters with lines up to 10;
// otherwise at most 40 are shown, and lines over 10 are split into segments of 4.
constexpr ShownText::Limits kSmall{100, 10, 40, 4};

// The shown blocks are pieces of the text at their stated starts, in order;
// between two blocks the text has either nothing (a segment break) or one line end.
void expectPiecesOf(const QString& text, const ShownText::Shape& shape) {
    ASSERT_EQ(shape.blocks.size(), shape.blockStart.size());
    qsizetype at = 0;
    for (qsizetype i = 0; i < shape.blocks.size(); ++i) {
        SCOPED_TRACE(i);
        const qsizetype start = shape.blockStart[i];
        if (i > 0) {
            // For "ab", a line end, eleven x and so on, block 0 ends at 2 and block 1 starts at 3,
            // stepping over the line end. The next starts at 7, exactly where block 1 ended, which
            // is a segment break.
            EXPECT_TRUE(start == at || (start == at + 1 && text[at] == u'\n'));
        }
        EXPECT_EQ(text.mid(start, shape.blocks[i].size()), shape.blocks[i]);
        at = start + shape.blocks[i].size();
    }
    // Line ends between blocks count as shown, though no block holds them.
    EXPECT_EQ(at, shape.shownChars);
}

TEST(ShownText, WhatIsShownOfTextsOfEveryShape) {
    const QString pair = QStringLiteral("😀");
    // Sizes are UTF-16 code units, so the emoji counts as 2. In the segment case "abc" stops at 3
    // to keep the pair whole, giving blocks of 3, 4, 4 and 1. In the size case the limit of 40
    // would split the pair, so 39 are shown.
    const struct {
        const char* name;
        QString text;
        bool whole;
        qsizetype shownChars;
        bool linesCut;
        int blocks;
    } cases[] = {
        {"empty", "", true, 0, false, 0},
        {"ordinary lines", QStringLiteral("{\"a\":1}\n中文\n\n"), true, 0, false, 0},
        {"at both limits", (QString(10, 'x') + u'\n').repeated(9) + QString(1, 'y'), true, 0, false,
         0},
        {"one character over the size", QStringLiteral("ab\n").repeated(33) + QStringLiteral("cd"),
         false, 40, false, 14},
        {"a line one over", QString(11, 'x'), false, 11, true, 3},
        {"a long line among short ones",
         QStringLiteral("ab\n") + QString(11, 'x') + QStringLiteral("\ncd"), false, 17, true, 5},
        {"a text ending in a line end", QString(12, 'x') + u'\n', false, 13, true, 4},
        {"a pair is not cut by a segment", QStringLiteral("abc") + pair + QStringLiteral("defghij"),
         false, 12, true, 4},
        {"a pair is not cut by the size", QString(39, 'x') + pair + QString(70, 'y'), false, 39,
         true, 10},
        {"one huge line", QString(1000, 'z'), false, 40, true, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ShownText::Shape shape = ShownText::of(c.text, kSmall);
        EXPECT_EQ(shape.whole, c.whole);
        if (c.whole) {
            EXPECT_TRUE(shape.blocks.isEmpty());
            EXPECT_TRUE(shape.note.isEmpty());
            // For a whole text the shownChars, linesCut and blocks of the row are not checked.
            continue;
        }
        EXPECT_EQ(shape.shownChars, c.shownChars);
        EXPECT_EQ(shape.linesCut, c.linesCut);
        EXPECT_EQ(shape.blocks.size(), c.blocks);
        for (const QString& block : shape.blocks) {
            EXPECT_LE(block.size(), kSmall.segment);
            EXPECT_FALSE(!block.isEmpty() && block.back().isHighSurrogate());
        }
        expectPiecesOf(c.text, shape);
        EXPECT_TRUE(
            shape.note.contains(QStringLiteral("共 %1 个字符").arg(grouped(c.text.size()))));
        EXPECT_EQ(
            shape.note.contains(QStringLiteral("只显示前 %1 个字符").arg(grouped(c.shownChars))),
            c.shownChars < c.text.size());
        EXPECT_EQ(shape.note.contains(QStringLiteral("分段")), c.linesCut);
    }
}

TEST(ShownText, TheBoxesLimitsAndTheNote) {
    // Each line is 100 characters with its end, so 10,000 of them make exactly the 1,000,000 that
    // still count as whole; one more character tips it over.
    const QString line = QString(99, 'a') + u'\n';
    const QString fits = line.repeated(10'000);
    EXPECT_TRUE(ShownText::of(fits, ShownText::ResultBox).whole);
    const QString over = fits + u'x';
    const ShownText::Shape big = ShownText::of(over, ShownText::ResultBox);
    EXPECT_FALSE(big.whole);
    EXPECT_EQ(big.shownChars, 1'000'000);
    EXPECT_FALSE(big.linesCut);
    EXPECT_EQ(big.note,
              QStringLiteral("【共 1,000,001 个字符，这里只显示前 1,000,000 个字符。\n"
                             "完整的内容可用右键菜单中的“复制全文”或“将全文保存到文件…”取得。】"));

    // About 250,000 characters, well under the size limit, so only the length of the line keeps it
    // from being whole and nothing is left out.
    const QString longLine = QStringLiteral("{\"access_token\":\"T\",\"pad\":\"") +
                             QString(250'000, 'x') + QStringLiteral("\"}");
    const ShownText::Shape cut = ShownText::of(longLine, ShownText::ResultBox);
    EXPECT_FALSE(cut.whole);
    EXPECT_EQ(cut.shownChars, longLine.size());
    EXPECT_TRUE(cut.note.contains(QStringLiteral("已全部显示。\n超过 2,000 个字符的行分段显示")));
    expectPiecesOf(longLine, cut);

    // A single-line box: no cutting into lines, one block.
    const QString encoded = QStringLiteral("%E4%B8%AD").repeated(4000);
    // Nine characters repeated 4000 times make 36,000, over the limit of this box, while the first
    // 32,767 still pass as whole.
    EXPECT_FALSE(ShownText::of(encoded, ShownText::LineBox, false).whole);
    const ShownText::Shape line1 = ShownText::of(encoded, ShownText::LineBox, false);
    EXPECT_EQ(line1.blocks, QStringList{encoded.left(1'000)});
    EXPECT_TRUE(ShownText::of(encoded.left(32'767), ShownText::LineBox, false).whole);
}

}  // namespace
