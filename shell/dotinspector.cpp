/*
 * Composes the longer phrases from the shorter ones, so that a change to the wording of a colour,
 * column or row heading carries into the phrases built on it.
 */
#include "dotinspector.h"

std::string DotInspectorText(int cx, int cy, TColor clDot)
{
    return DotPlaceText(cx, cy) + "\n" + DotColorText(clDot);
}

std::string DotColorText(TColor clDot)
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    RedGreenBlue(clDot, red, green, blue);
    // std::to_string takes the bytes as integers, so they come out as digits rather than
    // characters.
    return "Red " + std::to_string(red) + ", green " + std::to_string(green) + ", blue " + std::to_string(blue);
}

std::string DotPlaceText(int cx, int cy)
{
    return ColumnText(cx) + ", row " + std::to_string(cy);
}

std::string DotCursorText(int cx, int cy, TColor clDot)
{
    // The place is spelled out here because DotPlaceText starts with a capital, for use on its
    // own.
    return DotColorText(clDot) + ", column " + std::to_string(cx) + ", row " + std::to_string(cy);
}

std::string DotRowText(int cy, int iFirstColumn, int iLastColumn)
{
    return RowText(cy) + ", columns " + std::to_string(iFirstColumn) + " to " + std::to_string(iLastColumn);
}

std::string ColumnText(int cx)
{
    return "Column " + std::to_string(cx);
}

std::string RowText(int cy)
{
    return "Row " + std::to_string(cy);
}
