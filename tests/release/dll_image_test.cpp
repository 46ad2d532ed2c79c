// The built velmora.dll as a file: exports by ordinal only, only system imports, the
// version resource as the platform's file properties read it, and what makes it a
// release (no debug information or build paths inside, its debug file named, the
// commit's timestamp, a valid checksum).
//
// The DLL under test is the one beside the test program, or the file named by
// VELMORA_DLL_UNDER_TEST (scripts/release.sh points it at the released DLL and gives
// that build's timestamp in VELMORA_DLL_TIMESTAMP).
#include <gtest/gtest.h>
#include <windows.h>
#include <winver.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

std::string DllPath() {
    const char* path = getenv("VELMORA_DLL_UNDER_TEST");
    return path != nullptr && *path != '\0' ? path : VELMORA_DLL;
}

// The timestamp that the build gave the DLL: the commit's time.
uint32_t ExpectedTimestamp() {
    const char* stamp = getenv("VELMORA_DLL_TIMESTAMP");
    return static_cast<uint32_t>(
        strtoul(stamp != nullptr && *stamp != '\0' ? stamp : VELMORA_BUILD_EPOCH, nullptr, 10));
}

std::vector<char> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), {});
}

class DllImage {
  public:
    explicit DllImage(const std::string& path) : bytes_(ReadFile(path)) {}
    bool ok() const { return bytes_.size() > 0x200; }
    const std::vector<char>& bytes() const { return bytes_; }
    const IMAGE_NT_HEADERS32* nt() const {
        return At<IMAGE_NT_HEADERS32>(static_cast<uint32_t>(At<IMAGE_DOS_HEADER>(0)->e_lfanew));
    }
    const IMAGE_SECTION_HEADER* Sections() const {
        return reinterpret_cast<const IMAGE_SECTION_HEADER*>(
            reinterpret_cast<const char*>(&nt()->OptionalHeader) + nt()->FileHeader.SizeOfOptionalHeader);
    }
    int SectionCount() const { return nt()->FileHeader.NumberOfSections; }
    // A section's name; a name longer than eight characters stands in the COFF
    // string table, as "/offset" in the header.
    std::string SectionName(const IMAGE_SECTION_HEADER& section) const {
        std::string name(reinterpret_cast<const char*>(section.Name),
                         strnlen(reinterpret_cast<const char*>(section.Name), IMAGE_SIZEOF_SHORT_NAME));
        if (name.empty() || name[0] != '/') return name;
        const uint32_t strings =
            nt()->FileHeader.PointerToSymbolTable + nt()->FileHeader.NumberOfSymbols * IMAGE_SIZEOF_SYMBOL;
        return At<char>(strings + static_cast<uint32_t>(atoi(name.c_str() + 1)));
    }
    const IMAGE_SECTION_HEADER* Section(const std::string& name) const {
        for (int i = 0; i < SectionCount(); ++i) {
            if (SectionName(Sections()[i]) == name) return &Sections()[i];
        }
        return nullptr;
    }
    // File offset of an RVA.
    uint32_t Offset(uint32_t rva) const {
        const IMAGE_SECTION_HEADER* section = Sections();
        for (int i = 0; i < SectionCount(); ++i, ++section) {
            if (rva >= section->VirtualAddress && rva < section->VirtualAddress + section->Misc.VirtualSize) {
                return rva - section->VirtualAddress + section->PointerToRawData;
            }
        }
        ADD_FAILURE() << "rva " << rva << " outside every section";
        return 0;
    }
    template <typename T>
    const T* At(uint32_t offset) const {
        return reinterpret_cast<const T*>(bytes_.data() + offset);
    }
    const IMAGE_DATA_DIRECTORY& Directory(int index) const {
        return nt()->OptionalHeader.DataDirectory[index];
    }
    bool Contains(const std::string& text) const {
        return std::search(bytes_.begin(), bytes_.end(), text.begin(), text.end()) != bytes_.end();
    }

  private:
    std::vector<char> bytes_;
};

// The PE checksum, written out here apart from the build's own tool: 16-bit words
// summed with their carries folded in, the checksum field counted as 0, plus the
// file's length.
uint32_t PeChecksum(const std::vector<char>& bytes, size_t checksumOffset) {
    uint64_t sum = 0;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        uint32_t word = static_cast<unsigned char>(bytes[i]);
        if (i + 1 < bytes.size())
            word |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i >= checksumOffset && i < checksumOffset + 4) word = 0;
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint32_t>(sum + bytes.size());
}

// CRC-32 as .gnu_debuglink records it for the debug file.
uint32_t Crc32(const std::vector<char>& bytes) {
    uint32_t crc = 0xFFFFFFFF;
    for (char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// The module's unwind guard is a handler of its own; the system calls it only for an
// image that does not declare that it has none.
TEST(DllImage, AllowsExceptionHandlers) {
    DllImage image(DllPath());
    ASSERT_TRUE(image.ok()) << DllPath();
    EXPECT_EQ(image.nt()->OptionalHeader.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_NO_SEH, 0);
}

// A module that a host loads late, with LoadLibrary, gets no thread storage set up on
// the oldest platform versions, and its thread storage callbacks are never called
// there. The module holds nothing per thread: the image has no thread storage
// directory, no section for it, and none of what the runtime's support for it imports.
TEST(DllImage, HasNoThreadStorage) {
    DllImage image(DllPath());
    ASSERT_TRUE(image.ok()) << DllPath();
    const IMAGE_DATA_DIRECTORY& tls = image.Directory(IMAGE_DIRECTORY_ENTRY_TLS);
    EXPECT_EQ(tls.VirtualAddress, 0u);
    EXPECT_EQ(tls.Size, 0u);
    for (int i = 0; i < image.SectionCount(); ++i) {
        EXPECT_NE(image.SectionName(image.Sections()[i]), ".tls") << "section " << i;
    }
    const auto* descriptor = image.At<IMAGE_IMPORT_DESCRIPTOR>(
        image.Offset(image.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress));
    for (; descriptor->Name != 0; ++descriptor) {
        const auto* thunk = image.At<IMAGE_THUNK_DATA32>(image.Offset(descriptor->OriginalFirstThunk));
        for (; thunk->u1.AddressOfData != 0; ++thunk) {
            if (IMAGE_SNAP_BY_ORDINAL32(thunk->u1.Ordinal)) continue;
            const auto* byName = image.At<IMAGE_IMPORT_BY_NAME>(image.Offset(thunk->u1.AddressOfData));
            const std::string name = reinterpret_cast<const char*>(byName->Name);
            EXPECT_NE(name.rfind("Tls", 0), 0u) << name << " is imported";
        }
    }
}

TEST(DllImage, ExportsOrdinals30001_30008_30009AndNoNames) {
    DllImage image(DllPath());
    ASSERT_TRUE(image.ok()) << DllPath();
    const auto* exports = image.At<IMAGE_EXPORT_DIRECTORY>(
        image.Offset(image.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress));
    EXPECT_EQ(exports->NumberOfNames, 0u);
    const auto* functions = image.At<DWORD>(image.Offset(exports->AddressOfFunctions));
    std::set<DWORD> ordinals;
    for (DWORD i = 0; i < exports->NumberOfFunctions; ++i) {
        if (functions[i] != 0) ordinals.insert(exports->Base + i);
    }
    EXPECT_EQ(ordinals, (std::set<DWORD>{30001, 30008, 30009}));
}

TEST(DllImage, ImportsOnlyKernel32User32AndMsvcrt) {
    DllImage image(DllPath());
    ASSERT_TRUE(image.ok()) << DllPath();
    const auto* descriptor = image.At<IMAGE_IMPORT_DESCRIPTOR>(
        image.Offset(image.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress));
    std::set<std::string> names;
    for (; descriptor->Name != 0; ++descriptor) {
        std::string name = image.At<char>(image.Offset(descriptor->Name));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"KERNEL32.DLL", "MSVCRT.DLL", "USER32.DLL"}));
    EXPECT_EQ(image.Directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT).Size, 0u);
}

// One string of the Polish, code page 1250 block, as the file properties read it.
std::wstring VersionString(const std::vector<char>& info, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\041504E2\\") + name;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || value == nullptr) return L"<none>";
    return static_cast<const wchar_t*>(value);
}

std::wstring Widened(const char* ascii) { return std::wstring(ascii, ascii + strlen(ascii)); }

TEST(DllImage, VersionResourceReadsBackTheProjectVersionInPolish) {
    const std::string path = DllPath();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    ASSERT_NE(size, 0u) << "no version resource in " << path;
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const DWORD major = VELMORA_VERSION_MAJOR, minor = VELMORA_VERSION_MINOR, patch = VELMORA_VERSION_PATCH;
    EXPECT_EQ(fixed->dwFileVersionMS, (major << 16) | minor);
    EXPECT_EQ(fixed->dwFileVersionLS, patch << 16);
    EXPECT_EQ(fixed->dwProductVersionMS, (major << 16) | minor);
    EXPECT_EQ(fixed->dwProductVersionLS, patch << 16);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

    // One translation: Polish, code page 1250.
    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0415);
    EXPECT_EQ(translation[1], 1250);

    EXPECT_EQ(VersionString(info, L"FileVersion"), Widened(VELMORA_VERSION));
    EXPECT_EQ(VersionString(info, L"ProductVersion"), Widened(VELMORA_VERSION));
    EXPECT_EQ(VersionString(info, L"FileDescription"), L"Raport Velmora");
    EXPECT_EQ(VersionString(info, L"ProductName"), L"Raport Velmora");
    EXPECT_EQ(VersionString(info, L"OriginalFilename"), L"velmora.dll");
    // The copyright of the commit's year, with its Polish letter intact: the resource
    // was compiled from code page 1250.
    const time_t stamp = static_cast<time_t>(ExpectedTimestamp());
    const std::wstring year = std::to_wstring(gmtime(&stamp)->tm_year + 1900);
    EXPECT_EQ(VersionString(info, L"LegalCopyright"),
              L"\u00A9 " + year + L" Autorzy modu\u0142u Raport Velmora");
    // No company is named.
    EXPECT_EQ(VersionString(info, L"CompanyName"), L"<none>");
}

TEST(DllImage, CarriesNoDebugInformationAndNamesItsDebugFile) {
    DllImage image(DllPath());
    ASSERT_TRUE(image.ok()) << DllPath();
    for (int i = 0; i < image.SectionCount(); ++i) {
        const std::string name = image.SectionName(image.Sections()[i]);
        EXPECT_NE(name.rfind(".debug", 0), 0u) << name;
        EXPECT_NE(name.rfind(".stab", 0), 0u) << name;
    }
    EXPECT_EQ(image.nt()->FileHeader.NumberOfSymbols, 0u);
    EXPECT_EQ(image.Directory(IMAGE_DIRECTORY_ENTRY_DEBUG).Size, 0u);

    // .gnu_debuglink: the debug file's name, zero-filled to four bytes, then the CRC-32
    // of that file, which lies beside the DLL.
    const IMAGE_SECTION_HEADER* link = image.Section(".gnu_debuglink");
    ASSERT_NE(link, nullptr);
    const char* name = image.At<char>(link->PointerToRawData);
    EXPECT_STREQ(name, "velmora.dll.debug");
    const uint32_t crcOffset = link->PointerToRawData + ((static_cast<uint32_t>(strlen(name)) + 4) & ~3u);
    const std::string dll = DllPath();
    const std::vector<char> debug = ReadFile(dll.substr(0, dll.find_last_of("\\/") + 1) + name);
    ASSERT_FALSE(debug.empty()) << "no " << name << " beside " << dll;
    EXPECT_EQ(*image.At<uint32_t>(crcOffset), Crc32(debug));
    // The debug file holds the DWARF sections that the DLL left.
    const std::string info = ".debug_info";
    EXPECT_NE(std::search(debug.begin(), debug.end(), info.begin(), info.end()), debug.end());
}

TEST(DllImage, HoldsNoBuildPathAndTheCommitsTimestampAndAValidChecksum) {
    DllImage image(DllPath());
    ASSERT_TRUE(image.ok()) << DllPath();
    EXPECT_FALSE(image.Contains(VELMORA_SOURCE_DIR_HOST)) << VELMORA_SOURCE_DIR_HOST;
    EXPECT_FALSE(image.Contains(VELMORA_BINARY_DIR_HOST)) << VELMORA_BINARY_DIR_HOST;
    EXPECT_FALSE(image.Contains(".cpp"));

    EXPECT_EQ(image.nt()->FileHeader.TimeDateStamp, ExpectedTimestamp());
    const auto* exports = image.At<IMAGE_EXPORT_DIRECTORY>(
        image.Offset(image.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress));
    EXPECT_EQ(exports->TimeDateStamp, ExpectedTimestamp());

    const size_t checksumOffset = static_cast<size_t>(
        reinterpret_cast<const char*>(&image.nt()->OptionalHeader.CheckSum) - image.bytes().data());
    EXPECT_NE(image.nt()->OptionalHeader.CheckSum, 0u);
    EXPECT_EQ(image.nt()->OptionalHeader.CheckSum, PeChecksum(image.bytes(), checksumOffset));
}

}  // namespace
