#include "reference.h"

#include <cstddef>
#include <random>

namespace reference {

Rgb FromChannels(int red, int green, int blue)
{
    return static_cast<Rgb>(red) | static_cast<Rgb>(green) << 8 | static_cast<Rgb>(blue) << 16;
}

int RedOf(Rgb colour)
{
    return static_cast<int>(colour & 0xFF);
}

int GreenOf(Rgb colour)
{
    return static_cast<int>(colour >> 8 & 0xFF);
}

int BlueOf(Rgb colour)
{
    return static_cast<int>(colour >> 16 & 0xFF);
}

Cells StartupCells()
{
    std::mt19937 engine(0);
    // Random(256) is the upper 32 bits of 256 times an output: its top byte.
    auto draw = [&engine] { return static_cast<int>(engine() >> 24); };
    Cells cells{};
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            const int blue = draw();
            const int green = draw();
            const int red = draw();
            cells[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)] = FromChannels(red, green, blue);
        }
    }
    return cells;
}

Rgb RedStepped(Rgb colour)
{
    const int red = RedOf(colour);
    return FromChannels(red > 250 ? 0 : red + 5, GreenOf(colour), BlueOf(colour));
}

void StepRed(Cells &cells, int presses)
{
    for (int press = 0; press < presses; ++press)
        for (auto &column : cells)
            for (Rgb &cell : column)
                cell = RedStepped(cell);
}

Rgb GradientRedGreen(int column, int row)
{
    return FromChannels(2 * column, 4 * row, 0);
}

Rgb PixelOf(const Cells &cells, int x, int y)
{
    // Each cell is the 3 x 3 square from (4 * column, 4 * row); the fourth
    // column and row of every pitch stay white, and so does everything
    // beyond the last cell.
    const int column = x / 4;
    const int row = y / 4;
    if (x < 0 || y < 0 || column >= columns || row >= rows || x % 4 == 3 || y % 4 == 3)
        return white;
    return cells[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
}

} // namespace reference
