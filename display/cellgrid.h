#pragma once

#include "color.h"
#include "randomsource.h"

#include <array>
#include <cstddef>

// Highest column and row index of the dot matrix.
inline constexpr int BARRX = 127;
inline constexpr int BARRY = 63;

inline constexpr int iColumnCount = BARRX + 1;
inline constexpr int iRowCount = BARRY + 1;

// Indexed [cx][cy]: the 64 cells of a column lie together.
using TCellColors = std::array<std::array<TColor, iRowCount>, iColumnCount>;

// A column's or row's index into TCellColors, which std::array takes
// unsigned; every cx and cy in the program is in range by construction.
constexpr std::size_t Column(int cx)
{
    return static_cast<std::size_t>(cx);
}
constexpr std::size_t Row(int cy)
{
    return static_cast<std::size_t>(cy);
}

// The memory of the display: one colour per dot, changed only by whole-grid
// operations that visit cx in the outer loop and cy in the inner loop, which
// fixes which cell gets which random draw.
class TCellGrid
{
public:
    // Three draws per cell: blue, then green, then red.
    void StartupFill();
    // Red 2·cx, green 4·cy, and one draw per cell for blue.
    void GradientFill();
    void RedStep();

    // Reseeds the random source from the clock; later fills draw from it.
    void Randomize();

    const TCellColors &Colors() const { return clColors; }
    TColor CellColor(int cx, int cy) const { return clColors[Column(cx)][Row(cy)]; }

private:
    std::uint8_t RandomByte() { return static_cast<std::uint8_t>(random.Random(256)); }

    TCellColors clColors{};
    TRandomSource random;
};
