/*
 * Checks the colours of a cell grid after its fills and its red step against independent
 * references: a std::mt19937 for the random bytes and reference::RedStepped for the step. Each
 * test builds its own grid, and those that change it begin with StartupFill. That order matters,
 * because the fills draw from one continuing stream, so the blues of a GradientFill depend on how
 * much was drawn before it. Randomize breaks the chain by reseeding from the clock, and its test
 * has to search for the seed.
 */
#include "cellgrid.h"
#include "reference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>

namespace {

// 128 columns of 64 rows, 8192 cells.
constexpr int iCellCount = iColumnCount * iRowCount;

// A colour keeps red in its low byte, then green, then blue, so RGBToColor(183, 151, 140) is
// 0x8C97B7. The casts drop the bytes above the wanted one.
std::uint8_t Red(TColor c) { return static_cast<std::uint8_t>(c); }
std::uint8_t Green(TColor c) { return static_cast<std::uint8_t>(c >> 8); }
std::uint8_t Blue(TColor c) { return static_cast<std::uint8_t>(c >> 16); }

// The top bytes of the seed-0 MT19937 stream, from a given output on.
class ReferenceBytes
{
public:
    // Each Next uses up one 32-bit output, so skip counts draws, not bytes of the generator's
    // output.
    explicit ReferenceBytes(unsigned long long skip, std::uint32_t seed = 0) : engine(seed) { engine.discard(skip); }
    std::uint8_t Next() { return static_cast<std::uint8_t>(engine() >> 24); }

private:
    std::mt19937 engine;
};

TEST(CellGridTest, IsAllZeroBeforeAnyFill)
{
    const TCellGrid grid;
    for (const auto &column : grid.Colors())
        for (TColor c : column)
            ASSERT_EQ(c, 0u);
}

TEST(CellGridTest, StartupFillTakesBlueGreenRedFromTheSeedZeroStreamInColumnOrder)
{
    TCellGrid grid;
    grid.StartupFill();

    // Fixed values that hold without the reference class: the stream opens with 140, 151, 183,
    // taken as blue, green and red.
    EXPECT_EQ(grid.CellColor(0, 0), RGBToColor(183, 151, 140));
    EXPECT_EQ(grid.CellColor(0, 1), RGBToColor(219, 154, 216));

    ReferenceBytes reference(0);
    for (int cx = 0; cx <= BARRX; ++cx) {
        for (int cy = 0; cy <= BARRY; ++cy) {
            // Three separate statements fix the order of the draws. As arguments of one call they
            // could be evaluated in a different order.
            const std::uint8_t blue = reference.Next();
            const std::uint8_t green = reference.Next();
            const std::uint8_t red = reference.Next();
            ASSERT_EQ(grid.CellColor(cx, cy), RGBToColor(red, green, blue)) << cx << "," << cy;
        }
    }
}

// The blues of each gradient fill show where in the stream it started, so
// they tell how many draws every earlier operation consumed.
TEST(CellGridTest, StartupFillDraws24576AndGradientFill8192)
{
    TCellGrid grid;
    grid.StartupFill();
    for (int fill = 0; fill < 2; ++fill) {
        grid.GradientFill();
        // The startup fill takes three draws a cell and a gradient fill one, so the two fills
        // start at draws 24576 and 32768.
        ReferenceBytes reference(3ull * iCellCount + static_cast<unsigned long long>(fill) * iCellCount);
        for (int cx = 0; cx <= BARRX; ++cx)
            for (int cy = 0; cy <= BARRY; ++cy)
                ASSERT_EQ(Blue(grid.CellColor(cx, cy)), reference.Next()) << "fill " << fill << " at " << cx << "," << cy;
    }
}

TEST(CellGridTest, GradientFillRaisesRedAlongColumnsAndGreenDownRows)
{
    TCellGrid grid;
    grid.StartupFill();
    grid.GradientFill();

    for (int cx = 0; cx <= BARRX; ++cx) {
        for (int cy = 0; cy <= BARRY; ++cy) {
            ASSERT_EQ(Red(grid.CellColor(cx, cy)), 2 * cx);
            ASSERT_EQ(Green(grid.CellColor(cx, cy)), 4 * cy);
            ASSERT_EQ(grid.CellColor(cx, cy) >> 24, 0u);
        }
    }
    EXPECT_EQ(Red(grid.CellColor(BARRX, BARRY)), 254);
    EXPECT_EQ(Green(grid.CellColor(BARRX, BARRY)), 252);
}

TEST(CellGridTest, RandomizeReseedsLaterFillsFromTheClock)
{
    TCellGrid grid;
    grid.StartupFill();
    const std::uint32_t before = TRandomSource::TickCount();
    grid.Randomize();
    const std::uint32_t after = TRandomSource::TickCount();
    grid.GradientFill();

    bool matched = false;
    // The seed was read from the clock between the two readings, so each tick from before to after
    // is tried.
    for (std::uint32_t seed = before; seed <= after && !matched; ++seed) {
        ReferenceBytes reference(0, seed);
        matched = true;
        // Column 0 is filled first, so its 64 blues are the first 64 draws after the reseed,
        // enough to tell one seed from another.
        for (int cy = 0; cy <= BARRY && matched; ++cy)
            matched = Blue(grid.CellColor(0, cy)) == reference.Next();
    }
    EXPECT_TRUE(matched);
}

// The startup picture holds every red, so one step of it meets each case of
// the step, the fall from above 250 included.
TEST(CellGridTest, RedStepStepsEveryCellAsTheReferenceDoes)
{
    TCellGrid grid;
    grid.StartupFill();
    // A copy, since RedStep changes the grid in place.
    const TCellColors before = grid.Colors();
    std::set<std::uint8_t> reds;
    for (const auto &column : before)
        for (TColor c : column)
            reds.insert(Red(c));
    ASSERT_EQ(reds.size(), 256u);

    grid.RedStep();
    for (int cx = 0; cx <= BARRX; ++cx)
        for (int cy = 0; cy <= BARRY; ++cy)
            ASSERT_EQ(grid.CellColor(cx, cy), reference::RedStepped(before[Column(cx)][Row(cy)])) << cx << "," << cy;
}

// One red before a step and the red expected after it.
struct RedStepCase {
    std::uint8_t red;
    std::uint8_t expectedRed;
};

class RedStepTest : public testing::TestWithParam<RedStepCase> {};

// The edges of the step on the grid itself, from the first startup cell with
// the given red.
TEST_P(RedStepTest, ChangesRedOnly)
{
    const RedStepCase c = GetParam();
    TCellGrid grid;
    grid.StartupFill();
    for (int cx = 0; cx <= BARRX; ++cx) {
        for (int cy = 0; cy <= BARRY; ++cy) {
            const TColor was = grid.CellColor(cx, cy);
            if (Red(was) != c.red)
                continue;
            // Steps the whole grid but checks this one cell, then returns, as the grid no longer
            // holds the startup picture.
            grid.RedStep();
            EXPECT_EQ(grid.CellColor(cx, cy), RGBToColor(c.expectedRed, Green(was), Blue(was)));
            return;
        }
    }
    FAIL() << "no cell of the startup picture has red " << int{c.red};
}

// Up to 250 a step adds 5, and from 251 on it falls to 0, so 250 and 251 stand on either side of
// the edge.
INSTANTIATE_TEST_SUITE_P(Table, RedStepTest,
                         testing::Values(RedStepCase{0, 5}, RedStepCase{3, 8}, RedStepCase{245, 250},
                                         RedStepCase{250, 255}, RedStepCase{251, 0}, RedStepCase{253, 0},
                                         RedStepCase{255, 0}),
                         [](const testing::TestParamInfo<RedStepCase> &testCase) {
                             // Test names must be unique within the suite, and the starting red
                             // differs in each case.
                             std::string name = "red";
                             name += std::to_string(testCase.param.red);
                             return name;
                         });

// The multiples of 5 from 0 to 255 form a cycle of 52 values, so 52 steps bring each back to
// itself. Other reds climb past 250, fall to 0 and join that cycle: 3 reaches 253 after 50 steps,
// 0 after 51 and 5 after 52.
TEST(CellGridTest, FiftyTwoRedStepsReturnEveryMultipleOfFiveAndSettleTheRest)
{
    TCellGrid grid;
    grid.StartupFill();
    const TCellColors before = grid.Colors();
    for (int press = 0; press < 52; ++press)
        grid.RedStep();

    int unchanged = 0;
    for (int cx = 0; cx <= BARRX; ++cx) {
        for (int cy = 0; cy <= BARRY; ++cy) {
            const TColor was = before[Column(cx)][Row(cy)];
            const TColor now = grid.CellColor(cx, cy);
            // The mask leaves out the red byte, so this shows that green and blue never moved.
            ASSERT_EQ(now & 0xFFFF00u, was & 0xFFFF00u);
            ASSERT_EQ(Red(now) % 5, 0);
            if (Red(was) % 5 == 0) {
                ASSERT_EQ(now, was) << cx << "," << cy;
                ++unchanged;
            }
        }
    }
    // The start-up picture has both kinds of cell, so both branches ran.
    EXPECT_GT(unchanged, 0);
    EXPECT_LT(unchanged, iCellCount);
}

} // namespace
