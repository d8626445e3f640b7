#pragma once

#include "color.h"

#include <string>

// The tooltip over a dot: where it is and what colour it shows, e.g.
// "Column 3, row 7\nRed 183, green 151, blue 140".
std::string DotInspectorText(int cx, int cy, TColor clDot);
