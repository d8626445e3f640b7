#include "dotinspector.h"

std::string DotInspectorText(int cx, int cy, TColor clDot)
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    RedGreenBlue(clDot, red, green, blue);
    return "Column " + std::to_string(cx) + ", row " + std::to_string(cy) + "\nRed " + std::to_string(red)
           + ", green " + std::to_string(green) + ", blue " + std::to_string(blue);
}
