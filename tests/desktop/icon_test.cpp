// The Windows icon file: six images, 256 × 256 as PNG and the rest as
// 32-bit bitmaps, each entry agreeing with the image it points at.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace {

// A path that cannot be opened gives an empty vector, not an error, so the size assertion that
// opens the test is what reports a missing file.
std::vector<unsigned char> ReadFile(const char *path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Builds the number from its highest byte down, so the bytes 00 01 read as 256. The size must be 1
// to 4 to fit the result, and at() throws when a field runs past the end.
std::uint32_t Little(const std::vector<unsigned char> &bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
    return value;
}

TEST(IconFileTest, HoldsSixImagesAsWindowsExpectsThem)
{
    const std::vector<unsigned char> ico = ReadFile(KVR305_ICO);
    ASSERT_GE(ico.size(), 6u);
    EXPECT_EQ(Little(ico, 0, 2), 0u);
    EXPECT_EQ(Little(ico, 2, 2), 1u) << "not an icon";
    ASSERT_EQ(Little(ico, 4, 2), 6u);

    std::set<int> sizes;
    for (std::size_t entry = 0; entry < 6; ++entry) {
        const std::size_t at = 6 + 16 * entry;
        // A width byte cannot hold 256, so the format writes it as 0.
        const int size = ico.at(at) == 0 ? 256 : ico.at(at);
        SCOPED_TRACE(size);
        sizes.insert(size);
        EXPECT_EQ(ico.at(at + 1), ico.at(at)) << "not square";
        EXPECT_EQ(Little(ico, at + 4, 2), 1u) << "planes";
        EXPECT_EQ(Little(ico, at + 6, 2), 32u) << "bits per pixel";
        const std::uint32_t length = Little(ico, at + 8, 4);
        const std::uint32_t offset = Little(ico, at + 12, 4);
        // Adding as std::size_t keeps two large 32-bit fields from wrapping to a small sum on a
        // 64-bit build.
        ASSERT_LE(std::size_t{offset} + length, ico.size());

        const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        const bool isPng = std::memcmp(&ico[offset], png, sizeof png) == 0;
        EXPECT_EQ(isPng, size == 256);
        if (isPng) {
            // The IHDR chunk gives the size, big-endian.
            EXPECT_EQ(ico.at(offset + 18) << 8 | ico.at(offset + 19), 256);
            // The signature, chunk length and chunk type fill 16 bytes, so the width is at 16 and
            // the height at 20. Only the low two bytes of each are compared.
            EXPECT_EQ(ico.at(offset + 22) << 8 | ico.at(offset + 23), 256);
        } else {
            EXPECT_EQ(Little(ico, offset, 4), 40u) << "BITMAPINFOHEADER";
            EXPECT_EQ(Little(ico, offset + 4, 4), static_cast<std::uint32_t>(size));
            EXPECT_EQ(Little(ico, offset + 8, 4), static_cast<std::uint32_t>(2 * size)) << "colours and mask";
            EXPECT_EQ(Little(ico, offset + 14, 2), 32u);
            // The mask has one bit per pixel, with rows padded to 32 bits: 48 pixels take 79 / 32
            // * 4 = 8 bytes.
            const std::uint32_t maskRow = (static_cast<std::uint32_t>(size) + 31) / 32 * 4;
            // Header, colours, then mask: for 48 pixels, 40 + 9216 + 384 = 9640 bytes.
            EXPECT_EQ(length, 40 + 4u * static_cast<std::uint32_t>(size * size) + maskRow * static_cast<std::uint32_t>(size));
        }
    }
    // A size that occurs twice leaves fewer than six members, so this also catches duplicates.
    EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 64, 128, 256}));
}

} // namespace
