#pragma once

#include <array>
#include <cstdint>

// What the display must show, worked out straight from its definition and
// independently of the program: the engine drawn directly, every cell
// visited column by column, every pixel decided by the geometry alone. The
// tests compare the program with this, never with itself.
namespace reference {

inline constexpr int columns = 128;
inline constexpr int rows = 64;

// 0x00BBGGRR, red in the lowest byte.
using Rgb = std::uint32_t;
inline constexpr Rgb white = 0xFFFFFF;

// [column][row]
using Cells = std::array<std::array<Rgb, rows>, columns>;

// The image area the dots are drawn into.
inline constexpr int pictureWidth = 536;
inline constexpr int pictureHeight = 280;

Rgb FromChannels(int red, int green, int blue);
int RedOf(Rgb colour);
int GreenOf(Rgb colour);
int BlueOf(Rgb colour);

// The cells on opening: MT19937 from seed 0, three outputs a cell, whose top
// bytes are blue, green and red.
Cells StartupCells();

// One press of the red step: red above 250 becomes 0, any other grows by 5.
Rgb RedStepped(Rgb colour);
void StepRed(Cells &cells, int presses = 1);

// Red and green of the gradient at a cell, blue 0: blue is drawn from a
// clock-seeded stream that no test can know.
Rgb GradientRedGreen(int column, int row);

// The pixel at (x, y) of the image area showing these cells.
Rgb PixelOf(const Cells &cells, int x, int y);

} // namespace reference
