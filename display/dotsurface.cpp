#include "dotsurface.h"

#include "drawgrid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// The AVX2 redraw, where GCC builds for x86. ELF programs choose it as they
// load (an ifunc through function multiversioning); PE has no ifunc, so
// there the first redraw asks the processor and keeps the answer.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(__clang__)
#define KVR305_AVX2_REDRAW 1
#include <immintrin.h>
#if defined(__ELF__)
#define KVR305_AVX2_CHOSEN_AT_LOAD 1
#endif
#endif

namespace {

constexpr int iDotPitch = TDotSurface::iDotPitch;

using TPixelWord = TDotSurface::TPixelWord;

// Two neighbouring dots of one pixel row, each followed by its white gap.
using TDotPair = TPixelWord __attribute__((vector_size(2 * iDotPitch * sizeof(TPixelWord))));
using TDotPairBytes = std::uint8_t __attribute__((vector_size(sizeof(TDotPair))));

} // namespace

namespace {

// A redraw is bound by the number of stores: each pair of dots is one
// 32-byte store per pixel row, built from the colours as they are. In canvas
// order that is all (0x00BBGGRR lies in memory as R, G, B, 0); Qt's order
// turns them into pixel words all eight at once (0xFFRRGGBB lies as B, G,
// R, FF).
template <TPixelOrder order>
void DrawGridIn(const TCellColors &clCellColor, TPixelWord *pixels, std::size_t stride)
{
    static_assert(std::endian::native == std::endian::little);
    for (int cy = 0; cy <= BARRY; ++cy) {
        TPixelWord *const firstRow = pixels + static_cast<std::size_t>(cy * iDotPitch) * stride;
        for (int cx = 0; cx < iColumnCount; cx += 2) {
            const TColor left = clCellColor[Column(cx)][Row(cy)];
            const TColor right = clCellColor[Column(cx + 1)][Row(cy)];
            const TDotPair colours = {left, left, left, clWhite, right, right, right, clWhite};
            TDotPair pair = colours;
            if constexpr (order == TPixelOrder::Rgb32) {
                TDotPairBytes bytes;
                std::memcpy(&bytes, &colours, sizeof bytes);
                bytes = __builtin_shufflevector(bytes, bytes, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15,
                                                18, 17, 16, 19, 22, 21, 20, 23, 26, 25, 24, 27, 30, 29, 28, 31);
                std::memcpy(&pair, &bytes, sizeof pair);
            }
            pair |= 0xFF000000u;
            TPixelWord *const dots = firstRow + cx * iDotPitch;
            std::memcpy(dots, &pair, sizeof pair);
            std::memcpy(dots + stride, &pair, sizeof pair);
            std::memcpy(dots + 2 * stride, &pair, sizeof pair);
        }
    }
}

} // namespace

void DrawGridPortably(const TCellColors &clCellColor, TPixelWord *pixels, std::size_t stride, TPixelOrder order)
{
    if (order == TPixelOrder::Rgba)
        DrawGridIn<TPixelOrder::Rgba>(clCellColor, pixels, stride);
    else
        DrawGridIn<TPixelOrder::Rgb32>(clCellColor, pixels, stride);
}

namespace {

#if defined(KVR305_AVX2_REDRAW)
// The same with AVX2, on processors that have it. Spelt out because the
// compiler builds each pair with a chain of shuffles, which then bound the
// loop: broadcasting each colour from memory and blending takes a single
// shuffle per pair, the byte swap.
__attribute__((target("avx2"))) void DrawGridWithAvx2(const TCellColors &clCellColor, TPixelWord *pixels,
                                                      std::size_t stride)
{
    const __m256i swapRedAndBlue = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0,
                                                    3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i white = _mm256_set1_epi32(static_cast<int>(TDotSurface::PixelWordOf(clWhite)));
    for (int cy = 0; cy <= BARRY; ++cy) {
        TPixelWord *const firstRow = pixels + static_cast<std::size_t>(cy * iDotPitch) * stride;
        for (int cx = 0; cx < iColumnCount; cx += 2) {
            const __m256i left = _mm256_set1_epi32(static_cast<int>(clCellColor[Column(cx)][Row(cy)]));
            const __m256i right = _mm256_set1_epi32(static_cast<int>(clCellColor[Column(cx + 1)][Row(cy)]));
            const __m256i colours = _mm256_blend_epi32(left, right, 0xF0);
            const __m256i words = _mm256_or_si256(_mm256_shuffle_epi8(colours, swapRedAndBlue), opaque);
            const __m256i pair = _mm256_blend_epi32(words, white, 0x88);
            TPixelWord *const dots = firstRow + cx * iDotPitch;
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(dots), pair);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(dots + stride), pair);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(dots + 2 * stride), pair);
        }
    }
}
#endif

#if defined(KVR305_AVX2_CHOSEN_AT_LOAD)
__attribute__((target("avx2"))) void DrawGrid(const TCellColors &clCellColor, TPixelWord *pixels,
                                              std::size_t stride)
{
    DrawGridWithAvx2(clCellColor, pixels, stride);
}

__attribute__((target("default"))) void DrawGrid(const TCellColors &clCellColor, TPixelWord *pixels,
                                                 std::size_t stride)
{
    DrawGridPortably(clCellColor, pixels, stride);
}
#elif defined(KVR305_AVX2_REDRAW)
using TDrawGrid = void (*)(const TCellColors &, TPixelWord *, std::size_t);

// The desktop's own order: all the processor-specific loop knows.
void DrawGridPortablyInRgb32(const TCellColors &clCellColor, TPixelWord *pixels, std::size_t stride)
{
    DrawGridPortably(clCellColor, pixels, stride, TPixelOrder::Rgb32);
}

TDrawGrid ChooseDrawGrid()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? DrawGridWithAvx2 : DrawGridPortablyInRgb32;
}

void DrawGrid(const TCellColors &clCellColor, TPixelWord *pixels, std::size_t stride)
{
    static const TDrawGrid drawGrid = ChooseDrawGrid();
    drawGrid(clCellColor, pixels, stride);
}
#else
void DrawGrid(const TCellColors &clCellColor, TPixelWord *pixels, std::size_t stride)
{
    DrawGridPortably(clCellColor, pixels, stride);
}
#endif

} // namespace

TDotSurface::TDotSurface(int iPictureWidth, int iPictureHeight, TPixelOrder pixelOrder)
    : iWidth(std::max(iPictureWidth, 0))
    , iHeight(std::max(iPictureHeight, 0))
    , order(pixelOrder)
    , pixels(static_cast<std::size_t>(iWidth) * static_cast<std::size_t>(iHeight), PixelWordOf(order, clWhite))
{
}

void TDotSurface::DrawRect(int iX, int iY, TColor clDot)
{
    const TPixelWord dot = PixelWordOf(order, clDot);
    const int right = std::min(iX + iDotSize, iWidth);
    const int bottom = std::min(iY + iDotSize, iHeight);
    for (int y = std::max(iY, 0); y < bottom; ++y) {
        for (int x = std::max(iX, 0); x < right; ++x)
            pixels[Index(x, y)] = dot;
    }
}

std::optional<TDotSurface::TDot> TDotSurface::DotAt(TLatticeScale scale, int x, int y)
{
    if (x < 0 || y < 0 || x / scale.iPitch > BARRX || y / scale.iPitch > BARRY || x % scale.iPitch >= scale.iDot
        || y % scale.iPitch >= scale.iDot)
        return std::nullopt;
    return TDot{x / scale.iPitch, y / scale.iPitch};
}

TDotSurface::TLatticeScale TDotSurface::LatticeScaleFor(double ratio)
{
    // Rounding the pitch keeps the grid as wide as the scaled image area
    // allows, give or take half a pixel per dot; the dot takes what rounds
    // from three quarters of it, leaving at least one pixel of line.
    const int pitch = std::max(2, static_cast<int>(std::lround(iDotPitch * ratio)));
    const int dot = std::clamp(static_cast<int>(std::lround(iDotSize * ratio)), 1, pitch - 1);
    return {pitch, dot};
}

void TDotSurface::DrawScaled(TLatticeScale scale, TPixelWord *target, int iTargetWidth, int iTargetHeight) const
{
    const auto stride = static_cast<std::size_t>(iTargetWidth);
    std::fill(target, target + stride * static_cast<std::size_t>(std::max(iTargetHeight, 0)),
              PixelWordOf(order, clWhite));
    for (int cy = 0; cy <= BARRY && cy * iDotPitch < iHeight; ++cy) {
        const int top = cy * scale.iPitch;
        const int bottom = std::min(top + scale.iDot, iTargetHeight);
        for (int cx = 0; cx <= BARRX && cx * iDotPitch < iWidth; ++cx) {
            const int left = cx * scale.iPitch;
            if (left >= iTargetWidth)
                break;
            const int right = std::min(left + scale.iDot, iTargetWidth);
            const TPixelWord dot = pixels[Index(cx * iDotPitch, cy * iDotPitch)];
            for (int y = top; y < bottom; ++y)
                std::fill(target + static_cast<std::size_t>(y) * stride + left,
                          target + static_cast<std::size_t>(y) * stride + right, dot);
        }
    }
}

void TDotSurface::DrawAll(const TCellColors &clCellColor)
{
    // The whole grid at once writes the white gap after each dot as well,
    // with the white it has had since preparation: one pixel column more
    // than the grid spans.
    if (iWidth > iGridWidth && iHeight >= iGridHeight) {
        if (order == TPixelOrder::Rgba)
            DrawGridPortably(clCellColor, pixels.data(), static_cast<std::size_t>(iWidth), order);
        else
            DrawGrid(clCellColor, pixels.data(), static_cast<std::size_t>(iWidth));
        return;
    }
    // A surface too small for the grid gets what fits, dot by dot.
    for (int cx = 0; cx <= BARRX; ++cx)
        for (int cy = 0; cy <= BARRY; ++cy)
            DrawRect(cx * iDotPitch, cy * iDotPitch, clCellColor[Column(cx)][Row(cy)]);
}
