#include "dotcursor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

struct TCursorCase {
    const char *name;
    std::vector<TDotMove> moves;
    int iColumn;
    int iRow;
    bool lastMoved;
};

// Named in reports by its name, not by its bytes (padding among them).
void PrintTo(const TCursorCase &c, std::ostream *os) { *os << c.name; }

class DotCursorTest : public testing::TestWithParam<TCursorCase>
{
};

TEST_P(DotCursorTest, EndsOnItsDot)
{
    const TCursorCase &c = GetParam();
    TDotCursor cursor;
    bool moved = false;
    for (TDotMove move : c.moves)
        moved = cursor.Move(move);
    EXPECT_EQ(cursor.Column(), c.iColumn);
    EXPECT_EQ(cursor.Row(), c.iRow);
    EXPECT_EQ(moved, c.lastMoved);
}

using enum TDotMove;
INSTANTIATE_TEST_SUITE_P(Moves, DotCursorTest,
    testing::Values(
        TCursorCase{"RightAndDown", {Right, Right, Down}, 2, 1, true},
        TCursorCase{"StopsAtTheLeftEdge", {Left}, 0, 0, false},
        TCursorCase{"StopsAtTheTopEdge", {Up}, 0, 0, false},
        TCursorCase{"RowEndThenRight", {Down, RowEnd, Right}, 127, 1, false},
        TCursorCase{"RowStartKeepsTheRow", {Down, Down, Right, RowStart}, 0, 2, true},
        TCursorCase{"LastDotThenDown", {LastDot, Down}, 127, 63, false},
        TCursorCase{"LastThenFirst", {LastDot, FirstDot}, 0, 0, true},
        TCursorCase{"PageDownByEight", {Right, PageDown}, 1, 8, true},
        TCursorCase{"PageDownStopsOnTheLastRow", {LastDot, Up, Up, PageDown}, 127, 63, true},
        TCursorCase{"PageUpStopsOnTheFirstRow", {Down, Down, Down, PageUp}, 0, 0, true},
        TCursorCase{"PageUpAtTheTop", {PageUp}, 0, 0, false}),
    [](const testing::TestParamInfo<TCursorCase> &param) { return param.param.name; });

TEST(CursorRingTest, LiesOnTheLinesAroundItsDot)
{
    // Cell (1, 2) covers x 4..6 and y 8..10: the ring is the lines x 3 and 7,
    // y 7 and 11, one pixel wide.
    const TRingRect ring = CursorRing(1, 2);
    EXPECT_EQ(ring.iLeft, 3);
    EXPECT_EQ(ring.iTop, 7);
    EXPECT_EQ(ring.iWidth, 5);
    EXPECT_EQ(ring.iHeight, 5);
    EXPECT_EQ(ring.iThickness, 1);
}

TEST(CursorRingTest, FollowsTheLatticeAtAScreensScale)
{
    // Dots 6 and lines 2 device pixels wide (a scale of 2): cell (3, 0)
    // covers x 24..29, so the ring runs from x 22 to 31, two pixels thick,
    // and starts above the picture for row 0.
    const TRingRect ring = CursorRing({8, 6}, 3, 0);
    EXPECT_EQ(ring.iLeft, 22);
    EXPECT_EQ(ring.iTop, -2);
    EXPECT_EQ(ring.iWidth, 10);
    EXPECT_EQ(ring.iHeight, 10);
    EXPECT_EQ(ring.iThickness, 2);
}

} // namespace
