/*
 * Pins the random source to the MT19937 stream and to its way of scaling an output to a range.
 * RawOutputOf undoes the scaling so that outputs can be compared with known values. Since each
 * draw moves the stream on by one, the tests start from a new source and depend on the order of
 * their draws.
 */
#include "randomsource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

// Random(n) with the largest n returns the raw output minus one (for any
// output above zero), which lets the tests read the engine's stream.
std::uint32_t RawOutputOf(TRandomSource &source)
{
    // For an output v above zero, v * (2^32 - 1) is v * 2^32 - v, whose upper half is v - 1;
    // adding one restores v. An output of zero would read as 1.
    return source.Random(0xFFFFFFFFu) + 1;
}

// Published MT19937 outputs for seed 0 (init_genrand(0)).
constexpr std::uint32_t seedZeroOutputs[] = {
    2357136044u, 2546248239u, 3071714933u, 3626093760u, 2588848963u,
    3684848379u, 2340255427u, 3638918503u, 1819583497u, 2678185683u,
};

TEST(RandomSourceTest, StartsWithThePublishedSeedZeroStream)
{
    TRandomSource source;
    for (std::uint32_t expected : seedZeroOutputs)
        EXPECT_EQ(RawOutputOf(source), expected);
}

TEST(RandomSourceTest, Random256IsTheTopByteOfEachOutput)
{
    TRandomSource source;
    for (std::uint32_t output : seedZeroOutputs)
        EXPECT_EQ(source.Random(256), output >> 24);
}

struct RangeCase {
    std::uint32_t n;
    std::uint32_t expected; // for the first seed-0 output, 2357136044
};

class RandomRangeTest : public testing::TestWithParam<RangeCase> {};

TEST_P(RandomRangeTest, IsTheUpperHalfOfTheProduct)
{
    TRandomSource source;
    // The result is n * output / 2^32 rounded down: 1000 * 2357136044 / 2^32 is about 548.8,
    // giving 548. No remainder is taken, so n = 0 is allowed and gives 0.
    EXPECT_EQ(source.Random(GetParam().n), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(FirstOutput, RandomRangeTest,
                         testing::Values(RangeCase{0, 0}, RangeCase{1, 0}, RangeCase{2, 1},
                                         RangeCase{256, 140}, RangeCase{1000, 548},
                                         RangeCase{0xFFFFFFFFu, 2357136043u}),
                         [](const testing::TestParamInfo<RangeCase> &testCase) {
                             std::string name = "n";
                             name += std::to_string(testCase.param.n);
                             return name;
                         });

TEST(RandomSourceTest, TenThousandthOutputOfTheDefaultSeedIsTheStandardsValue)
{
    TRandomSource source;
    source.SetSeed(5489);
    // Discards 9,999 outputs, so that the read below is the ten-thousandth.
    for (int i = 1; i < 10000; ++i)
        source.Random(256);
    EXPECT_EQ(RawOutputOf(source), 4123659995u);
}

TEST(RandomSourceTest, NewSeedTakesEffectAtTheNextDrawAndTheSameSeedDoesNotRestart)
{
    TRandomSource source;
    EXPECT_EQ(RawOutputOf(source), seedZeroOutputs[0]);

    // Setting the seed already in use must leave the stream where it is, so the second output
    // follows, not the first again.
    source.SetSeed(0);
    EXPECT_EQ(RawOutputOf(source), seedZeroOutputs[1]);

    source.SetSeed(5489);
    EXPECT_EQ(RawOutputOf(source), 3499211612u);
}

TEST(RandomSourceTest, RandomizeSeedsFromTheTickCount)
{
    TRandomSource source;
    const std::uint32_t before = TRandomSource::TickCount();
    source.Randomize();
    const std::uint32_t after = TRandomSource::TickCount();
    const std::uint32_t output = RawOutputOf(source);

    bool seededFromTheClock = false;
    // The seed itself cannot be read, so every tick between the two readings is tried in a fresh
    // engine until one gives the same first output.
    for (std::uint32_t seed = before; seed <= after && !seededFromTheClock; ++seed)
        seededFromTheClock = std::mt19937(seed)() == output;
    EXPECT_TRUE(seededFromTheClock) << "no seed in [" << before << ", " << after << "] gives " << output;
}

} // namespace
