/*
 * Checks where ParameterGrid places the label and the input box of each request parameter, in
 * twips. The number of names decides the number of rows, and the rectangles of element 0 decide
 * all the others: places fill three columns from left to right, then go on one line lower. The
 * tests compare floats exactly, which works because the values used are whole numbers or fractions
 * a float can hold.
 */
#include "explorer/ParameterGrid.h"

#include <gtest/gtest.h>

#include <vector>

#include "explorer/ParameterNames.h"

namespace {

// Expected corners only; the sizes are the same for all rows and are compared with constants in
// the test.
struct Place {
    float labelLeft, labelTop, boxLeft, boxTop;
};

struct GridCase {
    const char* list;
    std::vector<Place> rows;
};

// Neighbours stand 40 twips apart. Box 0 ends at 1200 + 1575 = 2775, so label 1 starts at 2815
// and, with a width of 855, box 1 at 3710. The fourth name returns to the left edge one line
// lower, at 240 + 455 = 695.
const GridCase kGridCases[] = {
    {"p1=&p2=&p3=&p4",
     {{240, 240, 1200, 240},
      {2815, 240, 3710, 240},
      {5325, 240, 6220, 240},
      {240, 695, 1200, 695}}},
    {"a=&b=&c=&d=&e=&f=&g",
     {{240, 240, 1200, 240},
      {2815, 240, 3710, 240},
      {5325, 240, 6220, 240},
      {240, 695, 1200, 695},
      {2815, 695, 3710, 695},
      {5325, 695, 6220, 695},
      {240, 1150, 1200, 1150}}},
    {"", {{240, 240, 1200, 240}}},
    {"p1", {{240, 240, 1200, 240}}},
    {"p1=", {{240, 240, 1200, 240}}},
    {"p1=&", {{240, 240, 1200, 240}, {2815, 240, 3710, 240}}},
    {"=&p2", {{240, 240, 1200, 240}, {2815, 240, 3710, 240}}},
    {"p1=&p2=", {{240, 240, 1200, 240}, {2815, 240, 3710, 240}}},
};

TEST(ParameterGrid, RowsOfDesignPanelForParameterLists) {
    using ParameterGrid::DesignBox;
    using ParameterGrid::DesignLabel;
    for (const GridCase& c : kGridCases) {
        SCOPED_TRACE(c.list);
        // An empty list still splits into one empty name, which is why the "" case expects one
        // row.
        const qsizetype count = ParameterNames::split(QString::fromUtf8(c.list)).size();
        const QList<ParameterGrid::Row> rows = ParameterGrid::layout(DesignLabel, DesignBox, count);
        // Must hold before the loop, which indexes rows by the expected count.
        ASSERT_EQ(rows.size(), qsizetype(c.rows.size()));
        for (size_t i = 0; i < c.rows.size(); ++i) {
            SCOPED_TRACE(i);
            const ParameterGrid::Row& row = rows.at(i);
            EXPECT_EQ(row.label.left, c.rows[i].labelLeft);
            EXPECT_EQ(row.label.top, c.rows[i].labelTop);
            EXPECT_EQ(row.box.left, c.rows[i].boxLeft);
            EXPECT_EQ(row.box.top, c.rows[i].boxTop);
            // Copies keep element 0's size, whatever their caption.
            EXPECT_EQ(row.label.width, 855.0f);
            EXPECT_EQ(row.label.height, 255.0f);
            EXPECT_EQ(row.box.width, 1575.0f);
            EXPECT_EQ(row.box.height, 270.0f);
        }
    }
}

// Seventeen places fill five lines and two columns of a sixth, so an unfinished line is covered
// too.
TEST(ParameterGrid, LinesStep455AndColumnTwoEndsAt7795) {
    const QList<ParameterGrid::Row> rows =
        ParameterGrid::layout(ParameterGrid::DesignLabel, ParameterGrid::DesignBox, 17);
    ASSERT_EQ(rows.size(), 17);
    const float columnLabelLeft[] = {240, 2815, 5325};
    const float columnBoxLeft[] = {1200, 3710, 6220};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // The integer division picks the line: places 3 to 5 give 1 and a top of 695.
        const float lineTop = 240.0f + 455.0f * float(i / 3);
        EXPECT_EQ(rows.at(i).label.top, lineTop);
        EXPECT_EQ(rows.at(i).box.top, lineTop);
        EXPECT_EQ(rows.at(i).label.left, columnLabelLeft[i % 3]);
        EXPECT_EQ(rows.at(i).box.left, columnBoxLeft[i % 3]);
        if (i % 3 == 2) {
            EXPECT_EQ(rows.at(i).box.left + rows.at(i).box.width, 7795.0f);
        }
    }
    // The fifth line starts inside the 2295-twip frame and crosses its lower edge.
    for (qsizetype i = 12; i <= 14; ++i) {
        EXPECT_EQ(rows.at(i).label.top, 2060.0f);
        EXPECT_GT(rows.at(i).box.top + rows.at(i).box.height, 2295.0f);
    }
    EXPECT_LE(rows.at(11).box.top + rows.at(11).box.height, 2295.0f);
}

TEST(ParameterGrid, FollowsElementZeroWhereverItStands) {
    // Fractions that a float holds exactly, so every sum is exact too.
    const TwipsRect label0{10.5f, 20.25f, 100.5f, 30.5f};
    // The box is higher than the label on purpose, so the test can tell which height sets the line
    // step.
    const TwipsRect box0{120.0f, 20.25f, 200.25f, 33.0f};
    const QList<ParameterGrid::Row> rows = ParameterGrid::layout(label0, box0, 5);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.at(0), (ParameterGrid::Row{label0, box0}));
    EXPECT_EQ(rows.at(1).label, (TwipsRect{360.25f, 20.25f, 100.5f, 30.5f}));
    EXPECT_EQ(rows.at(1).box, (TwipsRect{500.75f, 20.25f, 200.25f, 33.0f}));
    EXPECT_EQ(rows.at(2).label.left, 500.75f + 200.25f + 40.0f);
    // The step is the label height plus 200: 20.25 + 30.5 + 200 = 250.75. The box height of 33
    // plays no part.
    EXPECT_EQ(rows.at(3).label, (TwipsRect{10.5f, 250.75f, 100.5f, 30.5f}));
    EXPECT_EQ(rows.at(3).box, (TwipsRect{120.0f, 250.75f, 200.25f, 33.0f}));
    EXPECT_EQ(rows.at(4).label, (TwipsRect{360.25f, 250.75f, 100.5f, 30.5f}));
}

TEST(ParameterGrid, NoNamesNoRows) {
    EXPECT_TRUE(
        ParameterGrid::layout(ParameterGrid::DesignLabel, ParameterGrid::DesignBox, 0).isEmpty());
}

}  // namespace
