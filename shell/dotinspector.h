#pragma once

#include "color.h"

#include <string>

// The words both programs show and say about the picture, in one place, so
// that the tip, the screen readers' names and the announcements never
// drift apart.

// The tooltip over a dot: where it is and what colour it shows, e.g.
// "Column 3, row 7\nRed 183, green 151, blue 140".
std::string DotInspectorText(int cx, int cy, TColor clDot);

// A dot's colour: "Red 183, green 151, blue 140".
std::string DotColorText(TColor clDot);
// A dot's place: "Column 3, row 7".
std::string DotPlaceText(int cx, int cy);
// The keyboard cursor's dot as a sentence: colour first, then its place,
// "Red 183, green 151, blue 140, column 3, row 7".
std::string DotCursorText(int cx, int cy, TColor clDot);
// One row of dots as a whole: "Row 7, columns 0 to 127".
std::string DotRowText(int cy, int iFirstColumn, int iLastColumn);
// A column's and a row's heading: "Column 3", "Row 7".
std::string ColumnText(int cx);
std::string RowText(int cy);

// What a press did to the picture.
inline constexpr char GRADIENT_FILL_TEXT[] = "Gradient fill";
inline constexpr char RED_STEP_TEXT[] = "Red raised by 5";
