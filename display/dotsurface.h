#pragma once

#include "cachelineallocator.h"
#include "cellgrid.h"
#include "color.h"

#include <cstdint>
#include <optional>
#include <vector>

// The picture the dots are drawn on. Cell (cx, cy) covers the 3 × 3 pixels
// from (4·cx, 4·cy) in its colour; the fourth column and row of every
// pitch, and everything right of x 510 or below y 254, keep the white of
// preparation.
//
// Pixels are kept as the screen keeps them, so that showing the picture is
// a plain copy, in rows top to bottom, in the order of bytes that screen
// wants. The top byte, alpha where something reads one, is always set.
enum class TPixelOrder {
    // 32-bit words 0xFFRRGGBB: Qt's RGB32, a Windows DIB's.
    Rgb32,
    // Bytes red, green, blue, 255, as a canvas's ImageData holds them: on a
    // little-endian machine the colour itself with the top byte set.
    Rgba,
};

class TDotSurface
{
public:
    using TPixelWord = std::uint32_t;

    // 0x00BBGGRR and 0xRRGGBB00 are each other byte-reversed.
    static constexpr TPixelWord PixelWordOf(TColor clPixel)
    {
        return 0xFF000000u | __builtin_bswap32(clPixel) >> 8;
    }
    static constexpr TColor ColorOf(TPixelWord pixelWord) { return __builtin_bswap32(pixelWord << 8); }
    static constexpr TPixelWord PixelWordOf(TPixelOrder order, TColor clPixel)
    {
        return order == TPixelOrder::Rgba ? 0xFF000000u | clPixel : PixelWordOf(clPixel);
    }
    static constexpr TColor ColorOf(TPixelOrder order, TPixelWord pixelWord)
    {
        return order == TPixelOrder::Rgba ? pixelWord & 0x00FFFFFFu : ColorOf(pixelWord);
    }

    static constexpr int iDotPitch = 4;
    static constexpr int iDotSize = 3;
    // The grid spans x 0 to 510 and y 0 to 254.
    static constexpr int iGridWidth = iColumnCount * iDotPitch - 1;
    static constexpr int iGridHeight = iRowCount * iDotPitch - 1;

    // White from edge to edge.
    TDotSurface(int iPictureWidth, int iPictureHeight, TPixelOrder order = TPixelOrder::Rgb32);

    void DrawRect(int iX, int iY, TColor clDot);
    // The same picture as DrawRect(4·cx, 4·cy, colour) for every cell.
    void DrawAll(const TCellColors &clCellColor);

    struct TDot {
        int cx;
        int cy;
    };

    // The lattice as a screen that scales the desktop shows it: every dot
    // the same whole number of device pixels wide and high, every line
    // between them too, so that no dot comes out wider than its neighbour.
    struct TLatticeScale {
        int iPitch;
        int iDot;
    };
    static TLatticeScale LatticeScaleFor(double ratio);
    // The dot that covers pixel (x, y) of the picture, or of the lattice
    // drawn at that scale; none on the white lines and margins.
    static std::optional<TDot> DotAt(int x, int y) { return DotAt({iDotPitch, iDotSize}, x, y); }
    static std::optional<TDot> DotAt(TLatticeScale scale, int x, int y);
    // Draws the dots at that scale into pixel words laid out as the
    // surface's, white where no dot is; each dot takes the colour the
    // surface shows at its top-left pixel.
    void DrawScaled(TLatticeScale scale, TPixelWord *target, int iTargetWidth, int iTargetHeight) const;

    int Width() const { return iWidth; }
    int Height() const { return iHeight; }
    TPixelOrder Order() const { return order; }
    TColor Pixel(int x, int y) const { return ColorOf(order, pixels[Index(x, y)]); }

    // Width() words per row, no padding, from the start of a cache line.
    const TPixelWord *Bits() const { return pixels.data(); }

private:
    std::size_t Index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(iWidth)
               + static_cast<std::size_t>(x);
    }

    int iWidth;
    int iHeight;
    TPixelOrder order;
    std::vector<TPixelWord, TCacheLineAllocator<TPixelWord>> pixels;
};
