// The inventory writer: VELMORA\INVENTORY.TXT from the simulated host's product cards,
// once per selected warehouse, compared byte for byte. (What both writers promise
// alike, missing tables and failed writes among it: writer_contract_test.cpp.)
#include "report/inventory_export.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "contracts/export_columns.h"
#include "framework/host_interface.h"
#include "hostsim/control/tarnok_control_files.h"
#include "hostsim/control/tarnok_control_tables.h"
#include "report/options_dialog.h"
#include "tests/support/expected_lines.h"
#include "tests/support/host_texts.h"
#include "tests/support/table_rows.h"
#include "tests/support/test_support.h"
#include "tests/support/writer_fixture.h"

namespace {

using test::InventoryLine;

// The report object over a zeroed record: JBA0001, group 1 selected, no warehouse;
// the host's today is 5 June 2019 and its current warehouse 42.
class InventoryExport : public test::WriterFixture {
  protected:
    void SetUp() override {
        WriterFixture::SetUp();
        // The date text is day, month, year: 05062019 becomes 20190605 in the date column.
        ASSERT_EQ(TarnokSetToday("05062019"), 1);
        TarnokSetCurrentWarehouse(42);
        Set(options().JbaNumber, "JBA0001");
        // Cards whose JSON names no group are exported under this single selection, so tests that
        // are not about groups can leave the group out.
        options().GroupSelected[1] = 1;
    }
};

// One card in warehouse 1: every column from its source.
struct ColumnCase {
    // The defaults describe one plain card and the line it gives. A row overrides what it is
    // about, together with the column that changes with it.
    const char* label;
    const char* stock = "2500";
    // The stock divided by 1000 with the fraction dropped toward zero, then filled with zeros to
    // five characters, sign included. -2500 gives -2 and so -0002, while -999 gives 0 without a
    // sign. Five is a minimum: -2147483648 prints as -2147483 and makes the line longer.
    const char* stockColumn = "00002";
    const char* ean = "5901234123457";
    // The field in the record has 21 bytes. The row of 21 letters fills them all and leaves no
    // NUL, and the writer must then stop after 20 characters instead of running into the next
    // member.
    const char* jba = "JBA0001";
    const char* jbaColumn = "JBA0001";
    const char* today = "05062019";
    // The year less 2000, printed without a leading zero: 2019 gives 19 and 2009 gives 9, which
    // makes the line one character shorter.
    const char* yearColumn = "19";
    const char* dateColumn = "20190605";
};
PRINTS_LABEL(ColumnCase)

const ColumnCase kColumnCases[] = {
    {.label = "plain card"},
    {.label = "stock -2500", .stock = "-2500", .stockColumn = "-0002"},
    {.label = "stock 999", .stock = "999", .stockColumn = "00000"},
    {.label = "stock -999", .stock = "-999", .stockColumn = "00000"},
    {.label = "stock 0 is exported", .stock = "0", .stockColumn = "00000"},
    {.label = "stock beyond five digits", .stock = "-2147483648", .stockColumn = "-2147483"},
    {.label = "empty EAN", .ean = ""},
    {.label = "51-character EAN printed whole", .ean = "123456789012345678901234567890123456789012345678901"},
    {.label = "JBA number of 8 characters", .jba = "ABCDEFGH", .jbaColumn = "ABCDEFGH"},
    {.label = "JBA number of 15 characters moves the date",
     .jba = "ABCDEFGHIJKLMNO",
     .jbaColumn = "ABCDEFGHIJKLMNO"},
    {.label = "empty JBA number", .jba = "", .jbaColumn = ""},
    {.label = "unterminated JBA number stops at 20",
     .jba = "ABCDEFGHIJKLMNOPQRSTU",
     .jbaColumn = "ABCDEFGHIJKLMNOPQRST"},
    {.label = "a run in 2009", .today = "31122009", .yearColumn = "9", .dateColumn = "20091231"},
};

class InventoryColumn : public InventoryExport, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(InventoryColumn, ComesFromItsSource) {
    const ColumnCase& c = GetParam();
    // The JSON's own date replaces the one from SetUp. Warehouse 2 holds a different stock and is
    // not selected, so a writer that read the wrong warehouse would print 00007.
    Load(std::string("{\"today\": \"") + c.today + "\", \"cards\": [{\"ean\": \"" + c.ean +
         "\", \"stock\": {\"1\": " + c.stock + ", \"2\": 7000}}]}");
    options().WarehouseSelected[1] = 1;
    Set(options().JbaNumber, c.jba);
    ASSERT_EQ(WriteInventoryFile(report()), 0);
    // The record starts zeroed, so the first line carries counter 1. The whole file is compared,
    // which also fixes that nothing, not even a line end, follows END.
    EXPECT_EQ(test::FileBytes(exportfile::kInventoryFileName), InventoryLine({.ean = c.ean,
                                                                              .stock = c.stockColumn,
                                                                              .year = c.yearColumn,
                                                                              .counter = 1,
                                                                              .jba = c.jbaColumn,
                                                                              .date = c.dateColumn}) +
                                                                   "END");
}

TABLE_ROWS(Rows, InventoryColumn, kColumnCases);

// A run on a day whose year has one or two digits after 2000: the line's full width.
struct WidthCase {
    const char* label;
    const char* today;
    size_t length;  // before CR LF
};
PRINTS_LABEL(WidthCase)

const WidthCase kWidthCases[] = {
    {.label = "88 characters in 2019", .today = "05062019", .length = 88},
    {.label = "87 characters in 2009", .today = "05062009", .length = 87},
};

class InventoryWidth : public InventoryExport, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(InventoryWidth, OfAFullLine) {
    const WidthCase& c = GetParam();
    Load(std::string("{\"today\": \"") + c.today + "\", \"cards\": [{\"stock\": {\"0\": 1000}}]}");
    // Warehouse 0 is a real number that can be selected, so the loop over warehouses has to start
    // there and not at 1.
    options().WarehouseSelected[0] = 1;
    ASSERT_EQ(WriteInventoryFile(report()), 0);
    const std::string bytes = test::FileBytes(exportfile::kInventoryFileName);
    // The line, then 2 bytes for CR LF and 3 for END: 88 + 2 + 3 = 93 in 2019.
    ASSERT_EQ(bytes.size(), c.length + 2 + 3);
    EXPECT_EQ(bytes.substr(c.length), "\r\nEND");
}

TABLE_ROWS(Rows, InventoryWidth, kWidthCases);

// Cards over the selected warehouses: which lines, in which order.
struct Expected {
    const char* ean;
    const char* stockColumn;
};
// A set of cards, the selections made in the record, and the lines that must come out in this
// order. Line counters are not listed, as the test numbers the lines itself.
struct SelectionCase {
    const char* label;
    const char* json;
    std::function<void(ReportOptions&)> options;
    // Sets up a failure of the simulated host. It is called last before the writer, because the
    // failure is given as the number of a call.
    std::function<void()> arm;
    std::vector<Expected> expected;
    // Attempts, so the open that fails is counted too: when the second one fails the number is 2,
    // although only one warehouse gave lines.
    int cursorOpens;
};
PRINTS_LABEL(SelectionCase)

const char kThreeCards[] = R"({"cards": [
    {"ean": "A1", "stock": {"2": 2000, "5": 5000, "8": 8000, "100": 1000}},
    {"ean": "A2", "stock": {"5": -5000}},
    {"ean": "A3", "stock": {"2": 2500, "8": 8500}}]})";

// Warehouses are visited in ascending order, and a card with no stock entry for the warehouse is
// still written, with 00000. A cursor that fails to open or to step ends the loop quietly: the
// writer still answers 0 and END still closes the file. That is unlike a failed line, which has
// its own test below.
const SelectionCase kSelectionCases[] = {
    {.label = "warehouses 2 and 5: each block with its own stock",
     .json = kThreeCards,
     .options = [](ReportOptions& o) { o.WarehouseSelected[2] = o.WarehouseSelected[5] = 1; },
     .arm = [] {},
     .expected = {{"A1", "00002"},
                  {"A2", "00000"},
                  {"A3", "00002"},
                  {"A1", "00005"},
                  {"A2", "-0005"},
                  {"A3", "00000"}},
     .cursorOpens = 2},
    {.label = "no warehouse selected: no cursor at all",
     .json = kThreeCards,
     .options = [](ReportOptions&) {},
     .arm = [] {},
     .expected = {},
     .cursorOpens = 0},
    {.label = "only warehouse 100 selected: warehouse numbers stop at 99",
     .json = kThreeCards,
     .options = [](ReportOptions& o) { o.WarehouseSelected[100] = 1; },
     .arm = [] {},
     .expected = {},
     .cursorOpens = 0},
    {.label = "a cursor that does not open ends the warehouse loop",
     .json = kThreeCards,
     .options =
         [](ReportOptions& o) {
             // Warehouse 8 is the witness: A1 and A3 have stock there, so lines with 00008 would
             // show that the loop had gone on after the failed open.
             o.WarehouseSelected[2] = o.WarehouseSelected[5] = o.WarehouseSelected[8] = 1;
         },
     .arm = [] { TarnokFailCursorOpenAt(2); },
     .expected = {{"A1", "00002"}, {"A2", "00000"}, {"A3", "00002"}},
     .cursorOpens = 2},
    {.label = "a cursor step giving 0 ends the warehouse loop after that warehouse",
     .json = kThreeCards,
     .options =
         [](ReportOptions& o) {
             o.WarehouseSelected[2] = o.WarehouseSelected[5] = o.WarehouseSelected[8] = 1;
         },
     .arm = [] { TarnokCursorNextZeroAt(6); },  // 4 steps in warehouse 2, A1 of warehouse 5, then 0
     .expected = {{"A1", "00002"}, {"A2", "00000"}, {"A3", "00002"}, {"A1", "00005"}},
     .cursorOpens = 2},
    {.label = "skip rules: flag word, invalid EAN under EanOnly, unselected or out-of-range group",
     .json = R"({"cards": [
        {"ean": "5901234123457", "flagWord": 0, "stock": {"3": 1000}},
        {"ean": "5901234123458", "stock": {"3": 2000}},
        {"ean": "4006381333931", "group": 2, "stock": {"3": 3000}},
        {"ean": "4006381333931", "group": 451, "stock": {"3": 4000}},
        {"ean": "4006381333931", "group": -1, "stock": {"3": 5000}},
        {"ean": "96385074", "flagWord": -1, "stock": {"3": 6000}}]})",
     .options =
         [](ReportOptions& o) {
             // Group 451 would read the counter behind the array and group -1 the last warehouse
             // entry before it. Both are set nonzero, so without a range check those two cards
             // would pass as selected. Of the six cards only the last is left: its code is valid,
             // its group is selected and its flag word is not 0.
             o.EanOnly = 1;
             o.WarehouseSelected[3] = 1;
             o.WarehouseSelected[100] = 1;  // just before GroupSelected[0]
             o.SalesLineCounter = 1;        // just after GroupSelected[450]
         },
     .arm = [] {},
     .expected = {{"96385074", "00006"}},
     .cursorOpens = 1},
    {.label = "an EAN code without NUL up to the card's end is read no further",
     .json =
         R"({"cards": [{"fill": {"from": 123, "char": "8"}}, {"ean": "96385074", "stock": {"3": 1000}}]})",
     .options =
         [](ReportOptions& o) {
             // With EanOnly set, the code of every card is examined. The first card's code runs on
             // in 8s to the end of the card, so the check has to be bounded by the card and reject
             // it, and then go on to the second.
             o.EanOnly = 1;
             o.WarehouseSelected[3] = 1;
         },
     .arm = [] {},
     .expected = {{"96385074", "00001"}},
     .cursorOpens = 1},
};

class InventorySelection : public InventoryExport, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(InventorySelection, CardsPassTheFiltersWarehouseByWarehouse) {
    const SelectionCase& c = GetParam();
    Load(c.json);
    c.options(options());
    // Starting at 300 shows that numbering continues from the stored counter: the first line is
    // 301, and the last number used must be back in the record afterwards.
    options().InventoryLineCounter = 300;
    c.arm();
    std::string expected;
    int counter = 300;
    for (const Expected& e : c.expected)
        expected += InventoryLine({.ean = e.ean, .stock = e.stockColumn, .counter = ++counter});
    ASSERT_EQ(WriteInventoryFile(report()), 0);
    EXPECT_EQ(test::FileBytes(exportfile::kInventoryFileName), expected + "END");
    EXPECT_EQ(options().InventoryLineCounter, counter);
    EXPECT_EQ(static_cast<int>(test::CallsOf(host::kHostCursorOpen).size()), c.cursorOpens);
    ExpectEveryCursorClosed();
    // 42 is not among the selected warehouses, so finding it here means that the writer, which
    // changes the current warehouse for each block, has put the old one back.
    EXPECT_EQ(TarnokCurrentWarehouse(), 42);
    EXPECT_EQ(TarnokCurrentWarehouseIntact(), 1) << "nothing beyond its 16 bits is written";
    // The record is saved after the counter was raised, so the file on disk must equal the record
    // in memory, new counter included.
    EXPECT_EQ(test::FileBytes("Velmora.dat"), test::RecordBytes(options()));
    EXPECT_TRUE(test::Boxes().empty());
}

TABLE_ROWS(Rows, InventorySelection, kSelectionCases);

// A line that fails ends the file where it is: no further card, and no further
// warehouse, is read into a file that already counts as failed.
TEST_F(InventoryExport, AFailedLineEndsTheFileBeforeTheNextWarehouse) {
    Load(kThreeCards);
    options().WarehouseSelected[2] = options().WarehouseSelected[5] = 1;
    options().InventoryLineCounter = 300;
    // The second print is the line of A2 in warehouse 2, so exactly one good line is in the file
    // before the failure.
    TarnokFailPrintFAt(2);
    EXPECT_EQ(WriteInventoryFile(report()), 1);
    EXPECT_EQ(test::CallsOf(host::kHostFilePrintF).size(), 2u) << "no line after the failed one, no END";
    EXPECT_EQ(test::CallsOf(host::kHostCursorOpen).size(), 1u) << "warehouse 5 is not visited";
    ExpectEveryCursorClosed();
    EXPECT_EQ(test::FileBytes(exportfile::kInventoryFileName),
              InventoryLine({.ean = "A1", .stock = "00002", .counter = 301}));
    EXPECT_EQ(options().InventoryLineCounter, 300);
    EXPECT_EQ(TarnokCurrentWarehouse(), 42);
    ASSERT_EQ(test::Boxes().size(), 1u);
    EXPECT_EQ(test::Boxes()[0].text, texts::kInventoryWriteFailed);
}

TEST_F(InventoryExport, TodayIsAskedOnceAndEachCardFollowsTheCurrentWarehouse) {
    Load(kThreeCards);
    options().WarehouseSelected[2] = options().WarehouseSelected[5] = 1;
    ASSERT_EQ(WriteInventoryFile(report()), 0);
    EXPECT_EQ(test::CallsOf(host::kHostToday).size(), 1u);
    EXPECT_EQ(test::CallsOf(host::kHostSplitDate).size(), 1u);
    const auto tables = test::CallsOf(host::kHostTable);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].args[0], 49u);
    const auto setups = test::CallsOf(host::kHostTableSetup);
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].args[1], 255u);
    // Checked for the cursor keys of both warehouses; the third argument is left out of the
    // comparison.
    for (const TarnokCall& key : test::CallsOf(host::kHostCursorKey)) {
        EXPECT_EQ(key.args[0], 4u);
        EXPECT_EQ(key.args[1], 0u);
        EXPECT_EQ(key.args[3], 0u);
    }
    const auto opens = test::CallsOf(host::kHostFileOpen);
    ASSERT_GE(opens.size(), 1u);
    // Recorded arguments are plain 32-bit words, so a text argument has to be turned back into a
    // pointer. It is read after the writer has returned, which works because the text is still in
    // place then.
    EXPECT_STREQ(reinterpret_cast<const char*>(opens[0].args[0]), exportfile::kInventoryFileName);
    EXPECT_STREQ(reinterpret_cast<const char*>(opens[0].args[1]), "wt");
    EXPECT_EQ(std::vector<uint32_t>(opens[0].args + 2, opens[0].args + 5),
              (std::vector<uint32_t>{64, 0, 0xFFFFFFFF}));
}

}  // namespace
