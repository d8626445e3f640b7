#include "dotsurface.h"

#include <algorithm>
#include <cstring>

// A redraw is bound by the number of stores, and 32-byte stores bring it
// down to about the cost of clearing the surface. Where the compiler can, it
// builds a second copy of such a function for processors with AVX2 and the
// loader picks the copy that fits the processor.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define WIDE_STORES_WHERE_AVAILABLE __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_STORES_WHERE_AVAILABLE
#endif

namespace {

constexpr int iDotPitch = TDotSurface::iDotPitch;

// Two neighbouring dots of one pixel row, each followed by its white gap.
using TDotPair = std::uint32_t __attribute__((vector_size(2 * iDotPitch * sizeof(TColor))));

WIDE_STORES_WHERE_AVAILABLE
void DrawGrid(const TCellColors &clCellColor, TColor *pixels, std::size_t stride)
{
    for (int cy = 0; cy <= BARRY; ++cy) {
        TColor *const firstRow = pixels + static_cast<std::size_t>(cy * iDotPitch) * stride;
        for (int cx = 0; cx < iColumnCount; cx += 2) {
            const TColor left = clCellColor[cx][cy];
            const TColor right = clCellColor[cx + 1][cy];
            const TDotPair pair = {left, left, left, clWhite, right, right, right, clWhite};
            TColor *const dots = firstRow + cx * iDotPitch;
            std::memcpy(dots, &pair, sizeof pair);
            std::memcpy(dots + stride, &pair, sizeof pair);
            std::memcpy(dots + 2 * stride, &pair, sizeof pair);
        }
    }
}

} // namespace

TDotSurface::TDotSurface(int iPictureWidth, int iPictureHeight)
    : iWidth(std::max(iPictureWidth, 0))
    , iHeight(std::max(iPictureHeight, 0))
    , pixels(static_cast<std::size_t>(iWidth) * static_cast<std::size_t>(iHeight), clWhite)
{
}

void TDotSurface::DrawRect(int iX, int iY, TColor clDot)
{
    const int right = std::min(iX + iDotSize, iWidth);
    const int bottom = std::min(iY + iDotSize, iHeight);
    for (int y = std::max(iY, 0); y < bottom; ++y) {
        for (int x = std::max(iX, 0); x < right; ++x)
            pixels[Index(x, y)] = clDot;
    }
}

std::optional<TDotSurface::TDot> TDotSurface::DotAt(int x, int y)
{
    if (x < 0 || y < 0 || x > iGridWidth || y > iGridHeight || x % iDotPitch >= iDotSize
        || y % iDotPitch >= iDotSize)
        return std::nullopt;
    return TDot{x / iDotPitch, y / iDotPitch};
}

void TDotSurface::DrawAll(const TCellColors &clCellColor)
{
    // The whole grid at once writes the white gap after each dot as well,
    // with the white it has had since preparation: one pixel column more
    // than the grid spans.
    if (iWidth > iGridWidth && iHeight >= iGridHeight) {
        DrawGrid(clCellColor, pixels.data(), static_cast<std::size_t>(iWidth));
        return;
    }
    // A surface too small for the grid gets what fits, dot by dot.
    for (int cx = 0; cx <= BARRX; ++cx)
        for (int cy = 0; cy <= BARRY; ++cy)
            DrawRect(cx * iDotPitch, cy * iDotPitch, clCellColor[cx][cy]);
}
