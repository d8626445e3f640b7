// The resources linked into the Windows program, read back from the
// executable that KVR305_EXE names: a group icon of six images and the
// application manifest as RT_MANIFEST 1.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Windows keeps each image of an icon as a resource of its own, and the group icon is the
// directory that lists them.
constexpr std::uint16_t rtIcon = 3;
constexpr std::uint16_t rtGroupIcon = 14;
constexpr std::uint16_t rtManifest = 24;

// One leaf of the resource tree. The language is dropped, so the same type and id in two languages
// gives two of these.
struct Resource {
    std::uint16_t type;
    std::uint16_t id; // 0 for a named one
    std::string data;
};

// The cast to unsigned char matters: where char is signed, a byte of 0x80 would otherwise widen to
// 0xFFFFFF80 and overwrite the higher bytes already gathered. Reading past the end throws
// std::out_of_range.
std::uint32_t Little(const std::string &bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    return value;
}

// The resource tree of a PE file: types, then names, then languages, whose
// leaves point at the data by its address in the loaded image.
class PeResources
{
public:
    // Reads just the headers: where the resource tree starts and which sections map addresses to
    // file offsets. The string is kept by reference, so it must outlive this object.
    explicit PeResources(const std::string &image)
        : bytes(image)
    {
        // The DOS header holds the file offset of the PE signature at 0x3C.
        const std::size_t pe = Little(bytes, 0x3C, 4);
        if (bytes.compare(pe, 4, std::string("PE\0\0", 4)) != 0)
            throw std::runtime_error("not a PE file");
        const std::uint32_t sectionCount = Little(bytes, pe + 6, 2);
        // The signature takes 4 bytes and the COFF file header 20.
        const std::size_t optional = pe + 24;
        // PE32+ has wider address fields in its optional header, which moves the data directories
        // from 96 to 112.
        const bool pe32Plus = Little(bytes, optional, 2) == 0x20B;
        // The third data directory is the resources'.
        const std::size_t directories = optional + (pe32Plus ? 112 : 96);
        // A directory entry is an address and a size of 4 bytes each, so index 2 starts 16 bytes
        // in.
        rootAddress = Little(bytes, directories + 2 * 8, 4);
        // The section table follows the optional header, whose length is given in the COFF header.
        const std::size_t sectionTable = optional + Little(bytes, pe + 20, 2);
        for (std::uint32_t i = 0; i < sectionCount; ++i) {
            const std::size_t section = sectionTable + 40 * i;
            // In order: the address in the loaded image, the size in the file and the offset in
            // the file.
            sections.push_back(
                {Little(bytes, section + 12, 4), Little(bytes, section + 16, 4), Little(bytes, section + 20, 4)});
        }
    }

    // Walks the three fixed levels and copies out each leaf's data. Directory offsets count from
    // the start of the resource tree, so rootAddress is added before Offset turns them into file
    // positions.
    std::vector<Resource> All() const
    {
        std::vector<Resource> resources;
        const std::size_t root = Offset(rootAddress);
        for (const auto &[type, typeDirectory] : Entries(root)) {
            for (const auto &[id, nameDirectory] : Entries(Offset(rootAddress + typeDirectory))) {
                for (const auto &language : Entries(Offset(rootAddress + nameDirectory))) {
                    const std::size_t leaf = Offset(rootAddress + language.second);
                    // The leaf's first field is already an image address, unlike the offsets above
                    // it, so it goes to Offset without rootAddress.
                    resources.push_back({static_cast<std::uint16_t>(type), static_cast<std::uint16_t>(id),
                                         bytes.substr(Offset(Little(bytes, leaf, 4)), Little(bytes, leaf + 4, 4))});
                }
            }
        }
        return resources;
    }

private:
    struct Section {
        std::uint32_t address;
        std::uint32_t rawSize;
        std::uint32_t rawOffset;
    };

    // The file offset of an address of the loaded image.
    std::size_t Offset(std::uint32_t address) const
    {
        // With a section at address 0x3000 and file offset 0x1800, address 0x3010 gives 0x1810.
        // Comparing with the raw size accepts just the part of a section that is stored in the
        // file.
        for (const Section &section : sections)
            if (address >= section.address && address < section.address + section.rawSize)
                return section.rawOffset + (address - section.address);
        throw std::runtime_error("address outside every section");
    }

    // Id (0 for a name) and the offset of what it leads to, within the
    // resource section, without the subdirectory flag.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Entries(std::size_t directory) const
    {
        // A directory counts its named entries and its numbered ones separately, and both kinds
        // follow in one table.
        const std::uint32_t count = Little(bytes, directory + 12, 2) + Little(bytes, directory + 14, 2);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
        for (std::uint32_t i = 0; i < count; ++i) {
            // The directory header is 16 bytes and each entry 8.
            const std::size_t entry = directory + 16 + 8 * i;
            const std::uint32_t name = Little(bytes, entry, 4);
            // The high bit of the first field marks a name, and that of the second a subdirectory.
            // All knows the depth it is at, so the second flag can go: 0x80000030 becomes 0x30.
            entries.emplace_back(name & 0x80000000u ? 0 : name, Little(bytes, entry + 4, 4) & 0x7FFFFFFFu);
        }
        return entries;
    }

    const std::string &bytes;
    std::uint32_t rootAddress = 0;
    std::vector<Section> sections;
};

// The resources hold copies of their data, so they stay valid after the file's bytes are gone. A
// file that cannot be opened reads as empty, and the header reads then throw, which fails the
// calling test.
std::vector<Resource> ReadResources(const char *path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return PeResources(bytes).All();
}

TEST(WindowsResourcesTest, HoldTheIconInSixSizesAndTheManifest)
{
    const char *const program = std::getenv("KVR305_EXE");
    ASSERT_NE(program, nullptr) << "KVR305_EXE names no program";
    const std::vector<Resource> resources = ReadResources(program);
    std::map<std::uint16_t, int> count;
    for (const Resource &resource : resources)
        ++count[resource.type];
    EXPECT_EQ(count[rtIcon], 6);
    // These two stop the test, because without a group or a manifest the loop below would skip its
    // checks and pass.
    ASSERT_EQ(count[rtGroupIcon], 1);
    ASSERT_EQ(count[rtManifest], 1);

    for (const Resource &resource : resources) {
        if (resource.type == rtGroupIcon) {
            EXPECT_EQ(Little(resource.data, 2, 2), 1u) << "an icon group";
            ASSERT_EQ(Little(resource.data, 4, 2), 6u) << "images in the group";
            // Each entry gives the width in a byte, 0 for 256.
            std::set<std::uint32_t> widths;
            // Entries are 14 bytes here, not the 16 of an icon file, since each ends in a 2-byte
            // resource id in place of a 4-byte file offset.
            for (std::size_t image = 0; image < 6; ++image)
                widths.insert(Little(resource.data, 6 + 14 * image, 1));
            EXPECT_EQ(widths, (std::set<std::uint32_t>{0, 16, 32, 48, 64, 128}));
        }
        if (resource.type == rtManifest) {
            EXPECT_EQ(resource.id, 1) << "the manifest Windows reads when it starts a program";
            for (const char *expected : {"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0",
                                         "level=\"asInvoker\"", "e2011457-1546-43c5-a5fe-008deee3d3f0",
                                         "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
                                         "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
                                         "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                                         "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a",
                                         ">true/pm</dpiAware>", ">PerMonitorV2, PerMonitor</dpiAwareness>"})
                EXPECT_NE(resource.data.find(expected), std::string::npos) << expected;
        }
    }
}

// The installer's window, its file in Explorer and the shortcut to it all
// show the program's own icon: the same images, every size of them.
TEST(WindowsResourcesTest, InstallerCarriesTheProgramsIcon)
{
    const char *const program = std::getenv("KVR305_EXE");
    const char *const installer = std::getenv("KVR305_INSTALLER");
    ASSERT_NE(program, nullptr) << "KVR305_EXE names no program";
    if (installer == nullptr)
        GTEST_SKIP() << "KVR305_INSTALLER names no installer";
    // Gathers the image data alone, so ids and order do not matter, while the multiset still
    // counts repeated images.
    const auto images = [](const char *path) {
        std::multiset<std::string> found;
        for (const Resource &resource : ReadResources(path))
            if (resource.type == rtIcon)
                found.insert(resource.data);
        return found;
    };
    const std::multiset<std::string> programImages = images(program);
    // Without this, two files with no icons at all would compare equal.
    ASSERT_EQ(programImages.size(), 6u);
    // Comparing inside EXPECT_TRUE keeps the raw image bytes out of the failure message.
    EXPECT_TRUE(images(installer) == programImages) << "the installer's icon images differ from the program's";
}

} // namespace
