#include "dotinspector.h"

#include <gtest/gtest.h>

namespace {

// The words both programs show and say, exactly: screen readers and users
// meet them as written here, whichever program speaks.
TEST(DotTextsTest, SayTheColourAndThePlaceInWords)
{
    const TColor clDot = RGBToColor(183, 151, 140);
    const struct {
        std::string text;
        const char *expected;
    } cases[] = {
        {DotColorText(clDot), "Red 183, green 151, blue 140"},
        {DotColorText(RGBToColor(0, 255, 5)), "Red 0, green 255, blue 5"},
        {DotPlaceText(3, 7), "Column 3, row 7"},
        {DotInspectorText(127, 63, clDot), "Column 127, row 63\nRed 183, green 151, blue 140"},
        {DotCursorText(0, 0, clDot), "Red 183, green 151, blue 140, column 0, row 0"},
        {DotRowText(63, 0, 127), "Row 63, columns 0 to 127"},
        {ColumnText(12), "Column 12"},
        {RowText(5), "Row 5"},
        {GRADIENT_FILL_TEXT, "Gradient fill"},
        {RED_STEP_TEXT, "Red raised by 5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.text, c.expected);
}

} // namespace
