// What both export writers promise alike, run over each: a missing table is reported
// and touches no file, a file that does not open is reported and counts nothing, a
// failed write (also one that only the disk shows, its bytes lost at the close) is
// reported and nothing is counted, a failed close with every byte on the disk is a
// delivered file, the running numbers continue from one run to the next through
// the options file, whatever the host's print answers on success, and a finished file
// of an interrupted run is counted by the next open, and only such a file.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "contracts/export_columns.h"
#include "framework/host_interface.h"
#include "hostsim/control/tarnok_control_files.h"
#include "hostsim/control/tarnok_control_tables.h"
#include "report/inventory_export.h"
#include "report/options_dialog.h"
#include "report/options_file.h"
#include "report/sales_export.h"
#include "tests/support/expected_lines.h"
#include "tests/support/host_texts.h"
#include "tests/support/table_rows.h"
#include "tests/support/test_support.h"
#include "tests/support/writer_fixture.h"

namespace {

using test::InventoryLine;
using test::SalesLine;

// One writer and the host data it is run on.
struct Writer {
    const char* file;
    int (*write)(CExportVelmora& report);
    int32_t ReportOptions::*counter;       // the writer's running number
    int32_t ReportOptions::*otherCounter;  // the other writer's, which it must keep
    const std::string& writeFailed;        // its message when a write fails
    const char* json;                      // host data of a few exported lines
    void (*select)(ReportOptions&);        // the selection that exports them
    // The expected lines of that data: the index-th (from 0) numbered `counter`.
    std::string (*line)(size_t index, int counter);
    size_t lines;
};

// Sales: two documents of one line each, in March 2019, group 1 and warehouse 1.
const Writer kSales = {
    .file = exportfile::kSalesFileName,
    .write = &WriteSalesFile,
    .counter = &ReportOptions::SalesLineCounter,
    .otherCounter = &ReportOptions::InventoryLineCounter,
    .writeFailed = texts::kSalesWriteFailed,
    .json = R"({"headers": [{"date": "15032019", "key": 1, "lines": [{"quantity": 1000}]},
                            {"date": "16032019", "key": 2, "lines": [{"quantity": 2000}]}]})",
    .select =
        [](ReportOptions& o) {
            memcpy(o.DateFrom, "01012019", 8);
            memcpy(o.DateTo, "31122019", 8);
            o.GroupSelected[1] = 1;
            o.WarehouseSelected[1] = 1;
        },
    .line =
        [](size_t index, int counter) {
            return index == 0 ? SalesLine({.date = "20190315", .quantity = "+00001", .counter = counter})
                              : SalesLine({.date = "20190316", .quantity = "+00002", .counter = counter});
        },
    .lines = 2,
};

// Inventory: three cards with stock in warehouse 2, group 1; today 5 June 2019.
const Writer kInventory = {
    .file = exportfile::kInventoryFileName,
    .write = &WriteInventoryFile,
    .counter = &ReportOptions::InventoryLineCounter,
    .otherCounter = &ReportOptions::SalesLineCounter,
    .writeFailed = texts::kInventoryWriteFailed,
    .json = R"({"today": "05062019", "cards": [
                   {"ean": "A1", "stock": {"2": 2000, "5": 5000}},
                   {"ean": "A2", "stock": {"5": -5000}},
                   {"ean": "A3", "stock": {"2": 2500}}]})",
    .select =
        [](ReportOptions& o) {
            o.GroupSelected[1] = 1;
            o.WarehouseSelected[2] = 1;
        },
    .line =
        [](size_t index, int counter) {
            static const char* const kEans[] = {"A1", "A2", "A3"};
            static const char* const kStocks[] = {"00002", "00000", "00002"};
            return InventoryLine({.ean = kEans[index], .stock = kStocks[index], .counter = counter});
        },
    .lines = 3,
};

// The writer's first `count` lines numbered from first + 1.
std::string Lines(const Writer& writer, int first, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += writer.line(i, first + 1 + static_cast<int>(i));
    return out;
}

// The report object over a zeroed record: JBA0001, the host's current warehouse 42.
class WriterContract : public test::WriterFixture {
  protected:
    void SetUp() override {
        WriterFixture::SetUp();
        TarnokSetCurrentWarehouse(42);
        Set(options().JbaNumber, "JBA0001");
    }
    int Write(const Writer& writer) { return writer.write(report()); }
    // The host's data and the selection that exports it.
    void Prepare(const Writer& writer) {
        Load(writer.json);
        writer.select(options());
    }
    // One box: the writers' error caption, the text, flags 1.
    static void ExpectOneErrorBox(const std::string& text) {
        const auto boxes = test::Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, texts::kErrorCaption);
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].flags, 1u);
    }
};

// A table missing from the host.
struct MissingTableCase {
    const char* label;
    const Writer& writer;
    int table;
    size_t tablesAsked;  // every table the writer needs is asked for first
};
PRINTS_LABEL(MissingTableCase)

const MissingTableCase kMissingTableCases[] = {
    {.label = "sales without headers", .writer = kSales, .table = 44, .tablesAsked = 2},
    {.label = "sales without lines", .writer = kSales, .table = 45, .tablesAsked = 2},
    {.label = "inventory without cards", .writer = kInventory, .table = 49, .tablesAsked = 1},
};

class MissingTable : public WriterContract, public ::testing::WithParamInterface<MissingTableCase> {};

TEST_P(MissingTable, IsReportedOnceAndTouchesNothing) {
    const MissingTableCase& c = GetParam();
    Prepare(c.writer);
    ASSERT_EQ(TarnokSetTableMissing(c.table, 1), 1);
    EXPECT_EQ(Write(c.writer), 1);
    EXPECT_EQ(test::CallsOf(host::kHostTable).size(), c.tablesAsked);
    ExpectOneErrorBox(texts::kTableMissing);
    EXPECT_FALSE(test::FileExists("VELMORA"));
    EXPECT_FALSE(test::FileExists("Velmora.dat"));
    EXPECT_TRUE(test::CallsOf(host::kHostTableSetup).empty());
    EXPECT_TRUE(test::CallsOf(host::kHostCurrentWarehouse).empty());
    EXPECT_EQ(TarnokCurrentWarehouse(), 42);
}

TABLE_ROWS(Rows, MissingTable, kMissingTableCases);

// The export file that does not open.
struct WriterCase {
    const char* label;
    const Writer& writer;
};
PRINTS_LABEL(WriterCase)

const WriterCase kWriterCases[] = {
    {.label = "sales", .writer = kSales},
    {.label = "inventory", .writer = kInventory},
};

class UnopenableFile : public WriterContract, public ::testing::WithParamInterface<WriterCase> {};

TEST_P(UnopenableFile, IsReportedAndCountsNothing) {
    const Writer& writer = GetParam().writer;
    Prepare(writer);
    TarnokFailOpenAt(writer.file, 1);
    EXPECT_EQ(Write(writer), 1);
    ExpectOneErrorBox(writer.writeFailed);
    EXPECT_FALSE(test::FileExists(writer.file));
    EXPECT_FALSE(test::FileExists("Velmora.dat"));
    EXPECT_TRUE(test::CallsOf(host::kHostCursorOpen).empty());
    EXPECT_EQ(options().*writer.counter, 0);
    EXPECT_EQ(TarnokCurrentWarehouse(), 42);
}

TABLE_ROWS(Rows, UnopenableFile, kWriterCases);

// Running numbers continue from what the options file holds.
class Counters : public WriterContract, public ::testing::WithParamInterface<WriterCase> {};

TEST_P(Counters, ContinueAcrossRunsThroughTheOptionsFile) {
    const Writer& writer = GetParam().writer;
    Prepare(writer);
    options().*writer.counter = 5;
    options().*writer.otherCounter = 17;
    ASSERT_EQ(Write(writer), 0);
    const int afterFirst = 5 + static_cast<int>(writer.lines);
    // The next run starts from what the options file holds.
    alignas(4) unsigned char next[sizeof(CExportVelmora)] = {};
    auto& second = *reinterpret_cast<CExportVelmora*>(next);
    LoadReportOptions(second.options());
    EXPECT_EQ(second.options().*writer.counter, afterFirst);
    EXPECT_EQ(second.options().*writer.otherCounter, 17);
    ASSERT_EQ(writer.write(second), 0);
    EXPECT_EQ(test::FileBytes(writer.file), Lines(writer, afterFirst, writer.lines) + "END");
    LoadReportOptions(second.options());
    EXPECT_EQ(second.options().*writer.counter, afterFirst + static_cast<int>(writer.lines));
}

TABLE_ROWS(Rows, Counters, kWriterCases);

// The whole file of the writer's lines numbered from 11, END included.
std::string WholeFile(const Writer& writer) { return Lines(writer, 10, writer.lines) + "END"; }
int32_t WholeFileBytes(const Writer& writer) { return static_cast<int32_t>(WholeFile(writer).size()); }

// A write that fails: the lines that stay in the file.
struct WriteFaultCase {
    const char* label;
    const Writer& writer;
    std::function<void()> arm;
    size_t linesKept = 0;
    bool endKept = false;
    int32_t bytesKept = -1;  // bytes lost at the close: the whole file's first bytes that stay
};
PRINTS_LABEL(WriteFaultCase)

const WriteFaultCase kWriteFaultCases[] = {
    {.label = "sales second line",
     .writer = kSales,
     .arm = [] { TarnokFailPrintFAt(2); },
     .linesKept = 1,
     .endKept = false},
    {.label = "sales first line",
     .writer = kSales,
     .arm = [] { TarnokFailPrintFAt(1); },
     .linesKept = 0,
     .endKept = false},
    {.label = "sales END",
     .writer = kSales,
     .arm = [] { TarnokFailPrintFAt(3); },
     .linesKept = 2,
     .endKept = false},
    // The print and the close succeed; the disk shows the loss.
    {.label = "sales lost at the close",
     .writer = kSales,
     .arm = [] { TarnokLoseWritesAt(kSales.file, 1, 0); },
     .bytesKept = 0},
    {.label = "sales lost but its first line",
     .writer = kSales,
     .arm = [] { TarnokLoseWritesAt(kSales.file, 1, static_cast<int32_t>(Lines(kSales, 10, 1).size())); },
     .bytesKept = static_cast<int32_t>(Lines(kSales, 10, 1).size())},
    {.label = "sales loses the D of END",
     .writer = kSales,
     .arm = [] { TarnokLoseWritesAt(kSales.file, 1, WholeFileBytes(kSales) - 1); },
     .bytesKept = WholeFileBytes(kSales) - 1},
    {.label = "inventory second line",
     .writer = kInventory,
     .arm = [] { TarnokFailPrintFAt(2); },
     .linesKept = 1,
     .endKept = false},
    {.label = "inventory END",
     .writer = kInventory,
     .arm = [] { TarnokFailPrintFAt(4); },
     .linesKept = 3,
     .endKept = false},
    {.label = "inventory lost at the close",
     .writer = kInventory,
     .arm = [] { TarnokLoseWritesAt(kInventory.file, 1, 0); },
     .bytesKept = 0},
    {.label = "inventory loses its last line end and END",
     .writer = kInventory,
     .arm = [] { TarnokLoseWritesAt(kInventory.file, 1, WholeFileBytes(kInventory) - 5); },
     .bytesKept = WholeFileBytes(kInventory) - 5},
};

class FailedWrite : public WriterContract, public ::testing::WithParamInterface<WriteFaultCase> {};

TEST_P(FailedWrite, IsReportedAndNothingIsCounted) {
    const WriteFaultCase& c = GetParam();
    Prepare(c.writer);
    options().*c.writer.counter = 10;
    c.arm();
    EXPECT_EQ(Write(c.writer), 1);
    EXPECT_EQ(options().*c.writer.counter, 10);
    EXPECT_EQ(TarnokCurrentWarehouse(), 42);
    EXPECT_FALSE(test::FileExists("Velmora.dat"));
    ExpectOneErrorBox(c.writer.writeFailed);
    const std::string expected = c.bytesKept >= 0
                                     ? WholeFile(c.writer).substr(0, static_cast<size_t>(c.bytesKept))
                                     : Lines(c.writer, 10, c.linesKept) + (c.endKept ? "END" : "");
    EXPECT_EQ(test::FileBytes(c.writer.file), expected);
    EXPECT_EQ(test::CallsOf(host::kHostFileClose).size(), 1u);
    ExpectEveryCursorClosed();
}

TABLE_ROWS(Rows, FailedWrite, kWriteFaultCases);

// The host's close fails, yet every byte, END included, is on the disk: the file is
// delivered and counted, so that the next run does not number its lines again.
class FailedCloseWithEveryByte : public WriterContract, public ::testing::WithParamInterface<WriterCase> {};

TEST_P(FailedCloseWithEveryByte, IsDeliveredAndCounted) {
    const Writer& writer = GetParam().writer;
    Prepare(writer);
    options().*writer.counter = 10;
    TarnokFailCloseAt(1);
    EXPECT_EQ(Write(writer), 0);
    EXPECT_TRUE(test::Boxes().empty());
    EXPECT_EQ(test::FileBytes(writer.file), WholeFile(writer));
    EXPECT_EQ(options().*writer.counter, 10 + static_cast<int>(writer.lines));
    LoadReportOptions(options());
    EXPECT_EQ(options().*writer.counter, 10 + static_cast<int>(writer.lines)) << "saved";
    EXPECT_EQ(TarnokCurrentWarehouse(), 42);
}

TABLE_ROWS(Rows, FailedCloseWithEveryByte, kWriterCases);

// Hosts whose print answers otherwise on success: the lines are counted from the
// format and the values, and the host's answer only for its sign.
struct PrintAnswerCase {
    const char* label;
    const Writer& writer;
    int32_t answer;
};
PRINTS_LABEL(PrintAnswerCase)

const PrintAnswerCase kPrintAnswerCases[] = {
    {.label = "sales, print answers 0", .writer = kSales, .answer = kTarnokPrintFZero},
    {.label = "sales, print counts CR LF", .writer = kSales, .answer = kTarnokPrintFDiskBytes},
    {.label = "inventory, print answers 0", .writer = kInventory, .answer = kTarnokPrintFZero},
    {.label = "inventory, print counts CR LF", .writer = kInventory, .answer = kTarnokPrintFDiskBytes},
};

class PrintAnswer : public WriterContract, public ::testing::WithParamInterface<PrintAnswerCase> {};

TEST_P(PrintAnswer, DeliversAndCountsAsTheCHost) {
    const PrintAnswerCase& c = GetParam();
    Prepare(c.writer);
    options().*c.writer.counter = 10;
    TarnokSetPrintFAnswer(c.answer);
    EXPECT_EQ(Write(c.writer), 0);
    EXPECT_TRUE(test::Boxes().empty());
    EXPECT_EQ(test::FileBytes(c.writer.file), WholeFile(c.writer));
    LoadReportOptions(options());
    EXPECT_EQ(options().*c.writer.counter, 10 + static_cast<int>(c.writer.lines)) << "saved";
}

TABLE_ROWS(Rows, PrintAnswer, kPrintAnswerCases);

// The file that an interrupted run left before this one opens its own, with the
// counter that Velmora.dat holds.
struct PreviousFileCase {
    const char* label;
    const Writer& writer;
    bool optionsFile = true;  // Velmora.dat is there, whole
    int32_t stored = 10;      // its counter
    int first = 10;           // the previous file's lines are numbered from first + 1
    size_t count = 0;         // how many lines (0: as many as the writer exports)
    // The previous file's bytes from its lines, as they are changed.
    std::string (*change)(const std::string& lines) = [](const std::string& lines) { return lines + "END"; };
    bool counted = false;
};
PRINTS_LABEL(PreviousFileCase)

// The previous file's lines: the writer's lines over and over, numbered from first + 1.
std::string PreviousLines(const Writer& writer, int first, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += writer.line(i % writer.lines, first + 1 + static_cast<int>(i));
    return out;
}

// Every occurrence of `from` in the text replaced.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

const PreviousFileCase kPreviousFileCases[] = {
    {.label = "sales, finished and not counted", .writer = kSales, .counted = true},
    {.label = "inventory, finished and not counted", .writer = kInventory, .counted = true},
    {.label = "sales, one line", .writer = kSales, .count = 1, .counted = true},
    {.label = "sales, larger than what is read of it", .writer = kSales, .count = 60, .counted = true},
    {.label = "inventory, larger than what is read of it",
     .writer = kInventory,
     .count = 60,
     .counted = true},
    {.label = "sales, nine-digit numbers",
     .writer = kSales,
     .stored = 99999998,
     .first = 99999998,
     .counted = true},
    {.label = "inventory, nine-digit numbers",
     .writer = kInventory,
     .stored = 99999998,
     .first = 99999998,
     .counted = true},
    {.label = "sales, already counted", .writer = kSales, .stored = 12},
    {.label = "inventory, numbered from another counter", .writer = kInventory, .stored = 9},
    {.label = "sales, no END", .writer = kSales, .change = [](const std::string& lines) { return lines; }},
    {.label = "inventory, a line end after END",
     .writer = kInventory,
     .change = [](const std::string& lines) { return lines + "END\r\n"; }},
    {.label = "sales, only END",
     .writer = kSales,
     .change = [](const std::string&) { return std::string("END"); }},
    {.label = "sales, another JBA number",
     .writer = kSales,
     .change = [](const std::string& lines) { return Replaced(lines, "JBA0001", "JBA0002") + "END"; }},
    {.label = "inventory, another JBA number",
     .writer = kInventory,
     .change = [](const std::string& lines) { return Replaced(lines, "JBA0001 ", "JBA00012") + "END"; }},
    {.label = "sales, its last line damaged",
     .writer = kSales,
     .change = [](const std::string& lines) { return lines.substr(0, lines.size() - 4) + "\r\nEND"; }},
    {.label = "inventory, its first line damaged",
     .writer = kInventory,
     .change = [](const std::string& lines) { return "X" + lines.substr(1) + "END"; }},
    {.label = "sales, its last line's date no date",
     .writer = kSales,
     .change =
         [](const std::string& lines) {
             const size_t last = lines.rfind("R   ", lines.size() - 3);
             return lines.substr(0, last + 4) + "2019O316" + lines.substr(last + 12) + "END";
         }},
    {.label = "sales, numbers that go back",
     .writer = kSales,
     .change = [](const std::string& lines) { return lines + kSales.line(0, 5) + "END"; }},
    {.label = "sales, its first line longer than what is read",
     .writer = kSales,
     .change = [](const std::string& lines) { return std::string(3000, 'R') + lines + "END"; }},
    {.label = "inventory, its last line longer than what is read",
     .writer = kInventory,
     .change = [](const std::string& lines) { return lines + std::string(3000, 'R') + "\r\nEND"; }},
    {.label = "sales, its first line short",
     .writer = kSales,
     .change = [](const std::string& lines) { return "R   12\r\n" + lines + "END"; }},
    {.label = "sales, a last number beyond the counter's range",
     .writer = kSales,
     .change =
         [](const std::string& lines) { return lines.substr(0, lines.size() - 10) + "9999999999\r\nEND"; }},
    {.label = "sales, documents of 2020",
     .writer = kSales,
     .change =
         [](const std::string& lines) {
             return Replaced(Replaced(lines, "2019031", "2020031"), "JBA0001             19",
                             "JBA0001             20") +
                    "END";
         },
     .counted = true},
    {.label = "inventory, Velmora.dat missing",
     .writer = kInventory,
     .optionsFile = false,
     .stored = 0,
     .first = 0},
};

class PreviousFile : public WriterContract, public ::testing::WithParamInterface<PreviousFileCase> {};

TEST_P(PreviousFile, IsCountedOnlyWhenItFinishedTheStoredCounter) {
    const PreviousFileCase& c = GetParam();
    Prepare(c.writer);
    options().*c.writer.counter = c.stored;
    if (c.optionsFile) {
        SaveReportOptions(options());
        LoadReportOptions(options());
    } else {
        DeleteFileA("Velmora.dat");
        LoadReportOptions(options());
        Set(options().JbaNumber, "JBA0001");
        c.writer.select(options());
    }
    const size_t lines = c.count != 0 ? c.count : c.writer.lines;
    CreateDirectoryA(exportfile::kDirectory, nullptr);
    test::WriteFileBytes(c.writer.file, c.change(PreviousLines(c.writer, c.first, lines)));
    // The writer's calls and boxes alone.
    ResetHost();
    Load(c.writer.json);

    EXPECT_EQ(Write(c.writer), 0);
    const int32_t from = c.counted ? c.first + static_cast<int32_t>(lines) : c.stored;
    EXPECT_EQ(test::FileBytes(c.writer.file), Lines(c.writer, from, c.writer.lines) + "END");
    std::vector<std::string> boxes;
    for (const TarnokBox& box : test::Boxes()) boxes.push_back(std::string(box.caption) + " | " + box.text);
    std::vector<std::string> expected;
    if (c.counted) {
        expected.push_back(texts::kNoticeCaption + " | " +
                           texts::PreviousFileCounted(c.writer.file, c.first + 1, from));
    }
    EXPECT_EQ(boxes, expected);
    // Counted, it is saved before the open replaces the file: two saves.
    EXPECT_EQ(test::CallsOf(host::kHostFileWrite).size(), c.counted ? 2u : 1u);
    LoadReportOptions(options());
    EXPECT_EQ(options().*c.writer.counter, from + static_cast<int32_t>(c.writer.lines));
}

TABLE_ROWS(Rows, PreviousFile, kPreviousFileCases);

}  // namespace
