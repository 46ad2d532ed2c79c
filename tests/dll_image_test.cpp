// The built velmora.dll as a file: exports by ordinal only, and only system imports.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Reads a whole DLL file into memory and views its PE structures in place, so the tests judge the
// image as stored, without loading it. A test asserts ok() first, then turns the RVA of a data
// directory into a file offset with Offset() and reads the structure there through At(). The
// pointers handed out point into bytes_, so they last only as long as the DllImage.
class DllImage {
  public:
    explicit DllImage(const char* path) {
        std::ifstream file(path, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(file), {});
    }
    // A file that cannot be opened leaves bytes_ empty and fails here, before a header is read.
    bool ok() const { return bytes_.size() > 0x200; }
    const IMAGE_NT_HEADERS32* nt() const {
        // e_lfanew is already a file offset, so it does not go through Offset().
        return At<IMAGE_NT_HEADERS32>(static_cast<uint32_t>(At<IMAGE_DOS_HEADER>(0)->e_lfanew));
    }
    // File offset of an RVA.
    uint32_t Offset(uint32_t rva) const {
        const auto* headers = nt();
        const auto* section = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
            reinterpret_cast<const char*>(&headers->OptionalHeader) +
            headers->FileHeader.SizeOfOptionalHeader);
        for (int i = 0; i < headers->FileHeader.NumberOfSections; ++i, ++section) {
            if (rva >= section->VirtualAddress && rva < section->VirtualAddress + section->Misc.VirtualSize) {
                // With VirtualAddress 0x3000 and PointerToRawData 0x1200, RVA 0x3010 gives 0x10 +
                // 0x1200 = 0x1210.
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

  private:
    std::vector<char> bytes_;
};

// The module's unwind guard is a handler of its own; the system calls it only for an
// image that does not declare that it has none.
TEST(DllImage, AllowsExceptionHandlers) {
    DllImage image(VELMORA_DLL);
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(image.nt()->OptionalHeader.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_NO_SEH, 0);
}

TEST(DllImage, ExportsOrdinals30001_30008_30009AndNoNames) {
    DllImage image(VELMORA_DLL);
    ASSERT_TRUE(image.ok());
    const auto* exports = image.At<IMAGE_EXPORT_DIRECTORY>(
        image.Offset(image.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress));
    EXPECT_EQ(exports->NumberOfNames, 0u);
    const auto* functions = image.At<DWORD>(image.Offset(exports->AddressOfFunctions));
    std::set<DWORD> ordinals;
    for (DWORD i = 0; i < exports->NumberOfFunctions; ++i) {
        // The table has a slot for each ordinal from Base on, and unused ones hold 0: with Base
        // 30001, slot 7 is ordinal 30008 and slots 1 to 6 are skipped.
        if (functions[i] != 0) ordinals.insert(exports->Base + i);
    }
    EXPECT_EQ(ordinals, (std::set<DWORD>{30001, 30008, 30009}));
}

TEST(DllImage, ImportsOnlyKernel32User32AndMsvcrt) {
    DllImage image(VELMORA_DLL);
    ASSERT_TRUE(image.ok());
    const auto* descriptor = image.At<IMAGE_IMPORT_DESCRIPTOR>(
        image.Offset(image.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress));
    std::set<std::string> names;
    // The descriptors carry no count; one with a zero Name ends them.
    for (; descriptor->Name != 0; ++descriptor) {
        std::string name = image.At<char>(image.Offset(descriptor->Name));
        // Windows ignores case in DLL names, so they are compared in capitals.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"KERNEL32.DLL", "MSVCRT.DLL", "USER32.DLL"}));
    // Delay-loaded DLLs have a directory of their own, which the walk above does not reach.
    EXPECT_EQ(image.Directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT).Size, 0u);
}

}  // namespace
