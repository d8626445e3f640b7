// The compiled Windows resources (a .res file from windres): a group icon of
// six images and the application manifest as RT_MANIFEST 1.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t rtIcon = 3;
constexpr std::uint16_t rtGroupIcon = 14;
constexpr std::uint16_t rtManifest = 24;

struct Resource {
    std::uint16_t type;
    std::uint16_t id; // 0 for a named one
    std::string data;
};

std::uint32_t Little(const std::string &bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    return value;
}

// A type or name field: 0xFFFF and a number, or a zero-ended UTF-16 name.
std::uint16_t ReadOrdinal(const std::string &bytes, std::size_t &at)
{
    if (Little(bytes, at, 2) == 0xFFFF) {
        const auto ordinal = static_cast<std::uint16_t>(Little(bytes, at + 2, 2));
        at += 4;
        return ordinal;
    }
    while (Little(bytes, at, 2) != 0)
        at += 2;
    at += 2;
    return 0;
}

std::vector<Resource> ReadResources(const char *path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<Resource> resources;
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        const std::uint32_t dataSize = Little(bytes, at, 4);
        const std::uint32_t headerSize = Little(bytes, at + 4, 4);
        std::size_t field = at + 8;
        const std::uint16_t type = ReadOrdinal(bytes, field);
        const std::uint16_t id = ReadOrdinal(bytes, field);
        if (type != 0)
            resources.push_back({type, id, bytes.substr(at + headerSize, dataSize)});
        at += (headerSize + dataSize + 3) / 4 * 4;
    }
    return resources;
}

TEST(WindowsResourcesTest, HoldTheIconInSixSizesAndTheManifest)
{
    const std::vector<Resource> resources = ReadResources(KVR305_RES);
    std::map<std::uint16_t, int> count;
    for (const Resource &resource : resources)
        ++count[resource.type];
    EXPECT_EQ(count[rtIcon], 6);
    ASSERT_EQ(count[rtGroupIcon], 1);
    ASSERT_EQ(count[rtManifest], 1);

    for (const Resource &resource : resources) {
        if (resource.type == rtGroupIcon) {
            EXPECT_EQ(Little(resource.data, 2, 2), 1u) << "an icon group";
            EXPECT_EQ(Little(resource.data, 4, 2), 6u) << "images in the group";
        }
        if (resource.type == rtManifest) {
            EXPECT_EQ(resource.id, 1) << "the manifest Windows reads when it starts a program";
            for (const char *expected : {"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0",
                                         "level=\"asInvoker\"", "e2011457-1546-43c5-a5fe-008deee3d3f0",
                                         "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
                                         "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
                                         "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                                         "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"})
                EXPECT_NE(resource.data.find(expected), std::string::npos) << expected;
        }
    }
}

} // namespace
