// Checks the built mazesaver.scr: a 32-bit GUI program for Intel 80386 that
// imports only system DLLs, and whose resources are the icon group 101 in
// Japanese (1041) holding one 32 x 32, 16-colour image, the one in
// resources/mazesaver.ico, and the application manifest (type 24, identifier
// 1) that declares the saver DPI-aware, which the system's loader accepts.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads the whole file in 4096-byte chunks and returns an empty vector when it cannot be opened,
// so every later readAt on it fails and the test reports a failure instead of reading out of
// range.
std::vector<uint8_t> readFile(const char* path) {
    std::vector<uint8_t> bytes;
    FILE* file = fopen(path, "rb");
    if (!file) return bytes;
    uint8_t chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(file);
    return bytes;
}

// Copies sizeof(T) bytes from offset into out, or returns false when they do not all lie in the
// buffer. The test subtracts from the size instead of adding to the offset, so a huge offset from
// the file cannot wrap around: with 10 bytes, offset 8 and a 4-byte T, 2 < 4 gives false.
template <typename T>
bool readAt(const std::vector<uint8_t>& bytes, size_t offset, T* out) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    memcpy(out, bytes.data() + offset, sizeof(T));
    return true;
}

// The headers of a PE32 file and a way from addresses to file offsets.
struct PeFile {
    // The NT headers as read at the DOS header's e_lfanew.
    std::vector<uint8_t> bytes;
    // The section table in file order, used by offsetOf to map addresses to file offsets.
    IMAGE_NT_HEADERS32 nt{};
    std::vector<IMAGE_SECTION_HEADER> sections;

    // Each step needs the one before: the DOS header's magic, then the NT signature at e_lfanew,
    // then the section table. Any truncated read or wrong signature returns false, possibly with
    // some sections already pushed.
    bool load(const char* path) {
        bytes = readFile(path);
        IMAGE_DOS_HEADER dos;
        if (!readAt(bytes, 0, &dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return false;
        if (!readAt(bytes, size_t(dos.e_lfanew), &nt) || nt.Signature != IMAGE_NT_SIGNATURE) return false;
        // The section table follows the optional header, whose length is taken from the file
        // header and not from sizeof, so the table is found even when the optional header is not
        // the usual size.
        size_t at = size_t(dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                    nt.FileHeader.SizeOfOptionalHeader;
        for (int i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
            IMAGE_SECTION_HEADER section;
            if (!readAt(bytes, at + i * sizeof section, &section)) return false;
            sections.push_back(section);
        }
        return true;
    }
    // File offset of a relative virtual address, or 0 when none holds it.
    size_t offsetOf(uint32_t rva) const {
        for (const IMAGE_SECTION_HEADER& s : sections) {
            // The larger of the virtual and the raw size counts, so an address inside either
            // extent is mapped. For example, a section at 0x2000 with raw data at 0x600 maps
            // 0x2010 to 0x610.
            uint32_t size = std::max(s.Misc.VirtualSize, s.SizeOfRawData);
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + size)
                return rva - s.VirtualAddress + s.PointerToRawData;
        }
        // Offset 0 is the DOS header and never holds the data looked up here, so callers take 0 to
        // mean not found.
        return 0;
    }
    // Reads a NUL-terminated byte string at an address. It is empty when the address is not
    // mapped, and it stops at the end of the file if no NUL comes.
    std::string stringAt(uint32_t rva) const {
        size_t at = offsetOf(rva);
        std::string text;
        while (at != 0 && at < bytes.size() && bytes[at] != 0) text += char(bytes[at++]);
        return text;
    }
};

// Walks the import descriptors until one with Name 0, which ends the table, or until a read fails.
// Each DLL name is lowercased so that it compares equal to the lowercase list in the test.
std::vector<std::string> importedDlls(const PeFile& pe) {
    std::vector<std::string> names;
    const IMAGE_DATA_DIRECTORY& dir = pe.nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    size_t at = pe.offsetOf(dir.VirtualAddress);
    IMAGE_IMPORT_DESCRIPTOR entry;
    while (at != 0 && readAt(pe.bytes, at, &entry) && entry.Name != 0) {
        std::string name = pe.stringAt(entry.Name);
        std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(tolower(c)); });
        names.push_back(name);
        at += sizeof entry;
    }
    return names;
}

// The machine type, the PE32 optional-header magic and the GUI subsystem are each checked
// separately, so a failure names the field that differs.
TEST(SaverFile, IsA32BitGuiProgramForIntel386) {
    PeFile pe;
    ASSERT_TRUE(pe.load(MAZESAVER_SCR)) << MAZESAVER_SCR;
    EXPECT_EQ(IMAGE_FILE_MACHINE_I386, pe.nt.FileHeader.Machine);
    EXPECT_EQ(IMAGE_NT_OPTIONAL_HDR32_MAGIC, pe.nt.OptionalHeader.Magic);
    EXPECT_EQ(IMAGE_SUBSYSTEM_WINDOWS_GUI, pe.nt.OptionalHeader.Subsystem);
}

TEST(SaverFile, ImportsOnlySystemLibraries) {
    PeFile pe;
    ASSERT_TRUE(pe.load(MAZESAVER_SCR));
    std::vector<std::string> dlls = importedDlls(pe);
    // An empty list fails here; otherwise the loop below would pass without checking anything.
    ASSERT_FALSE(dlls.empty());
    const char* system[] = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll",
                            "comctl32.dll", "msvcrt.dll"};
    // Each imported DLL must be one of the six listed names, compared after lowercasing.
    for (const std::string& dll : dlls) {
        EXPECT_NE(std::end(system), std::find(std::begin(system), std::end(system), dll))
            << "unexpected import " << dll;
    }
}

// Resource enumeration through the system's own loader.
BOOL CALLBACK collectType(HMODULE, LPSTR type, LONG_PTR list) {
    // The vector travels through the LONG_PTR argument. A type named by a string is recorded as
    // -1, so it can never match the numeric identifiers the tests expect; returning TRUE continues
    // the enumeration.
    reinterpret_cast<std::vector<intptr_t>*>(list)->push_back(IS_INTRESOURCE(type) ? intptr_t(type) : -1);
    return TRUE;
}
BOOL CALLBACK collectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR list) {
    reinterpret_cast<std::vector<intptr_t>*>(list)->push_back(IS_INTRESOURCE(name) ? intptr_t(name) : -1);
    return TRUE;
}
BOOL CALLBACK collectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR list) {
    reinterpret_cast<std::vector<intptr_t>*>(list)->push_back(language);
    return TRUE;
}

#pragma pack(push, 2)
// Packed to 2 so that the structures match the group resource's layout: a 6-byte header followed
// by 14-byte entries (4 bytes, two words, a dword, a word).
struct GroupIconEntry {
    BYTE width, height, colorCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInRes;
    WORD id;
};
struct GroupIconHeader {
    WORD reserved, type, count;
};
#pragma pack(pop)

// Loads the saver as a data file, so its resources are read without running any of its code;
// SetUp's assertion stops the test when it cannot be loaded.
class SaverResources : public ::testing::Test {
protected:
    void SetUp() override {
        module = LoadLibraryExA(MAZESAVER_SCR, NULL, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module) << MAZESAVER_SCR;
    }
    void TearDown() override {
        if (module) FreeLibrary(module);
    }
    // Copies the bytes of the resource with exactly this type, name and language; empty when it is
    // missing or cannot be locked, which the tests then treat as a failure.
    std::vector<uint8_t> resource(LPCSTR type, LPCSTR name, WORD language) {
        HRSRC found = FindResourceExA(module, type, name, language);
        if (!found) return {};
        HGLOBAL loaded = LoadResource(module, found);
        const uint8_t* data = static_cast<const uint8_t*>(LockResource(loaded));
        if (!data) return {};
        return std::vector<uint8_t>(data, data + SizeofResource(module, found));
    }
    HMODULE module = nullptr;
};

TEST_F(SaverResources, IconsAndManifestNoVersion) {
    std::vector<intptr_t> types;
    EnumResourceTypesA(module, collectType, LONG_PTR(&types));
    // Sorted because the enumeration order is the loader's; the list must be exactly these three
    // types, so any other resource, a version resource among them, fails the test.
    std::sort(types.begin(), types.end());
    EXPECT_EQ((std::vector<intptr_t>{intptr_t(3) /* RT_ICON */, intptr_t(14) /* RT_GROUP_ICON */,
                                     intptr_t(24) /* RT_MANIFEST */}),
              types);
}

TEST_F(SaverResources, ManifestOneInNeutralLanguageIsTheSourceFile) {
    std::vector<intptr_t> names, languages;
    EnumResourceNamesA(module, MAKEINTRESOURCEA(24), collectName, LONG_PTR(&names));
    EXPECT_EQ(std::vector<intptr_t>{1}, names);
    EnumResourceLanguagesA(module, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1), collectLanguage,
                           LONG_PTR(&languages));
    EXPECT_EQ(std::vector<intptr_t>{0}, languages);
    std::vector<uint8_t> manifest = resource(MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1), 0);
    ASSERT_FALSE(manifest.empty());
    // The resource must be byte for byte the manifest source file, and the text must then contain
    // each DPI setting and each listed operating-system identifier.
    EXPECT_TRUE(readFile(MAZESAVER_MANIFEST) == manifest);
    std::string text(manifest.begin(), manifest.end());
    const char* wanted[] = {
        ">true/pm</dpiAware>",
        ">PerMonitorV2, PerMonitor</dpiAwareness>",
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
    };
    for (const char* part : wanted) EXPECT_NE(std::string::npos, text.find(part)) << part;
}

// What the system's loader reads from the manifest when it makes the
// program's activation context: a malformed manifest gives no context.
std::wstring manifestSetting(HANDLE context, const wchar_t* ns, const wchar_t* name) {
    typedef BOOL(WINAPI * QuerySettings)(DWORD, HANDLE, const wchar_t*, const wchar_t*,
                                         wchar_t*, SIZE_T, SIZE_T*);
    QuerySettings query = reinterpret_cast<QuerySettings>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "QueryActCtxSettingsW")));
    if (!query) return L"(no QueryActCtxSettingsW)";
    wchar_t value[128] = L"";
    SIZE_T written = 0;
    // Reads at most 128 wide characters of the setting into value.
    if (!query(0, context, ns, name, value, 128, &written)) return L"(not set)";
    return value;
}

TEST(SaverManifest, LoaderAcceptsItAndReadsTheDpiSettings) {
    ACTCTXA request = {};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = MAZESAVER_SCR;
    request.lpResourceName = MAKEINTRESOURCEA(1);
    // INVALID_HANDLE_VALUE means the loader rejected the manifest, and the error code is printed
    // with the failure.
    HANDLE context = CreateActCtxA(&request);
    ASSERT_NE(INVALID_HANDLE_VALUE, context) << "error " << GetLastError();
    EXPECT_EQ(L"true/pm", manifestSetting(context, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings",
                                          L"dpiAware"));
    EXPECT_EQ(L"PerMonitorV2, PerMonitor",
              manifestSetting(context, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings",
                              L"dpiAwareness"));
    ReleaseActCtx(context);
}

TEST_F(SaverResources, OneIconGroup101InJapaneseWithOneImage) {
    std::vector<intptr_t> groups, images, groupLanguages, imageLanguages;
    EnumResourceNamesA(module, RT_GROUP_ICON, collectName, LONG_PTR(&groups));
    EnumResourceNamesA(module, RT_ICON, collectName, LONG_PTR(&images));
    // Exactly one group, 101, and exactly one image; the image's name is whatever identifier the
    // build gave it, read back from the enumeration.
    EXPECT_EQ(std::vector<intptr_t>{101}, groups);
    ASSERT_EQ(1u, images.size());
    EnumResourceLanguagesA(module, RT_GROUP_ICON, MAKEINTRESOURCEA(101), collectLanguage,
                           LONG_PTR(&groupLanguages));
    EnumResourceLanguagesA(module, RT_ICON, MAKEINTRESOURCEA(images[0]), collectLanguage,
                           LONG_PTR(&imageLanguages));
    EXPECT_EQ(std::vector<intptr_t>{1041}, groupLanguages);
    EXPECT_EQ(std::vector<intptr_t>{1041}, imageLanguages);
}

TEST_F(SaverResources, GroupDescribesA32By32SixteenColourImage) {
    std::vector<uint8_t> group = resource(RT_GROUP_ICON, MAKEINTRESOURCEA(101), 1041);
    GroupIconHeader header;
    ASSERT_TRUE(readAt(group, 0, &header));
    // Type 1 marks an icon group; the count must be 1 before the single entry is read.
    EXPECT_EQ(1, header.type);
    ASSERT_EQ(1, header.count);
    GroupIconEntry entry;
    ASSERT_TRUE(readAt(group, sizeof header, &entry));
    EXPECT_EQ(32, entry.width);
    EXPECT_EQ(32, entry.height);
    EXPECT_EQ(16, entry.colorCount);
    EXPECT_EQ(4, entry.bitCount);

    // The entry's id names the RT_ICON resource, whose size must match the group's bytesInRes.
    std::vector<uint8_t> image = resource(RT_ICON, MAKEINTRESOURCEA(entry.id), 1041);
    ASSERT_EQ(entry.bytesInRes, image.size());
    BITMAPINFOHEADER bitmap;
    ASSERT_TRUE(readAt(image, 0, &bitmap));
    EXPECT_EQ(32, bitmap.biWidth);
    // An icon bitmap stores its colour rows and its mask rows together, so 32 rows of image give a
    // height of 64.
    EXPECT_EQ(64, bitmap.biHeight);  // colour rows and mask rows
    EXPECT_EQ(4, bitmap.biBitCount);
    EXPECT_EQ(DWORD(BI_RGB), bitmap.biCompression);

    // The image is the one drawn in resources/mazesaver.ico.
    std::vector<uint8_t> ico = readFile(MAZESAVER_ICO);
    uint32_t size = 0, offset = 0;
    // In the .ico file the 6-byte header comes first, then the first directory entry, whose image
    // size is at byte 8 and file offset at byte 12 of that entry, so they sit at 14 and 18.
    ASSERT_TRUE(readAt(ico, 6 + 8, &size));
    ASSERT_TRUE(readAt(ico, 6 + 12, &offset));
    // Checked before the slice, so a truncated .ico fails instead of reading past its end.
    ASSERT_LE(size_t(offset) + size, ico.size());
    EXPECT_TRUE(std::vector<uint8_t>(ico.begin() + offset, ico.begin() + offset + size) == image);
}

TEST_F(SaverResources, FileIconLoadsButClassIconRequestFindsNothing) {
    // Loaded as an image resource, as FindResourceA is used here, and freed at the end.
    HMODULE program = LoadLibraryExA(MAZESAVER_SCR, NULL, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(nullptr, program);
    EXPECT_NE(nullptr, FindResourceA(program, MAKEINTRESOURCEA(101), RT_GROUP_ICON));
    // The window class asks for 32512, which the program does not hold.
    EXPECT_EQ(nullptr, FindResourceA(program, MAKEINTRESOURCEA(32512), RT_GROUP_ICON));
    FreeLibrary(program);
}

}  // namespace
