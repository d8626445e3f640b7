#include "cellgrid.h"

#include <bit>
#include <cstring>

void TCellGrid::StartupFill()
{
    for (int cx = 0; cx <= BARRX; ++cx) {
        for (int cy = 0; cy <= BARRY; ++cy) {
            const std::uint8_t blue = RandomByte();
            const std::uint8_t green = RandomByte();
            const std::uint8_t red = RandomByte();
            clColors[Column(cx)][Row(cy)] = RGBToColor(red, green, blue);
        }
    }
}

void TCellGrid::GradientFill()
{
    for (int cx = 0; cx <= BARRX; ++cx) {
        for (int cy = 0; cy <= BARRY; ++cy) {
            const auto red = static_cast<std::uint8_t>(2 * cx);
            const auto green = static_cast<std::uint8_t>(4 * cy);
            clColors[Column(cx)][Row(cy)] = RGBToColor(red, green, RandomByte());
        }
    }
}

void TCellGrid::RedStep()
{
    // Red above 250 falls to 0, any other red rises by 5; green and blue
    // stay. Sixteen bytes, four cells, at a time: capping red at 251 before
    // adding 5 sends 251..255 to 256, which wraps to 0 within the byte, and
    // the lanes of green and blue are capped at 255 and get 0.
    using TFourCells = std::uint8_t __attribute__((vector_size(16)));
    static_assert(std::endian::native == std::endian::little, "red must be the first byte of a cell");
    constexpr TFourCells redCap = {251, 255, 255, 255, 251, 255, 255, 255,
                                   251, 255, 255, 255, 251, 255, 255, 255};
    constexpr TFourCells redStep = {5, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0};
    static_assert(sizeof clColors % sizeof(TFourCells) == 0);

    auto *const bytes = reinterpret_cast<unsigned char *>(clColors.data());
    for (std::size_t offset = 0; offset < sizeof clColors; offset += sizeof(TFourCells)) {
        TFourCells cells;
        std::memcpy(&cells, bytes + offset, sizeof cells);
        cells = cells < redCap ? cells : redCap;
        cells += redStep;
        std::memcpy(bytes + offset, &cells, sizeof cells);
    }
}

void TCellGrid::Randomize()
{
    random.Randomize();
}
