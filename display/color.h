#pragma once

#include <cstdint>

// A colour packed as 0x00BBGGRR: red in the lowest byte. Every colour the
// program makes leaves the top byte zero, so the same value serves as a cell
// colour and as a pixel of the picture.
using TColor = std::uint32_t;

inline constexpr TColor clWhite = 0x00FFFFFFu;
inline constexpr TColor clBlack = 0x00000000u;

constexpr TColor RGBToColor(std::uint8_t R, std::uint8_t G, std::uint8_t B)
{
    return TColor{R} | TColor{G} << 8 | TColor{B} << 16;
}

constexpr void RedGreenBlue(TColor Color, std::uint8_t &R, std::uint8_t &G, std::uint8_t &B)
{
    R = static_cast<std::uint8_t>(Color);
    G = static_cast<std::uint8_t>(Color >> 8);
    B = static_cast<std::uint8_t>(Color >> 16);
}
