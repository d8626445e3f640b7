/*
 * Checks that the grid's cell colours reach the right pixels, whichever way they are drawn, and
 * that DotAt maps pixels back to the same dots. Cells go in through DrawAll, DrawRect, DrawScaled
 * or DrawGridPortably, and the result is read back through Pixel or as raw words. It is held
 * against a simpler or independent route: one DrawRect per cell, the arithmetic of IsDotPixel, or
 * the reference's picture. The tests share no surface or grid.
 */
#include "dotsurface.h"
#include "drawgrid.h"
#include "reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int iImWidth = 536;
constexpr int iImHeight = 280;

TCellColors UniformCells(TColor clCell)
{
    TCellColors cells;
    for (auto &column : cells)
        column.fill(clCell);
    return cells;
}

TCellColors StartupCells()
{
    TCellGrid grid;
    grid.StartupFill();
    return grid.Colors();
}

// The picture as nine single-pixel writes per dot would leave it.
TDotSurface DrawnDotByDot(const TCellColors &cells, int iWidth, int iHeight)
{
    TDotSurface surface(iWidth, iHeight);
    // Both bounds are inclusive because BARRX and BARRY are the last indices, not counts. Dots
    // start four pixels apart, three for the dot and one for the line, so cell (1, 2) starts at
    // pixel (4, 8).
    for (int cx = 0; cx <= BARRX; ++cx)
        for (int cy = 0; cy <= BARRY; ++cy)
            surface.DrawRect(4 * cx, 4 * cy, cells[Column(cx)][Row(cy)]);
    return surface;
}

// A failed ASSERT leaves only this function, so the calling test carries on after it. The sizes
// are compared first, because the loops take their bounds from the actual surface and would read
// past a smaller expected one.
void ExpectSamePicture(const TDotSurface &actual, const TDotSurface &expected)
{
    ASSERT_EQ(actual.Width(), expected.Width());
    ASSERT_EQ(actual.Height(), expected.Height());
    for (int y = 0; y < actual.Height(); ++y)
        for (int x = 0; x < actual.Width(); ++x)
            ASSERT_EQ(actual.Pixel(x, y), expected.Pixel(x, y)) << "at " << x << "," << y;
}

// In each group of four pixels the remainders 0 to 2 are dot and 3 is line: x = 6 is in a dot, x =
// 7 is not. The upper bounds cut off the margins, where x = 512 would otherwise pass with
// remainder 0. Negative coordinates are not ruled out here.
bool IsDotPixel(int x, int y)
{
    return x <= 510 && y <= 254 && x % 4 != 3 && y % 4 != 3;
}

TEST(DotSurfaceTest, DotAtFindsTheDotUnderAPixelAndNoneOnLinesOrMargins)
{
    // Agrees with the picture: every pixel a dot covers shows that dot.
    const TCellColors cells = StartupCells();
    TDotSurface surface(iImWidth, iImHeight);
    surface.DrawAll(cells);
    for (int y = -1; y <= iImHeight; ++y) {
        for (int x = -1; x <= iImWidth; ++x) {
            const auto dot = TDotSurface::DotAt(x, y);
            // In C++ -1 % 4 is -1, not 3, so IsDotPixel says yes to -1 and the signs have to be
            // tested here.
            ASSERT_EQ(dot.has_value(), IsDotPixel(x, y) && x >= 0 && y >= 0) << x << "," << y;
            if (dot) {
                ASSERT_EQ(surface.Pixel(x, y), cells[Column(dot->cx)][Row(dot->cy)]) << x << "," << y;
            }
        }
    }
    const auto last = TDotSurface::DotAt(510, 254);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->cx, BARRX);
    EXPECT_EQ(last->cy, BARRY);
}

struct ScaleCase {
    // Device pixels per picture pixel.
    double ratio;
    // From the start of one dot to the start of the next, line included.
    int pitch;
    // Side of the dot; pitch less dot is the width of the line.
    int dot;
};

class LatticeScaleTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(LatticeScaleTest, GivesWholePixelDotsAndLinesThatFitTheScaledImage)
{
    const ScaleCase c = GetParam();
    const TDotSurface::TLatticeScale scale = TDotSurface::LatticeScaleFor(c.ratio);
    EXPECT_EQ(scale.iPitch, c.pitch);
    EXPECT_EQ(scale.iDot, c.dot);
    // No line has to fit after the last dot, so one line width comes off. At 1.75 the 128 columns
    // take 128 * 7 - 2 = 894 pixels of the 938 the image has.
    EXPECT_LE(iColumnCount * scale.iPitch - (scale.iPitch - scale.iDot), static_cast<int>(iImWidth * c.ratio));
    EXPECT_LE(iRowCount * scale.iPitch - (scale.iPitch - scale.iDot), static_cast<int>(iImHeight * c.ratio));
}

INSTANTIATE_TEST_SUITE_P(DesktopScales, LatticeScaleTest,
                         testing::Values(ScaleCase{0.5, 2, 1}, ScaleCase{0.75, 3, 2}, ScaleCase{1.0, 4, 3},
                                         ScaleCase{1.25, 5, 4}, ScaleCase{1.5, 6, 5}, ScaleCase{1.75, 7, 5},
                                         ScaleCase{2.0, 8, 6}, ScaleCase{3.0, 12, 9}),
                         [](const testing::TestParamInfo<ScaleCase> &testCase) {
                             // Test names may not hold a decimal point, so 1.25 becomes
                             // percent125. These ratios are exact in binary, so the cast loses
                             // nothing.
                             return "percent" + std::to_string(static_cast<int>(testCase.param.ratio * 100));
                         });

// Every device pixel a dot of the scaled lattice covers shows that dot, and
// every other one is white.
TEST_P(LatticeScaleTest, DotAtAgreesWithTheLatticeDrawnAtThatScale)
{
    const TDotSurface::TLatticeScale scale = TDotSurface::LatticeScaleFor(GetParam().ratio);
    const int width = static_cast<int>(iImWidth * GetParam().ratio);
    const int height = static_cast<int>(iImHeight * GetParam().ratio);
    const TCellColors cells = StartupCells();
    TDotSurface surface(iImWidth, iImHeight);
    surface.DrawAll(cells);
    std::vector<TDotSurface::TPixelWord> scaled(static_cast<std::size_t>(width * height));
    surface.DrawScaled(scale, scaled.data(), width, height);

    for (int y = -1; y <= height; ++y) {
        for (int x = -1; x <= width; ++x) {
            const auto dot = TDotSurface::DotAt(scale, x, y);
            if (x < 0 || y < 0 || x == width || y == height) {
                ASSERT_FALSE(dot) << x << "," << y;
                continue;
            }
            const TColor shown = TDotSurface::ColorOf(scaled[static_cast<std::size_t>(y * width + x)]);
            ASSERT_EQ(shown, dot ? cells[Column(dot->cx)][Row(dot->cy)] : clWhite) << x << "," << y;
        }
    }
    const auto last = TDotSurface::DotAt(scale, BARRX * scale.iPitch + scale.iDot - 1, BARRY * scale.iPitch);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->cx, BARRX);
    EXPECT_EQ(last->cy, BARRY);
}

TEST(DotSurfaceTest, DrawScaledAtOneIsThePictureAndAtTwoThePictureDoubled)
{
    TDotSurface surface(iImWidth, iImHeight);
    surface.DrawAll(StartupCells());

    std::vector<TDotSurface::TPixelWord> same(iImWidth * iImHeight);
    surface.DrawScaled(TDotSurface::LatticeScaleFor(1.0), same.data(), iImWidth, iImHeight);
    EXPECT_TRUE(std::equal(same.begin(), same.end(), surface.Bits()));

    std::vector<TDotSurface::TPixelWord> doubled(4 * iImWidth * iImHeight);
    surface.DrawScaled(TDotSurface::LatticeScaleFor(2.0), doubled.data(), 2 * iImWidth, 2 * iImHeight);
    // Each picture pixel becomes a block of two by two, so halving the coordinates finds its
    // source: x = 5 comes from 2, the dot's last pixel, and x = 6 from 3, the line.
    for (int y = 0; y < 2 * iImHeight; ++y)
        for (int x = 0; x < 2 * iImWidth; ++x)
            ASSERT_EQ(TDotSurface::ColorOf(doubled[static_cast<std::size_t>(y * 2 * iImWidth + x)]),
                      surface.Pixel(x / 2, y / 2))
                << x << "," << y;
}

TEST(DotSurfaceTest, StartsWhiteEdgeToEdge)
{
    const TDotSurface surface(iImWidth, iImHeight);
    for (int y = 0; y < iImHeight; ++y)
        for (int x = 0; x < iImWidth; ++x)
            ASSERT_EQ(surface.Pixel(x, y), clWhite);
}

// Redraw speed depends on it: a misaligned picture splits half its stores.
TEST(DotSurfaceTest, PixelsStartOnACacheLine)
{
    for (const int iPictureWidth : {536, 1, 7}) {
        const TDotSurface surface(iPictureWidth, 3);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(surface.Bits()) % 64, 0u) << iPictureWidth;
    }
}

TEST(DotSurfaceTest, DrawRectSetsTheNinePixelsOfOneDotOnly)
{
    TDotSurface surface(8, 8);
    surface.DrawRect(2, 3, clBlack);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(surface.Pixel(x, y), (x >= 2 && x <= 4 && y >= 3 && y <= 5) ? clBlack : clWhite)
                << x << "," << y;
}

TEST(DotSurfaceTest, DrawRectClipsAtTheEdges)
{
    TDotSurface surface(4, 4);
    // The first dot hangs over the bottom-right corner and keeps pixels 2 and 3 each way; the
    // second reaches from -2 to 0 and keeps only pixel (0, 0). The white neighbours checked below
    // show that clipping neither moved nor widened them.
    surface.DrawRect(2, 2, clBlack);
    surface.DrawRect(-2, -2, clBlack);
    EXPECT_EQ(surface.Pixel(0, 0), clBlack);
    EXPECT_EQ(surface.Pixel(1, 0), clWhite);
    EXPECT_EQ(surface.Pixel(3, 3), clBlack);
    EXPECT_EQ(surface.Pixel(1, 2), clWhite);
}

TEST(DotSurfaceTest, BlackGridDrawsALatticeOfSquaresWithWhiteLinesAndMargins)
{
    TDotSurface surface(iImWidth, iImHeight);
    surface.DrawAll(UniformCells(clBlack));
    for (int y = 0; y < iImHeight; ++y)
        for (int x = 0; x < iImWidth; ++x)
            ASSERT_EQ(surface.Pixel(x, y), IsDotPixel(x, y) ? clBlack : clWhite) << "at " << x << "," << y;
}

TEST(DotSurfaceTest, DrawAllGivesThePictureOfOneDrawRectPerCell)
{
    const TCellColors cells = StartupCells();
    TDotSurface surface(iImWidth, iImHeight);
    surface.DrawAll(cells);
    ExpectSamePicture(surface, DrawnDotByDot(cells, iImWidth, iImHeight));
}

// The loop processors without AVX2 take gives the same picture.
TEST(DotSurfaceTest, PortableRedrawGivesThePictureOfOneDrawRectPerCell)
{
    const TCellColors cells = StartupCells();
    TDotSurface surface(iImWidth, iImHeight);
    // Starts from a copy of the untouched white surface, so pixels the loop does not write compare
    // as white.
    std::vector<TDotSurface::TPixelWord> pixels(surface.Bits(), surface.Bits() + iImWidth * iImHeight);
    DrawGridPortably(cells, pixels.data(), iImWidth);

    const TDotSurface expected = DrawnDotByDot(cells, iImWidth, iImHeight);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), expected.Bits()));
}

// Each order's bytes in memory, against the reference's picture: the
// whole-grid redraw, the dot-by-dot one of a surface too small for it, the
// portable loop and the lattice drawn at twice the size.
struct PixelOrderCase {
    const char *name;
    TPixelOrder order;
    int red, green, blue, alpha; // byte offsets within a pixel
};

// By name: GoogleTest would otherwise print the case's bytes, padding and all.
void PrintTo(const PixelOrderCase &c, std::ostream *os)
{
    *os << c.name;
}

class PixelOrderTest : public testing::TestWithParam<PixelOrderCase> {};

TEST_P(PixelOrderTest, EveryRedrawLaysThePixelsOutInTheSurfacesOrder)
{
    const PixelOrderCase c = GetParam();
    const reference::Cells expected = reference::StartupCells();
    // The shrink factor brings a position in an enlarged picture back to the reference's own size:
    // with 2, pixel (13, 4) is held against (6, 2).
    const auto expectBytes = [&](const TDotSurface::TPixelWord *words, int width, int height, int shrink) {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(words);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const reference::Rgb rgb = reference::PixelOf(expected, x / shrink, y / shrink);
                // Addresses bytes rather than shifting the word, so the check sees memory order
                // whatever the processor's byte order.
                const std::uint8_t *pixel = bytes + 4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width)
                                                         + static_cast<std::size_t>(x));
                ASSERT_EQ(pixel[c.red], reference::RedOf(rgb)) << x << "," << y;
                ASSERT_EQ(pixel[c.green], reference::GreenOf(rgb)) << x << "," << y;
                ASSERT_EQ(pixel[c.blue], reference::BlueOf(rgb)) << x << "," << y;
                ASSERT_EQ(pixel[c.alpha], 255) << x << "," << y;
            }
        }
    };
    const TCellColors cells = StartupCells();
    // The first element names its type so that the others can be plain braces. At 510 by 254 the
    // last column and the last row of dots each lose one pixel, as they end at 510 and 254.
    for (auto [w, h] : {std::pair{iImWidth, iImHeight}, {510, 254}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        TDotSurface surface(w, h, c.order);
        surface.DrawAll(cells);
        expectBytes(surface.Bits(), w, h, 1);
    }
    TDotSurface surface(iImWidth, iImHeight, c.order);
    // Has to be copied before DrawAll below, while the surface is still white, or the portable
    // loop's result would be checked over pixels already drawn.
    std::vector<TDotSurface::TPixelWord> portable(surface.Bits(), surface.Bits() + iImWidth * iImHeight);
    DrawGridPortably(cells, portable.data(), iImWidth, c.order);
    expectBytes(portable.data(), iImWidth, iImHeight, 1);

    surface.DrawAll(cells);
    std::vector<TDotSurface::TPixelWord> doubled(4 * iImWidth * iImHeight);
    surface.DrawScaled({8, 6}, doubled.data(), 2 * iImWidth, 2 * iImHeight);
    expectBytes(doubled.data(), 2 * iImWidth, 2 * iImHeight, 2);
}

INSTANTIATE_TEST_SUITE_P(Screens, PixelOrderTest,
                         testing::Values(PixelOrderCase{"Rgb32", TPixelOrder::Rgb32, 2, 1, 0, 3},
                                         PixelOrderCase{"Rgba", TPixelOrder::Rgba, 0, 1, 2, 3}),
                         [](const testing::TestParamInfo<PixelOrderCase> &testCase) { return testCase.param.name; });

TEST(DotSurfaceTest, CornerPixelsShowTheirCellsOrStayWhite)
{
    const TCellColors cells = StartupCells();
    TDotSurface surface(iImWidth, iImHeight);
    surface.DrawAll(cells);

    EXPECT_EQ(surface.Pixel(0, 0), cells[0][0]);
    EXPECT_EQ(surface.Pixel(510, 254), cells[BARRX][BARRY]);
    EXPECT_EQ(surface.Pixel(508, 252), cells[BARRX][BARRY]);
    EXPECT_EQ(surface.Pixel(6, 9), cells[1][2]);
    // A line crossing, both lines beside the first dot, the first column and row beyond the last
    // dots, and the far corner of the margin.
    for (auto [x, y] : {std::pair{3, 3}, {0, 3}, {3, 0}, {511, 0}, {0, 255}, {535, 279}})
        EXPECT_EQ(surface.Pixel(x, y), clWhite) << x << "," << y;
}

TEST(DotSurfaceTest, RedrawsChangeOnlyTheDots)
{
    TCellGrid grid;
    grid.StartupFill();
    TDotSurface surface(iImWidth, iImHeight);
    surface.DrawAll(grid.Colors());
    const TDotSurface first = surface;

    surface.DrawAll(grid.Colors());
    ExpectSamePicture(surface, first);

    // The redraws pile up on one surface without a check in between; comparing the last with a
    // fresh surface shows that nothing of the earlier colours stays behind.
    for (int press = 0; press < 3; ++press) {
        grid.RedStep();
        surface.DrawAll(grid.Colors());
    }
    grid.GradientFill();
    surface.DrawAll(grid.Colors());
    ExpectSamePicture(surface, DrawnDotByDot(grid.Colors(), iImWidth, iImHeight));
}

// A surface smaller than the grid gets the part of the picture that fits,
// and nothing is written past its end.
TEST(DotSurfaceTest, DrawAllClipsToASmallerSurface)
{
    const TCellColors cells = StartupCells();
    // At 100 by 50 the 13th row of dots is cut to two of its three pixel rows. 511 by 255 holds
    // the grid exactly, with no margin. An empty surface has no pixels to compare, so there the
    // test is that drawing returns with the size unchanged.
    for (auto [w, h] : {std::pair{100, 50}, {511, 255}, {1, 1}, {0, 0}, {0, 10}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        TDotSurface surface(w, h);
        surface.DrawAll(cells);
        ExpectSamePicture(surface, DrawnDotByDot(cells, w, h));
    }
}

} // namespace
