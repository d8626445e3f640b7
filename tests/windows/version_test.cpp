// The version resources of the Windows files, read the way Explorer reads
// them for the Details tab of the properties: through the version API.
//
// usage: version_tests PROGRAM.exe [INSTALLER.exe]

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The files given on the command line, with the description each must carry.
struct VersionedFile {
    std::wstring path;
    std::wstring description;
};
std::vector<VersionedFile> files;

std::wstring Wide(const char *text)
{
    // A length of -1 counts the terminating zero too, so "1.0" gives 4. The zero is cut off again
    // below, since a std::wstring compares by its full length and would otherwise differ from the
    // same text without it.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    wide.resize(static_cast<std::size_t>(size - 1));
    return wide;
}

class VersionResource {
public:
    // An empty block is the one sign of failure, whether the size or the data could not be read:
    // found() tests it and query() answers null for it.
    explicit VersionResource(const std::wstring &path)
    {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        if (size == 0)
            return;
        block.resize(size);
        if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
            block.clear();
    }

    bool found() const { return !block.empty(); }

    // "1.0.0.0" from the numbers Windows compares versions by.
    std::wstring fixedFileVersion() const
    {
        // The root block holds the fixed numbers. The pointer leads into block, so it must not
        // outlive this object.
        const auto *info = static_cast<const VS_FIXEDFILEINFO *>(query(L"\\"));
        if (info == nullptr || info->dwSignature != 0xFEEF04BD)
            return L"none";
        // Each DWORD packs two parts, the higher in its upper 16 bits: an MS of 0x00010002 gives
        // "1.2".
        return std::to_wstring(HIWORD(info->dwFileVersionMS)) + L'.' + std::to_wstring(LOWORD(info->dwFileVersionMS))
             + L'.' + std::to_wstring(HIWORD(info->dwFileVersionLS)) + L'.' + std::to_wstring(LOWORD(info->dwFileVersionLS));
    }

    // One string of the table of the first language the file declares.
    std::wstring text(const wchar_t *name) const
    {
        const auto *translation = static_cast<const WORD *>(query(L"\\VarFileInfo\\Translation"));
        if (translation == nullptr)
            return L"(no translation table)";
        wchar_t key[64];
        swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\%ls", translation[0], translation[1], name);
        const auto *value = static_cast<const wchar_t *>(query(key));
        return value != nullptr ? value : L"(none)";
    }

private:
    const void *query(const wchar_t *subBlock) const
    {
        void *value = nullptr;
        UINT length = 0;
        // An entry of zero length counts as absent, so callers need only test for null.
        if (block.empty() || !VerQueryValueW(block.data(), subBlock, &value, &length) || length == 0)
            return nullptr;
        return value;
    }

    std::vector<char> block;
};

TEST(VersionTest, FilesSayWhatTheProjectSays)
{
    // With no files the loop would check nothing and the test would pass.
    ASSERT_FALSE(files.empty());
    for (const VersionedFile &file : files) {
        SCOPED_TRACE(std::string(file.path.begin(), file.path.end()));
        // An ASSERT ends the whole test, later files included; the EXPECTs below report each
        // mismatch and go on.
        ASSERT_NE(GetFileAttributesW(file.path.c_str()), INVALID_FILE_ATTRIBUTES) << "no such file (cpack makes the installer)";
        const VersionResource resource(file.path);
        ASSERT_TRUE(resource.found()) << "no version resource";
        // The fixed version has four parts, so a project version of 1.0.0 is expected as 1.0.0.0.
        EXPECT_EQ(resource.fixedFileVersion(), Wide(KVR305_VERSION) + L".0");
        const struct {
            const wchar_t *name;
            std::wstring value;
        } expected[] = {
            {L"ProductName", L"KVR305"},
            {L"ProductVersion", Wide(KVR305_VERSION)},
            {L"FileVersion", Wide(KVR305_VERSION)},
            {L"FileDescription", file.description},
            {L"CompanyName", Wide(KVR305_VENDOR)},
            {L"LegalCopyright", Wide(KVR305_COPYRIGHT)},
        };
        for (const auto &entry : expected)
            EXPECT_EQ(resource.text(entry.name), entry.value) << std::string(entry.name, entry.name + wcslen(entry.name));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Takes GoogleTest's own flags out of argv first, so that the count and positions below are
    // those of the files.
    testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: version_tests PROGRAM.exe [INSTALLER.exe]\n");
        return 2;
    }
    files.push_back({Wide(argv[1]), Wide(KVR305_DESCRIPTION)});
    if (argc > 2)
        files.push_back({Wide(argv[2]), L"KVR305 Setup"});
    return RUN_ALL_TESTS();
}
