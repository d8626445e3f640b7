#pragma once

#include "cellgrid.h"
#include "color.h"

#include <cstdint>
#include <optional>
#include <vector>

// The picture the dots are drawn on: rows of 32-bit pixels, top to bottom,
// each pixel the TColor of what it shows. Cell (cx, cy) covers the 3 × 3
// pixels from (4·cx, 4·cy); the fourth column and row of every pitch, and
// everything right of x 510 or below y 254, keep the colour of preparation.
class TDotSurface
{
public:
    static constexpr int iDotPitch = 4;
    static constexpr int iDotSize = 3;
    // The grid spans x 0 to 510 and y 0 to 254.
    static constexpr int iGridWidth = iColumnCount * iDotPitch - 1;
    static constexpr int iGridHeight = iRowCount * iDotPitch - 1;

    // White from edge to edge.
    TDotSurface(int iPictureWidth, int iPictureHeight);

    void DrawRect(int iX, int iY, TColor clDot);
    // The same picture as DrawRect(4·cx, 4·cy, colour) for every cell.
    void DrawAll(const TCellColors &clCellColor);

    struct TDot {
        int cx;
        int cy;
    };
    // The dot that covers pixel (x, y); none on the white lines and margins.
    static std::optional<TDot> DotAt(int x, int y);

    int Width() const { return iWidth; }
    int Height() const { return iHeight; }
    TColor Pixel(int x, int y) const { return pixels[Index(x, y)]; }

    // Row-major, Width() pixels per row, no padding.
    const TColor *Bits() const { return pixels.data(); }

private:
    std::size_t Index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(iWidth)
               + static_cast<std::size_t>(x);
    }

    int iWidth;
    int iHeight;
    std::vector<TColor> pixels;
};
