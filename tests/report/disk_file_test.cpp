// What the module asks of a file on the disk (report/disk_file.h): its size and its
// last bytes, read through the platform; a missing file, a folder and a device are no
// plain file.
#include "report/disk_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/table_rows.h"
#include "tests/support/test_support.h"

namespace {

// Parameterised rows give HoldsExactly one file content each with a claimed size and ending, and
// two further tests call SizeOf and DiskFile directly. File names are relative, so each test sets
// up its ScopedWorkDir before it creates or opens anything.
constexpr char kName[] = "checked.txt";

struct HoldsCase {
    const char* label;
    const char* content;  // null: no file of that name
    // The size claimed to HoldsExactly, not always the real one: "R 1\r\nEND" is 8 bytes, and rows
    // claim 7, 8 and 9 for it.
    uint64_t bytes;
    // Empty leaves the size as the only thing to compare.
    const char* ending;
    bool holds;
};
PRINTS_LABEL(HoldsCase)

const HoldsCase kHoldsCases[] = {
    {.label = "its size and its END", .content = "R 1\r\nEND", .bytes = 8, .ending = "END", .holds = true},
    {.label = "its size alone", .content = "R 1\r\nEND", .bytes = 8, .ending = "", .holds = true},
    {.label = "one byte more on the disk",
     .content = "R 1\r\nEND",
     .bytes = 7,
     .ending = "END",
     .holds = false},
    {.label = "one byte less on the disk",
     .content = "R 1\r\nEND",
     .bytes = 9,
     .ending = "END",
     .holds = false},
    {.label = "the size, but not END", .content = "R 1\r\nENX", .bytes = 8, .ending = "END", .holds = false},
    {.label = "an ending longer than the file", .content = "ND", .bytes = 2, .ending = "END", .holds = false},
    {.label = "an empty file", .content = "", .bytes = 0, .ending = "", .holds = true},
    {.label = "no file", .content = nullptr, .bytes = 0, .ending = "", .holds = false},
};

class DiskFileHolds : public ::testing::TestWithParam<HoldsCase> {
  protected:
    test::ScopedWorkDir dir_{"disk_file_" + std::string(GetParam().label)};
};

TEST_P(DiskFileHolds, OnlyWhatTheFileHolds) {
    const HoldsCase& c = GetParam();
    // Null writes nothing, while "" writes a file of zero bytes; both rows claim 0 bytes, and only
    // the existing file holds them.
    if (c.content != nullptr) test::WriteFileBytes(kName, c.content);
    const std::string ending = c.ending;
    EXPECT_EQ(diskfile::HoldsExactly(kName, c.bytes, ending.data(), static_cast<uint32_t>(ending.size())),
              c.holds);
}

TABLE_ROWS(Rows, DiskFileHolds, kHoldsCases);

TEST(DiskFile, AFolderOrADeviceIsNoPlainFile) {
    test::ScopedWorkDir dir("disk_file_no_plain_file");
    CreateDirectoryA("VELMORA", nullptr);
    // Starts at 1 so that the check for 0 shows that a failed SizeOf clears the result.
    uint64_t bytes = 1;
    EXPECT_FALSE(diskfile::SizeOf("VELMORA", &bytes));
    EXPECT_EQ(bytes, 0u);
    EXPECT_FALSE(diskfile::SizeOf("NUL", &bytes));
    EXPECT_FALSE(diskfile::DiskFile("NUL").open());
}

TEST(DiskFile, ReadsWhereAskedAndNoFurtherThanItsEnd) {
    test::ScopedWorkDir dir("disk_file_reads");
    test::WriteFileBytes(kName, "0123456789");
    diskfile::DiskFile file(kName);
    ASSERT_TRUE(file.open());
    EXPECT_EQ(file.size(), 10u);
    char read[4] = {};
    ASSERT_TRUE(file.ReadAt(6, read, 4));
    EXPECT_EQ(std::string(read, 4), "6789");
    // Bytes 7 to 10 would pass the end at 10, so the whole read fails instead of returning three
    // bytes.
    EXPECT_FALSE(file.ReadAt(7, read, 4));
    // A start beyond the end fails even when no bytes are asked for.
    EXPECT_FALSE(file.ReadAt(11, read, 0));
    // The host may hold the file open for writing meanwhile.
    const HANDLE writer = CreateFileA(kName, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Opens only if the handle still held by file shares writing.
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    uint64_t bytes = 0;
    // SizeOf must in turn tolerate the open writer.
    EXPECT_TRUE(diskfile::SizeOf(kName, &bytes));
    EXPECT_EQ(bytes, 10u);
    CloseHandle(writer);
}

}  // namespace
