// The inventory writer: VELMORA\INVENTORY.TXT from the simulated host's product cards,
// once per selected warehouse, compared byte for byte, and its ways out.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/host_interface.h"
#include "host_texts.h"
#include "hostsim/control/tarnok_control_files.h"
#include "hostsim/control/tarnok_control_tables.h"
#include "report/options_dialog.h"
#include "test_support.h"
#include "writer_fixture.h"

namespace {

// Runs the inventory writer against the simulated host and compares the resulting file byte for
// byte. A test loads cards as JSON, selects warehouses and groups in the options, may arm a host
// fault, calls WriteInventoryFile and then looks at the file, the saved options, the recorded host
// calls and the message boxes. Line builds the expected rows independently of the writer. Tests
// that loop over cases call SetUp again and use a directory of their own per case, because
// options, counters and files would otherwise carry over. The path is relative to that directory.
constexpr char kInventoryFile[] = "VELMORA\\INVENTORY.TXT";

// A data line from its column texts, with CR LF.
std::string Line(const std::string& ean, const std::string& stock, const std::string& year, int counter,
                 const std::string& jba, const std::string& date) {
    // The EAN is right-aligned in 50 columns and the JBA number left-aligned in 11. These are
    // minimum widths, so longer text is kept and pushes the rest along: 15 characters of JBA
    // number move the date by four columns.
    return "R   " + test::Printf("%50s", ean.c_str()) + stock + year + test::Printf("%08d", counter) +
           test::Printf("%-11s", jba.c_str()) + date + "\r\n";
}

// The report object over a zeroed record: JBA0001, group 1 selected, no warehouse;
// the host's today is 5 June 2019 and its current warehouse 42.
class InventoryExport : public test::WriterFixture {
  protected:
    // The base fixture goes first, and the values set here build on its state. The tests also call
    // this method themselves between cases.
    void SetUp() override {
        WriterFixture::SetUp();
        ASSERT_EQ(TarnokSetToday("05062019"), 1);
        // The tests expect 42 again after a run, whether it succeeds or fails, so this warehouse
        // is not among those they select.
        TarnokSetCurrentWarehouse(42);
        Set(options().JbaNumber, "JBA0001");
        // Sample cards that name no group are exported with only this group selected.
        options().GroupSelected[1] = 1;
    }
};

// One card in warehouse 1: every column from its source.
struct ColumnCase {
    // The defaults below describe a plain card, so a row states only what differs from it.
    const char* label;
    // JSON text of the stock in thousandths: the writer divides by 1000 and drops the fraction, so
    // 2500 becomes 2.
    const char* stock = "2500";
    // Five digits with leading zeros, where a minus sign takes one place: -2500 gives -0002. Since
    // -999 becomes plain 0, no sign is left. The lowest 32-bit stock gives -2147483 and widens the
    // column.
    const char* stockColumn = "00002";
    const char* ean = "5901234123457";
    const char* jba = "JBA0001";
    const char* jbaColumn = "JBA0001";
    const char* today = "05062019";
    // The year within the century without a leading zero, so 2009 yields the single character 9,
    // while the date column still has all four digits.
    const char* yearColumn = "19";
    const char* dateColumn = "20190605";
};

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

TEST_F(InventoryExport, EveryColumnComesFromItsSource) {
    for (const ColumnCase& c : kColumnCases) {
        SCOPED_TRACE(c.label);
        // gtest has run SetUp once for the whole test. Running it again per row brings the line
        // counter back, and the expected line always has number 1.
        SetUp();
        // The row's index comes from its address, which works because the loop variable is a
        // reference into the array.
        test::ScopedWorkDir dir(std::string("inventory_columns_") + std::to_string(&c - kColumnCases));
        // Warehouse 2 holds 7000 but is not selected, so a stock taken from the wrong warehouse
        // would show as 00007. The date in the JSON replaces the one from SetUp.
        Load(std::string("{\"today\": \"") + c.today + "\", \"cards\": [{\"ean\": \"" + c.ean +
             "\", \"stock\": {\"1\": " + c.stock + ", \"2\": 7000}}]}");
        options().WarehouseSelected[1] = 1;
        Set(options().JbaNumber, c.jba);
        ASSERT_EQ(report().WriteInventoryFile(), 0);
        // The closing END has no line break after it.
        EXPECT_EQ(test::FileBytes(kInventoryFile),
                  Line(c.ean, c.stockColumn, c.yearColumn, 1, c.jbaColumn, c.dateColumn) + "END");
    }
}

// The columns add up to 4 + 50 + 5 + 2 + 8 + 11 + 8 = 88 characters; a one-digit year leaves 87.
// The card has no EAN, and its column is still 50 wide.
TEST_F(InventoryExport, FullWidthLineIs88CharactersAnd87In2009) {
    for (const char* today : {"05062019", "05062009"}) {
        SCOPED_TRACE(today);
        SetUp();
        test::ScopedWorkDir dir(std::string("inventory_width_") + today);
        Load(std::string("{\"today\": \"") + today + "\", \"cards\": [{\"stock\": {\"0\": 1000}}]}");
        options().WarehouseSelected[0] = 1;
        ASSERT_EQ(report().WriteInventoryFile(), 0);
        const std::string bytes = test::FileBytes(kInventoryFile);
        // Positions 4 to 7 of the host date hold the year, so the test for 0, 0 and 9 singles out
        // 2009 from 2019.
        const size_t length = today[7] == '9' && today[6] == '0' && today[5] == '0' ? 87 : 88;
        // Two bytes for CR LF and three for END follow the single line.
        ASSERT_EQ(bytes.size(), length + 2 + 3);
        EXPECT_EQ(bytes.substr(length), "\r\nEND");
    }
}

// Cards over the selected warehouses: which lines, in which order.
struct Expected {
    const char* ean;
    const char* stockColumn;
};
struct SelectionCase {
    const char* label;
    const char* json;
    // Changes the options after SetUp and Load, on top of the defaults from the fixture.
    std::function<void(ReportOptions&)> options;
    // Sets up a host fault right before the writer runs, so that the calls it counts are the
    // writer's own.
    std::function<void()> arm;
    std::vector<Expected> expected;
    // Counts attempts, including one that fails: with the second open failing the number is 2, and
    // warehouse 8 is never tried.
    int cursorOpens;
};

// A card without an entry for a warehouse counts as stock 0 there and still gets a line, such as
// A2 in warehouse 2.
const char kThreeCards[] = R"({"cards": [
    {"ean": "A1", "stock": {"2": 2000, "5": 5000, "8": 8000, "100": 1000}},
    {"ean": "A2", "stock": {"5": -5000}},
    {"ean": "A3", "stock": {"2": 2500, "8": 8500}}]})";

const SelectionCase kSelectionCases[] = {
    {"warehouses 2 and 5: each block with its own stock",
     kThreeCards,
     [](ReportOptions& o) { o.WarehouseSelected[2] = o.WarehouseSelected[5] = 1; },
     [] {},
     {{"A1", "00002"}, {"A2", "00000"}, {"A3", "00002"}, {"A1", "00005"}, {"A2", "-0005"}, {"A3", "00000"}},
     2},
    {"no warehouse selected: no cursor at all", kThreeCards, [](ReportOptions&) {}, [] {}, {}, 0},
    {"only warehouse 100 selected: warehouse numbers stop at 99",
     kThreeCards,
     [](ReportOptions& o) { o.WarehouseSelected[100] = 1; },
     [] {},
     {},
     0},
    {"a cursor that does not open ends the warehouse loop",
     kThreeCards,
     [](ReportOptions& o) { o.WarehouseSelected[2] = o.WarehouseSelected[5] = o.WarehouseSelected[8] = 1; },
     [] { TarnokFailCursorOpenAt(2); },
     {{"A1", "00002"}, {"A2", "00000"}, {"A3", "00002"}},
     2},
    {"a cursor step giving 0 ends the warehouse loop after that warehouse",
     kThreeCards,
     [](ReportOptions& o) { o.WarehouseSelected[2] = o.WarehouseSelected[5] = o.WarehouseSelected[8] = 1; },
     [] { TarnokCursorNextZeroAt(6); },  // 4 steps in warehouse 2, A1 of warehouse 5, then 0
     {{"A1", "00002"}, {"A2", "00000"}, {"A3", "00002"}, {"A1", "00005"}},
     2},
    {"skip rules: flag word, invalid EAN under EanOnly, unselected or out-of-range group",
     R"({"cards": [
        {"ean": "5901234123457", "flagWord": 0, "stock": {"3": 1000}},
        {"ean": "5901234123458", "stock": {"3": 2000}},
        {"ean": "4006381333931", "group": 2, "stock": {"3": 3000}},
        {"ean": "4006381333931", "group": 451, "stock": {"3": 4000}},
        {"ean": "4006381333931", "group": -1, "stock": {"3": 5000}},
        {"ean": "96385074", "flagWord": -1, "stock": {"3": 6000}}]})",
     [](ReportOptions& o) {
         // With EanOnly set, 5901234123458 is dropped because its check digit should be 7, while
         // the eight-digit 96385074 is valid. Of the six cards only that last one remains, and its
         // flag word of -1 shows that any non-zero value tested here passes.
         o.EanOnly = 1;
         o.WarehouseSelected[3] = 1;
         // The cells on both sides of the group flags are set to 1. A lookup without a range check
         // would find group -1 or 451 selected and export those cards.
         o.WarehouseSelected[100] = 1;  // just before GroupSelected[0]
         o.SalesLineCounter = 1;        // just after GroupSelected[450]
     },
     [] {},
     {{"96385074", "00006"}},
     1},
    {"an EAN code without NUL up to the card's end is read no further",
     R"({"cards": [{"fill": {"from": 123, "char": "8"}}, {"ean": "96385074", "stock": {"3": 1000}}]})",
     [](ReportOptions& o) {
         // The check makes the writer read the EAN text. The first card has no NUL from byte 123
         // to the end of its record, and reading beyond that would hit the guard page.
         o.EanOnly = 1;
         o.WarehouseSelected[3] = 1;
     },
     [] {},
     {{"96385074", "00001"}},
     1},
};

TEST_F(InventoryExport, CardsPassTheFiltersWarehouseByWarehouse) {
    for (const SelectionCase& c : kSelectionCases) {
        SCOPED_TRACE(c.label);
        SetUp();
        test::ScopedWorkDir dir(std::string("inventory_selection_") + std::to_string(&c - kSelectionCases));
        Load(c.json);
        c.options(options());
        // A start other than 0 shows that numbering goes on from the stored counter: the first
        // line is 00000301.
        options().InventoryLineCounter = 300;
        c.arm();
        std::string expected;
        int counter = 300;
        // The counter rises only for expected lines, so skipped cards must not use up a number.
        for (const Expected& e : c.expected)
            expected += Line(e.ean, e.stockColumn, "19", ++counter, "JBA0001", "20190605");
        // The result is 0 even when a cursor fails to open or a step gives 0; the warehouses end
        // early, but the file still gets its END.
        ASSERT_EQ(report().WriteInventoryFile(), 0);
        EXPECT_EQ(test::FileBytes(kInventoryFile), expected + "END");
        EXPECT_EQ(options().InventoryLineCounter, counter);
        EXPECT_EQ(static_cast<int>(test::CallsOf(host::kHostCursorOpen).size()), c.cursorOpens);
        ExpectEveryCursorClosed();
        EXPECT_EQ(TarnokCurrentWarehouse(), 42);
        // The options file must be the memory image of the options after the run, so saving has to
        // follow the counter update.
        EXPECT_EQ(test::FileBytes("Velmora.dat"),
                  std::string(reinterpret_cast<const char*>(&options()), sizeof(ReportOptions)));
        EXPECT_TRUE(test::Boxes().empty());
    }
}

TEST_F(InventoryExport, TodayIsAskedOnceAndEachCardFollowsTheCurrentWarehouse) {
    test::ScopedWorkDir dir("inventory_calls");
    Load(kThreeCards);
    options().WarehouseSelected[2] = options().WarehouseSelected[5] = 1;
    ASSERT_EQ(report().WriteInventoryFile(), 0);
    // Six lines are written here, three cards for two warehouses, and the date is still fetched
    // and split only once.
    EXPECT_EQ(test::CallsOf(host::kHostToday).size(), 1u);
    EXPECT_EQ(test::CallsOf(host::kHostSplitDate).size(), 1u);
    const auto tables = test::CallsOf(host::kHostTable);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].args[0], 49u);
    const auto setups = test::CallsOf(host::kHostTableSetup);
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].args[1], 255u);
    // Argument 2 is left out of the comparison, as it is the address of the key record.
    for (const TarnokCall& key : test::CallsOf(host::kHostCursorKey)) {
        EXPECT_EQ(key.args[0], 4u);
        EXPECT_EQ(key.args[1], 0u);
        EXPECT_EQ(key.args[3], 0u);
    }
    // Opening the options file may be recorded as well, so only the first open is examined.
    const auto opens = test::CallsOf(host::kHostFileOpen);
    ASSERT_GE(opens.size(), 1u);
    // Recorded arguments are 32-bit numbers, and a path is kept as its address. It is followed
    // after the run, so the text must still exist then.
    EXPECT_STREQ(reinterpret_cast<const char*>(opens[0].args[0]), kInventoryFile);
    EXPECT_STREQ(reinterpret_cast<const char*>(opens[0].args[1]), "wt");
    EXPECT_EQ(std::vector<uint32_t>(opens[0].args + 2, opens[0].args + 5),
              (std::vector<uint32_t>{64, 0, 0xFFFFFFFF}));
}

TEST_F(InventoryExport, CountersContinueAcrossRunsThroughTheOptionsFile) {
    test::ScopedWorkDir dir("inventory_two_runs");
    Load(R"({"cards": [{"ean": "A1", "stock": {"0": 1000}}, {"ean": "A2", "stock": {"0": 2000}}]})");
    options().WarehouseSelected[0] = 1;
    options().SalesLineCounter = 17;
    ASSERT_EQ(report().WriteInventoryFile(), 0);
    // A second object over zeroed memory knows nothing of the first run, so its counters, JBA
    // number and warehouse selection can come only from the options file.
    alignas(4) unsigned char next[sizeof(CExportVelmora)] = {};
    auto& second = *reinterpret_cast<CExportVelmora*>(next);
    second.LoadReportOptions();
    EXPECT_EQ(second.options().InventoryLineCounter, 2);
    // The inventory run must carry the sales counter through unchanged.
    EXPECT_EQ(second.options().SalesLineCounter, 17);
    ASSERT_EQ(second.WriteInventoryFile(), 0);
    // Numbers 3 and 4 continue the first run, whose lines are gone because the file is written
    // anew and not appended to.
    EXPECT_EQ(test::FileBytes(kInventoryFile), Line("A1", "00001", "19", 3, "JBA0001", "20190605") +
                                                   Line("A2", "00002", "19", 4, "JBA0001", "20190605") +
                                                   "END");
}

TEST_F(InventoryExport, AMissingTableIsReportedAndNothingIsTouched) {
    test::ScopedWorkDir dir("inventory_missing");
    ASSERT_EQ(TarnokSetTableMissing(49, 1), 1);
    EXPECT_EQ(report().WriteInventoryFile(), 1);
    const auto boxes = test::Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, texts::kErrorCaption);
    EXPECT_EQ(boxes[0].text, texts::kTableMissing);
    EXPECT_EQ(boxes[0].flags, 1u);
    // The table is looked up before the directory is created and before the current warehouse is
    // asked for, so this exit has nothing to undo.
    EXPECT_FALSE(test::FileExists("VELMORA"));
    EXPECT_FALSE(test::FileExists("Velmora.dat"));
    EXPECT_TRUE(test::CallsOf(host::kHostCurrentWarehouse).empty());
    EXPECT_EQ(TarnokCurrentWarehouse(), 42);
}

TEST_F(InventoryExport, AnUnopenableFileLeavesTheWarehouseAndSavesNothing) {
    test::ScopedWorkDir dir("inventory_unopenable");
    Load(kThreeCards);
    options().WarehouseSelected[2] = 1;
    TarnokFailOpenAt(kInventoryFile, 1);
    EXPECT_EQ(report().WriteInventoryFile(), 1);
    // Unlike a missing table or a failed write, a file that cannot be opened gives only the return
    // value 1.
    EXPECT_TRUE(test::Boxes().empty());
    EXPECT_FALSE(test::FileExists(kInventoryFile));
    EXPECT_FALSE(test::FileExists("Velmora.dat"));
    EXPECT_TRUE(test::CallsOf(host::kHostCursorOpen).empty());
    EXPECT_EQ(TarnokCurrentWarehouse(), 42);
}

TEST_F(InventoryExport, AFailedWriteIsReportedAndNothingIsCounted) {
    // The counter starts at 7, so the first line has number 8. A2 has no stock in warehouse 2 and
    // gets zeros.
    const std::string first = Line("A1", "00002", "19", 8, "JBA0001", "20190605");
    const std::string second = Line("A2", "00000", "19", 9, "JBA0001", "20190605");
    const struct {
        const char* label;
        std::function<void()> arm;
        // What remains on disk: text printed before the fault stays, and the file is not removed.
        std::string kept;
    } cases[] = {
        {"second line", [] { TarnokFailPrintFAt(2); }, first},
        {"the END", [] { TarnokFailPrintFAt(4); },
         first + second + Line("A3", "00002", "19", 10, "JBA0001", "20190605")},
        {"the close", [] { TarnokFailCloseAt(1); },
         first + second + Line("A3", "00002", "19", 10, "JBA0001", "20190605") + "END"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        test::ScopedWorkDir dir(std::string("inventory_write_fault_") + std::to_string(&c - cases));
        Load(kThreeCards);
        options().WarehouseSelected[2] = 1;
        options().InventoryLineCounter = 7;
        c.arm();
        EXPECT_EQ(report().WriteInventoryFile(), 1);
        // The file already holds lines from number 8 on, but the counter stays at 7 and the
        // options are not saved. The next run uses the same numbers again.
        EXPECT_EQ(options().InventoryLineCounter, 7);
        EXPECT_EQ(TarnokCurrentWarehouse(), 42);
        EXPECT_FALSE(test::FileExists("Velmora.dat"));
        const auto boxes = test::Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, texts::kErrorCaption);
        EXPECT_EQ(boxes[0].text, texts::kInventoryWriteFailed);
        EXPECT_EQ(boxes[0].flags, 1u);
        EXPECT_EQ(test::FileBytes(kInventoryFile), c.kept);
        ExpectEveryCursorClosed();
        // Disarms the fault so that it cannot strike in the next case or a later test.
        TarnokClearFileFaults();
    }
}

}  // namespace
