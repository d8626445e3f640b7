#pragma once

#include <cstdint>
#include <random>

// The program's pseudo-random source: MT19937 starting from seed 0, drawn
// from as Random(n) and reseeded from the clock by Randomize(). A new seed
// takes effect at the next draw, so setting the seed the engine already has
// does not restart its stream.
class TRandomSource
{
public:
    // An integer from 0 to n - 1: the upper 32 bits of n times the next
    // 32-bit output, so Random(256) is the output's top byte.
    std::uint32_t Random(std::uint32_t n);

    // Seeds from the milliseconds since boot, as a 32-bit tick count.
    void Randomize();

    void SetSeed(std::uint32_t iNewSeed);

    static std::uint32_t TickCount();

private:
    std::mt19937 engine{0};
    std::uint32_t iSeed = 0;
    std::uint32_t iEngineSeed = 0;
};
