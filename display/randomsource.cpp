/*
 * Draws are scaled into a range by a multiply and a shift; a seed is only stored when set and
 * reaches the engine at the next draw.
 */
#include "randomsource.h"

#include <chrono>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

std::uint32_t TRandomSource::Random(std::uint32_t n)
{
    if (iSeed != iEngineSeed) {
        engine.seed(iSeed);
        iEngineSeed = iSeed;
    }
    // The product needs 64 bits: with n 6 and output 0x80000000 its upper half is 3. An n of 0
    // gives 0 but still uses up one output.
    const std::uint64_t product = std::uint64_t{n} * std::uint64_t{engine()};
    return static_cast<std::uint32_t>(product >> 32);
}

void TRandomSource::Randomize()
{
    SetSeed(TickCount());
}

void TRandomSource::SetSeed(std::uint32_t iNewSeed)
{
    iSeed = iNewSeed;
}

std::uint32_t TRandomSource::TickCount()
{
#ifdef _WIN32
    return GetTickCount();
#else
    using namespace std::chrono;
    // Wraps after 49.7 days, as a 32-bit millisecond tick count does.
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
#endif
}
