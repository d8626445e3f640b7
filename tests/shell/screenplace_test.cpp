/*
 * Checks where FittedCorner puts a window of a given outer size when it starts from the form's
 * designed corner, KVR305f1Place. Each row of the table at the end becomes one test, which passes
 * the row's size and work area to the function and compares the corner it returns.
 */
#include "screenplace.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct TFitCase {
    // Also the test's suffix, so it must be unique here and hold only letters, digits and
    // underscores.
    const char *name;
    int iWidth;
    int iHeight;
    // Corner and size, not two corners: {60, 0, 1220, 1024} ends at x = 1280.
    TPlace workArea;
    TPoint expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in TFitCase's namespace.
void PrintTo(const TFitCase &c, std::ostream *os) { *os << c.name; }

class FittedCornerTest : public testing::TestWithParam<TFitCase>
{
};

TEST_P(FittedCornerTest, LiesInsideTheWorkAreaMovedNoFurtherThanItMust)
{
    const TFitCase &c = GetParam();
    EXPECT_EQ(FittedCorner({KVR305f1Place.iLeft, KVR305f1Place.iTop}, c.iWidth, c.iHeight, c.workArea), c.expected);
}

// The window's outer sizes are those of the Windows program with Wine's
// frame at 96, 144 and 192 DPI, and of the Linux program at scale 2.
constexpr TPlace screen1280{0, 0, 1280, 1024};
// Touching an edge still fits: 426 + 854 = 1280 stays, while 855 moves left to 425. A window
// larger than the area keeps the area's top-left corner.
INSTANTIATE_TEST_SUITE_P(Screens, FittedCornerTest,
    testing::Values(
        TFitCase{"FitsAt96Dpi", 624, 413, screen1280, {426, 166}},
        TFitCase{"TooWideAt144Dpi", 934, 620, screen1280, {346, 166}},
        TFitCase{"TooWideAt192Dpi", 1242, 823, screen1280, {38, 166}},
        TFitCase{"LinuxAtScale2", 1232, 776, screen1280, {48, 166}},
        TFitCase{"EndsOnTheRightEdge", 854, 400, screen1280, {426, 166}},
        TFitCase{"OnePixelTooWide", 855, 400, screen1280, {425, 166}},
        TFitCase{"OnePixelTooTall", 600, 859, screen1280, {426, 165}},
        TFitCase{"AboveABottomTaskBar", 1242, 823, {0, 0, 1280, 984}, {38, 161}},
        TFitCase{"LargerThanTheWorkArea", 1400, 1100, {0, 0, 1280, 984}, {0, 0}},
        TFitCase{"BesideALeftTaskBar", 1300, 400, {60, 0, 1220, 1024}, {60, 166}},
        TFitCase{"BelowATallTopTaskBar", 600, 400, {0, 200, 1280, 824}, {426, 200}}),
    [](const testing::TestParamInfo<TFitCase> &param) { return std::string(param.param.name); });

} // namespace
