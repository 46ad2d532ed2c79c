// The report options file: Velmora.dat loaded into and saved from the report object's
// record, and the damaged-file and unwritable-file notices.
#include "report/options_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "contracts/report_options.h"
#include "framework/host_interface.h"
#include "hostsim/control/tarnok_control_files.h"
#include "report/options_dialog.h"
#include "tests/support/host_texts.h"
#include "tests/support/table_rows.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr size_t kRecordSize = 1153;
constexpr char kFileName[] = "Velmora.dat";

// A record's worth of bytes in which no two neighbours are equal and no text field
// holds a NUL: every byte position shows up in a comparison.
Bytes Pattern(size_t size, unsigned seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 7 + seed) % 251 + 1);
    return bytes;
}

void WriteBytes(const Bytes& bytes) {
    FILE* file = fopen(kFileName, "wb");
    ASSERT_NE(file, nullptr);
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

std::optional<Bytes> ReadBytes() {
    FILE* file = fopen(kFileName, "rb");
    if (file == nullptr) return std::nullopt;
    Bytes bytes;
    unsigned char chunk[512];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(file);
    return bytes;
}

// Velmora.dat with the read-only attribute for the lifetime of the object.
class ReadOnlyOptionsFile {
  public:
    ReadOnlyOptionsFile() { SetFileAttributesA(kFileName, FILE_ATTRIBUTE_READONLY); }
    ~ReadOnlyOptionsFile() { SetFileAttributesA(kFileName, FILE_ATTRIBUTE_NORMAL); }
    ReadOnlyOptionsFile(const ReadOnlyOptionsFile&) = delete;
    ReadOnlyOptionsFile& operator=(const ReadOnlyOptionsFile&) = delete;
};

// The running test's name as a directory name.
std::string TestName() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return name;
}

std::vector<TarnokBox> HostBoxes() {
    std::vector<TarnokBox> boxes;
    for (const TarnokBox& box : test::Boxes()) {
        if (box.kind == kTarnokHostBox) boxes.push_back(box);
    }
    return boxes;
}

// Every host box shown is the option-file notice with this text, `count` times.
void ExpectNotices(const std::string& text, size_t count) {
    const auto boxes = HostBoxes();
    ASSERT_EQ(boxes.size(), count);
    for (const TarnokBox& box : boxes) {
        EXPECT_STREQ(box.caption, "UWAGA");
        EXPECT_EQ(std::string(box.text), text);
        EXPECT_EQ(box.flags, 1u);
    }
}

const char* Text(uint32_t word) { return reinterpret_cast<const char*>(static_cast<uintptr_t>(word)); }

// Every open names Velmora.dat in the given mode with the module's fixed values, and
// every file handed to the host's read, write and close is one that an open returned.
void ExpectOpens(const char* mode, size_t count) {
    const auto opens = test::CallsOf(host::kHostFileOpen);
    ASSERT_EQ(opens.size(), count);
    for (const TarnokCall& open : opens) {
        ASSERT_EQ(open.argc, 5u);
        EXPECT_STREQ(Text(open.args[0]), "Velmora.dat");
        EXPECT_STREQ(Text(open.args[1]), mode);
        EXPECT_EQ(open.args[2], 64u);
        EXPECT_EQ(open.args[3], 0u);
        EXPECT_EQ(static_cast<int32_t>(open.args[4]), -1);
    }
}

class OptionsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        test::BindCoreOnce();
        SetFileAttributesA(kFileName, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(kFileName);
        TarnokReset();
    }
    void TearDown() override {
        SetFileAttributesA(kFileName, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(kFileName);
        TarnokReset();
    }

    // A report object over local storage: the options functions use only its record.
    CExportVelmora& Report(unsigned char fill) {
        memset(storage_, fill, sizeof(storage_));
        return *reinterpret_cast<CExportVelmora*>(storage_);
    }
    Bytes Record() const { return Bytes(storage_ + 8, storage_ + 8 + kRecordSize); }
    void SetRecord(const Bytes& bytes) { memcpy(storage_ + 8, bytes.data(), kRecordSize); }

    test::ScopedWorkDir dir_{"options_" + TestName()};
    TarnokFileFaults faults_;
    alignas(8) unsigned char storage_[sizeof(CExportVelmora)] = {};
};

TEST_F(OptionsFile, SavedRecordIsTheFileAndLoadsBackByteForByte) {
    CExportVelmora& report = Report(0);
    const Bytes record = Pattern(kRecordSize, 3);
    SetRecord(record);
    SaveReportOptions(report.options());
    EXPECT_EQ(ReadBytes(), record);
    ExpectOpens("wb", 1);
    const auto writes = test::CallsOf(host::kHostFileWrite);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].args[1], kRecordSize);  // one item of the record's size
    EXPECT_EQ(writes[0].args[2], 1u);
    const auto closes = test::CallsOf(host::kHostFileClose);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].args[0], writes[0].args[3]);

    TarnokReset();
    CExportVelmora& again = Report(0xCC);
    LoadReportOptions(again.options());
    EXPECT_EQ(Record(), record);
    EXPECT_EQ(again.options().SalesLineCounter, report.options().SalesLineCounter);
    ExpectOpens("rb", 1);
    const auto reads = test::CallsOf(host::kHostFileRead);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].args[1], 1u);  // bytes, so that a short file reads short
    EXPECT_EQ(reads[0].args[2], kRecordSize);
    ASSERT_EQ(test::CallsOf(host::kHostFileClose).size(), 1u);
    EXPECT_EQ(test::CallsOf(host::kHostFileClose)[0].args[0], reads[0].args[3]);
    EXPECT_TRUE(HostBoxes().empty());
}

TEST_F(OptionsFile, CountersSurviveASaveAndALoad) {
    CExportVelmora& report = Report(0);
    report.options().SalesLineCounter = 15;
    report.options().InventoryLineCounter = -7;
    SaveReportOptions(report.options());
    const auto bytes = ReadBytes();
    ASSERT_TRUE(bytes.has_value());
    ASSERT_EQ(bytes->size(), kRecordSize);
    EXPECT_EQ(Bytes(bytes->begin() + 1145, bytes->end()), (Bytes{15, 0, 0, 0, 0xF9, 0xFF, 0xFF, 0xFF}));
    CExportVelmora& again = Report(0x5A);
    LoadReportOptions(again.options());
    EXPECT_EQ(again.options().SalesLineCounter, 15);
    EXPECT_EQ(again.options().InventoryLineCounter, -7);
}

// One row per state of Velmora.dat when the run starts.
struct LoadCase {
    const char* label;
    std::optional<size_t> fileSize;  // none: no file
    bool openFails;                  // the file is there but the host cannot open it
    bool recordIsFile;               // else all zeros
    bool notice;                     // the read-error notice
};
PRINTS_LABEL(LoadCase)

class LoadOptions : public OptionsFile, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadOptions, FillsTheRecordAndClosesWhatItOpened) {
    const LoadCase& c = GetParam();
    const Bytes content = Pattern(c.fileSize.value_or(0), 11);
    if (c.fileSize) WriteBytes(content);
    if (c.openFails) faults_.FailOpen(kFileName);
    CExportVelmora& report = Report(0xCC);
    LoadReportOptions(report.options());

    const Bytes expected =
        c.recordIsFile ? Bytes(content.begin(), content.begin() + kRecordSize) : Bytes(kRecordSize, 0);
    EXPECT_EQ(Record(), expected);
    EXPECT_EQ(Bytes(storage_, storage_ + 8), Bytes(8, 0xCC)) << "the host's part is not the record";
    ExpectNotices(texts::kReadNotice, c.notice ? 1 : 0);
    ExpectOpens("rb", 1);
    const bool opened = c.fileSize && !c.openFails;
    EXPECT_EQ(test::CallsOf(host::kHostFileRead).size(), opened ? 1u : 0u);
    EXPECT_EQ(test::CallsOf(host::kHostFileClose).size(), opened ? 1u : 0u);
    if (c.fileSize) {
        EXPECT_EQ(ReadBytes(), content) << "loading leaves the file alone";
    }
}

const LoadCase kLoadCases[] = {
    {.label = "Missing",
     .fileSize = std::nullopt,
     .openFails = false,
     .recordIsFile = false,
     .notice = false},
    {.label = "PresentButNotOpenable",
     .fileSize = kRecordSize,
     .openFails = true,
     .recordIsFile = false,
     .notice = false},
    {.label = "Empty", .fileSize = 0, .openFails = false, .recordIsFile = false, .notice = true},
    {.label = "OneByteShort",
     .fileSize = kRecordSize - 1,
     .openFails = false,
     .recordIsFile = false,
     .notice = true},
    {.label = "Exact", .fileSize = kRecordSize, .openFails = false, .recordIsFile = true, .notice = false},
    {.label = "OneByteLonger",
     .fileSize = kRecordSize + 1,
     .openFails = false,
     .recordIsFile = true,
     .notice = false},
    {.label = "MuchLonger",
     .fileSize = 4 * kRecordSize + 5,
     .openFails = false,
     .recordIsFile = true,
     .notice = false},
};

TABLE_ROWS(Files, LoadOptions, kLoadCases);

TEST_F(OptionsFile, ShortFileIsWholeAgainAfterTheNextSave) {
    WriteBytes(Pattern(100, 1));
    CExportVelmora& report = Report(0);
    LoadReportOptions(report.options());
    report.options().SalesLineCounter = 1;
    SaveReportOptions(report.options());
    Bytes expected(kRecordSize, 0);
    expected[1145] = 1;
    EXPECT_EQ(ReadBytes(), expected);
    ExpectNotices(texts::kReadNotice, 1);
}

TEST_F(OptionsFile, LongerFileIsShortenedToTheRecordByTheNextSave) {
    const Bytes content = Pattern(kRecordSize + 300, 5);
    WriteBytes(content);
    CExportVelmora& report = Report(0);
    LoadReportOptions(report.options());
    SaveReportOptions(report.options());
    EXPECT_EQ(ReadBytes(), Bytes(content.begin(), content.begin() + kRecordSize));
    EXPECT_TRUE(HostBoxes().empty());
}

// One row per way a save can fail; the file before the save is a known record.
struct SaveCase {
    const char* label;
    bool readOnly;    // Velmora.dat carries the read-only attribute
    bool openFails;   // the host's open refuses the file
    bool shortWrite;  // the host writes less than the record
    bool closeFails;  // the host's close reports an error
    bool fileKept;    // the earlier content is still there
    size_t closes;    // HostFileClose calls
};
PRINTS_LABEL(SaveCase)

class SaveFailure : public OptionsFile, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveFailure, IsReportedOnceAndLeavesNoFileOpen) {
    const SaveCase& c = GetParam();
    const Bytes before = Pattern(kRecordSize, 17);
    WriteBytes(before);
    std::optional<ReadOnlyOptionsFile> readOnly;
    if (c.readOnly) readOnly.emplace();
    if (c.openFails) faults_.FailOpen(kFileName);
    if (c.shortWrite) faults_.ShortWrite();
    if (c.closeFails) faults_.FailClose();

    CExportVelmora& report = Report(0);
    SetRecord(Pattern(kRecordSize, 29));
    SaveReportOptions(report.options());

    ExpectNotices(texts::kSaveNotice, 1);
    // The file held a whole record: the save updates it in place.
    ExpectOpens("r+b", 1);
    EXPECT_EQ(test::CallsOf(host::kHostFileClose).size(), c.closes);
    readOnly.reset();
    if (c.fileKept) {
        EXPECT_EQ(ReadBytes(), before) << "the old whole record stays";
    } else {
        EXPECT_EQ(ReadBytes(), Pattern(kRecordSize, 29)) << "the host did write; only its close failed";
    }
}

const SaveCase kSaveCases[] = {
    {.label = "ReadOnlyFile",
     .readOnly = true,
     .openFails = false,
     .shortWrite = false,
     .closeFails = false,
     .fileKept = true,
     .closes = 0},
    {.label = "OpenRefused",
     .readOnly = false,
     .openFails = true,
     .shortWrite = false,
     .closeFails = false,
     .fileKept = true,
     .closes = 0},
    {.label = "ShortWrite",
     .readOnly = false,
     .openFails = false,
     .shortWrite = true,
     .closeFails = false,
     .fileKept = true,
     .closes = 1},
    {.label = "FailedClose",
     .readOnly = false,
     .openFails = false,
     .shortWrite = false,
     .closeFails = true,
     .fileKept = false,
     .closes = 1},
    {.label = "ShortWriteAndFailedClose",
     .readOnly = false,
     .openFails = false,
     .shortWrite = true,
     .closeFails = true,
     .fileKept = true,
     .closes = 1},
};

TABLE_ROWS(Faults, SaveFailure, kSaveCases);

TEST_F(OptionsFile, EachFailedSaveOfARunIsReported) {
    WriteBytes(Pattern(kRecordSize, 2));
    ReadOnlyOptionsFile readOnly;
    CExportVelmora& report = Report(0);
    SaveReportOptions(report.options());  // after the sales file
    SaveReportOptions(report.options());  // after the inventory file
    ExpectNotices(texts::kSaveNotice, 2);
}

}  // namespace

namespace {

// The simulated host's file faults, which the export writers' tests use as well: each
// fires on exactly the call it was armed for.
TEST_F(OptionsFile, FileFaultsFireOnTheChosenCallOnly) {
    faults_.FailPrintF(2);
    faults_.FailOpen("VELMORA.DAT", 2);  // names compare without regard to case
    faults_.FailClose(2);

    void* other = HostFileOpen("other.txt", "wb", 64, 0, -1);  // another name: not counted
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(HostFilePrintF(other, "%d\r\n", 1), 3);
    EXPECT_EQ(HostFilePrintF(other, "%d\r\n", 2), -1);
    EXPECT_EQ(HostFilePrintF(other, "%d\r\n", 3), 3);
    EXPECT_EQ(HostFileClose(other), 0);
    FILE* written = fopen("other.txt", "rb");
    ASSERT_NE(written, nullptr);
    char text[16] = {};
    EXPECT_EQ(fread(text, 1, sizeof(text), written), 6u);
    fclose(written);
    EXPECT_EQ(std::string(text, 6), "1\r\n3\r\n");

    void* first = HostFileOpen(kFileName, "wb", 64, 0, -1);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(HostFileClose(first), 0) << "the second close fails";
    EXPECT_EQ(HostFileOpen(kFileName, "rb", 64, 0, -1), nullptr) << "the second open of the name fails";
    void* third = HostFileOpen(kFileName, "rb", 64, 0, -1);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(HostFileClose(third), 0);
    DeleteFileA("other.txt");
}

// What became of each armed fault, by the number its arming answered: fired at its
// call, still waiting with the calls it counted so far, or refused where it cannot
// apply: a "lost" fault that meets an open for reading, whose file keeps every byte.
TEST_F(OptionsFile, FileFaultsReportWhatBecameOfThem) {
    test::WriteFileBytes("shop.dat", "0123456789");
    const uint32_t onRead = TarnokLoseWritesAt("SHOP.DAT", 1, 0);
    const uint32_t onWrite = TarnokLoseWritesAt("shop.dat", 2, 4);
    const uint32_t waiting = TarnokFailPrintFOfAt("shop.dat", 5);
    EXPECT_EQ(TarnokFailPrintFOfAt("shop.dat", 0), 0u) << "a fault at call 0 is none";
    ASSERT_TRUE(onRead != 0 && onWrite != 0 && waiting != 0);
    ASSERT_TRUE(onRead != onWrite && onWrite != waiting && waiting != onRead);

    void* read = HostFileOpen("shop.dat", "rb", 64, 0, -1);
    ASSERT_NE(read, nullptr);
    const uint32_t readOpen = TarnokCallCount() - 1;
    char bytes[16] = {};
    EXPECT_EQ(HostFileRead(bytes, 1, sizeof(bytes), read), 10);
    EXPECT_EQ(HostFileClose(read), 0);
    EXPECT_EQ(test::FileBytes("shop.dat"), "0123456789") << "a file opened for reading loses nothing";
    void* written = HostFileOpen("shop.dat", "wb", 64, 0, -1);
    ASSERT_NE(written, nullptr);
    const uint32_t writeOpen = TarnokCallCount() - 1;
    EXPECT_EQ(HostFilePrintF(written, "%s", "abcdefgh"), 8);
    EXPECT_EQ(HostFileClose(written), 0);
    EXPECT_EQ(test::FileBytes("shop.dat"), "abcd");

    TarnokFaultReport report = {};
    ASSERT_EQ(TarnokFileFaultReport(onRead, &report), 1);
    EXPECT_EQ(report.fate, kTarnokFaultRefused);
    EXPECT_EQ(report.callIndex, readOpen);
    ASSERT_EQ(TarnokFileFaultReport(onWrite, &report), 1);
    EXPECT_EQ(report.fate, kTarnokFaultFired);
    EXPECT_EQ(report.callIndex, writeOpen);
    EXPECT_EQ(report.counted, 2u);
    ASSERT_EQ(TarnokFileFaultReport(waiting, &report), 1);
    EXPECT_EQ(report.fate, kTarnokFaultWaiting);
    EXPECT_EQ(report.counted, 1u) << "the one print into the file of that name";
    EXPECT_EQ(TarnokFileFaultReport(0, &report), 0);
    TarnokClearFileFaults();
    EXPECT_EQ(TarnokFileFaultReport(onRead, &report), 0) << "a clear forgets them";
    DeleteFileA("shop.dat");
}

}  // namespace
