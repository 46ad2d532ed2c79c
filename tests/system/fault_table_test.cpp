// Faults of the host, its files and its tables, injected one per row into a whole
// report run through the real velmora.dll: what the user is told, which files exist
// with which bytes, and what Velmora.dat holds afterwards. No row may lose a line: no
// line is numbered that was not delivered, and no stored counter goes backwards except
// through a reset that the module announces.
//
// A fault may also be a host exception: a service that throws (the host's menu catches
// it around the run). The run then ends where it was, the module gives back what it
// held, and nothing more is written or saved.
//
// Also every host entry missing in turn, answered with Abort, with Retry then Abort,
// and with Ignore; a module that loads on stubs must go through its whole life.
#include <gtest/gtest.h>
#include <share.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "contracts/export_columns.h"
#include "contracts/host_codes.h"
#include "contracts/report_options.h"
#include "framework/host_entries.h"
#include "framework/host_interface.h"
#include "hostsim/control/tarnok_control_files.h"
#include "hostsim/control/tarnok_control_tables.h"
#include "hostsim/control/tarnok_control_throw.h"
#include "tests/support/host_fixture.h"
#include "tests/support/host_texts.h"
#include "tests/support/table_rows.h"
#include "tests/support/test_support.h"

namespace {

using namespace texts;

// One sales document of 10 November 2026 with three equal lines, three equal product
// cards with stock in warehouse 1. Today is 18 December 2026 (the host's date form).
constexpr char kShop[] = R"({
  "today": "18122026",
  "currentWarehouse": 3,
  "headers": [ {"number": "FV 7/2026", "date": "10112026", "key": 5,
                "lines": [ {"ean": "5901234123457", "quantity": 2500, "amount": 12345.99, "group": 2, "warehouse": 1},
                           {"ean": "5901234123457", "quantity": 2500, "amount": 12345.99, "group": 2, "warehouse": 1},
                           {"ean": "5901234123457", "quantity": 2500, "amount": 12345.99, "group": 2, "warehouse": 1} ] } ],
  "cards": [ {"ean": "5901234123457", "group": 2, "stock": {"1": 4000}},
             {"ean": "5901234123457", "group": 2, "stock": {"1": 4000}},
             {"ean": "5901234123457", "group": 2, "stock": {"1": 4000}} ]
})";

// The columns of the shop's lines before the JBA number, and the year column.
const std::string kEan = "5901234123457";
const std::string kSalesFront = "R   " + std::string("20261110") + "00007" +
                                std::string(50 - kEan.size(), ' ') + kEan + "+" + "00002" + "0000000123";
const std::string kInventoryFront = "R   " + std::string(50 - kEan.size(), ' ') + kEan + "00004" + "26";
constexpr char kDefaultJba[] = "JBA-7";

constexpr char kOptionsFile[] = "Velmora.dat";

// A box as caption | text | flags.
std::string Box(const std::string& caption, const std::string& text) {
    return caption + " | " + text + " | 1";
}

// The JBA number as a line carries it: padded to its width.
std::string Padded(const std::string& jba, size_t width) {
    return jba.size() < width ? jba + std::string(width - jba.size(), ' ') : jba;
}

// Sales lines numbered first..last, then END when the file is complete.
std::string Sales(int64_t first, int64_t last, bool end, const std::string& jba = kDefaultJba) {
    std::string out;
    for (int64_t n = first; n <= last; ++n) {
        char number[16];
        snprintf(number, sizeof(number), "%08lld", static_cast<long long>(n));
        out += kSalesFront + Padded(jba, 20) + "26" + number + "\r\n";
    }
    return end ? out + "END" : out;
}
std::string Inventory(int64_t first, int64_t last, bool end, const std::string& jba = kDefaultJba) {
    std::string out;
    for (int64_t n = first; n <= last; ++n) {
        char number[16];
        snprintf(number, sizeof(number), "%08lld", static_cast<long long>(n));
        out += kInventoryFront + number + Padded(jba, 11) + "20261218\r\n";
    }
    return end ? out + "END" : out;
}

// Velmora.dat of the shop: November 2026, warehouse 1 and group 2, the given counters.
ReportOptions StoredOptions(int32_t sales, int32_t inventory, const char* jba) {
    return test::StoredRecordOptions({.dateFrom = "01112026",
                                      .dateTo = "30112026",
                                      .jba = jba,
                                      .salesCounter = sales,
                                      .inventoryCounter = inventory});
}

// What Velmora.dat holds after the run.
enum class After {
    kUnchanged,  // byte for byte what it was
    kSaved,      // the stored record with the row's counters
    kEmpty,      // opened for writing, then nothing written
    kShortened,  // the stored record with the row's counters, but its last byte
};

class FaultTable;

// One injected fault and everything it leads to.
struct FaultRow {
    const char* label;
    void (*arm)(FaultTable&);  // injects the fault; null for none
    std::vector<std::string> boxes = {};
    std::string sales;
    std::string inventory;
    After after;
    int32_t salesCounter = 0;  // saved counters, for After::kSaved
    int32_t inventoryCounter = 0;
    int32_t storedSales = 10;  // counters in Velmora.dat before the run
    int32_t storedInventory = 20;
    const char* jba = kDefaultJba;
    uint32_t thrown = 0;  // the code of the host exception that ends the run; 0 for none
};

// A C++ host's throw.
constexpr uint32_t kThrow = 0xE06D7363u;

PRINTS_LABEL(FaultRow)

class FaultTable : public test::HostTest, public ::testing::WithParamInterface<FaultRow> {
  public:
    ~FaultTable() override {
        if (lock_ != nullptr) fclose(lock_);
    }
    // Holds Velmora.dat open with no sharing for the whole run.
    void Lock() { lock_ = _fsopen(kOptionsFile, "rb", _SH_DENYRW); }
    // Marks Velmora.dat read-only for the whole run.
    void ReadOnly() { readOnly_ = SetFileAttributesA(kOptionsFile, FILE_ATTRIBUTE_READONLY) != 0; }
    TarnokFileFaults faults;

  protected:
    void SetUp() override {
        HostTest::SetUp();
        UseHostData(kShop);
        TarnokSetUnattended(1);
    }
    void TearDown() override {
        if (readOnly_) SetFileAttributesA(kOptionsFile, FILE_ATTRIBUTE_NORMAL);
        HostTest::TearDown();
    }
    FILE* lock_ = nullptr;
    bool readOnly_ = false;
};

TEST_P(FaultTable, TellsTheUserAndLosesNoLine) {
    const FaultRow& row = GetParam();
    const ReportOptions stored = StoredOptions(row.storedSales, row.storedInventory, row.jba);
    test::WriteFileBytes(kOptionsFile, test::RecordBytes(stored));

    StartModule();
    if (row.arm != nullptr) row.arm(*this);
    TarnokLive liveBefore = {};
    TarnokLiveObjects(&liveBefore);
    const tarnok::ChoiceSeen choice = session_.Choose();
    EXPECT_EQ(choice.result, row.thrown != 0 ? kTarnokRunEndedByException : 0);
    TarnokRunEnd end = {};
    ASSERT_EQ(TarnokLastRunEnd(&end), 1);
    EXPECT_EQ(end.caught, row.thrown != 0 ? 1 : 0);
    if (row.thrown != 0) {
        EXPECT_EQ(end.code, row.thrown);
    }
    TarnokLive liveAfter = {};
    TarnokLiveObjects(&liveAfter);
    EXPECT_EQ(liveAfter.dialogObjects, liveBefore.dialogObjects);
    EXPECT_EQ(liveAfter.files, liveBefore.files);
    EXPECT_EQ(liveAfter.cursors, liveBefore.cursors);
    if (lock_ != nullptr) fclose(lock_), lock_ = nullptr;
    if (readOnly_) SetFileAttributesA(kOptionsFile, FILE_ATTRIBUTE_NORMAL), readOnly_ = false;

    std::vector<std::string> boxes;
    for (const TarnokBox& box : choice.boxes) {
        EXPECT_EQ(box.kind, kTarnokHostBox);
        boxes.push_back(std::string(box.caption) + " | " + box.text + " | " + std::to_string(box.flags));
    }
    EXPECT_EQ(boxes, row.boxes);
    EXPECT_EQ(test::FileBytes(exportfile::kSalesFileName), row.sales);
    EXPECT_EQ(test::FileBytes(exportfile::kInventoryFileName), row.inventory);
    const std::string dat = test::FileBytes(kOptionsFile);
    ReportOptions saved = stored;
    saved.SalesLineCounter = row.salesCounter;
    saved.InventoryLineCounter = row.inventoryCounter;
    const std::string savedBytes = test::RecordBytes(saved);
    switch (row.after) {
        case After::kUnchanged:
            EXPECT_EQ(dat, test::RecordBytes(stored));
            break;
        case After::kEmpty:
            EXPECT_EQ(dat, "");
            break;
        case After::kShortened:
            EXPECT_EQ(dat, savedBytes.substr(0, savedBytes.size() - 1));
            break;
        case After::kSaved:
            EXPECT_EQ(dat, savedBytes);
            // Nothing stored goes backwards, but a negative (damaged) counter, announced.
            if (row.storedSales >= 0) {
                EXPECT_GE(row.salesCounter, row.storedSales);
            }
            if (row.storedInventory >= 0) {
                EXPECT_GE(row.inventoryCounter, row.storedInventory);
            }
            break;
    }
    EXPECT_EQ(TarnokCurrentWarehouse(), 3) << "the host's current warehouse is put back";
}

const std::string kReset = Box(kNoticeCaption, kReadNotice);
const std::string kNotSaved = Box(kNoticeCaption, kSaveNotice);
const std::string kSalesBroken = Box(kErrorCaption, kSalesWriteFailed);
const std::string kInventoryBroken = Box(kErrorCaption, kInventoryWriteFailed);
const std::string kNoTable = Box(kErrorCaption, kTableMissing);
const std::string kAllSales = Sales(11, 13, true);
const std::string kAllInventory = Inventory(21, 23, true);
constexpr int32_t kMax = INT32_MAX;

// Opens of Velmora.dat in a run (also the nth open of a lost file): 1 the load, 2 the
// sales writer's save, 3 the inventory writer's. Formatted writes: 1-3 the sales lines,
// 4 its END, 5-7 the inventory lines, 8 its END. Closes: 1 the load, 2 SALES.TXT, 3 the
// first save, 4 INVENTORY.TXT, 5 the second save. Cursor opens: 1 headers, 2 the
// document's lines, 3 warehouse 1.
const FaultRow kFaultRows[] = {
    {.label = "NoFault",
     .arm = nullptr,
     .boxes = {},
     .sales = kAllSales,
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 23},
    // Every open in turn.
    {.label = "OptionsLoadOpenFails",
     .arm = [](FaultTable& run) { run.faults.FailOpen(kOptionsFile, 1); },
     .boxes = {kNotSaved, kNotSaved},
     .sales = "END",
     .inventory = "END",
     .after = After::kUnchanged,
     .salesCounter = 0,
     .inventoryCounter = 0},
    {.label = "SalesOpenFails",
     .arm = [](FaultTable& run) { run.faults.FailOpen(exportfile::kSalesFileName, 1); },
     .boxes = {kSalesBroken},
     .sales = test::kMissingFile,
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 10,
     .inventoryCounter = 23},
    {.label = "FirstSaveOpenFails",
     .arm = [](FaultTable& run) { run.faults.FailOpen(kOptionsFile, 2); },
     .boxes = {kNotSaved},
     .sales = kAllSales,
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 23},
    {.label = "InventoryOpenFails",
     .arm = [](FaultTable& run) { run.faults.FailOpen(exportfile::kInventoryFileName, 1); },
     .boxes = {kInventoryBroken},
     .sales = kAllSales,
     .inventory = test::kMissingFile,
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 20},
    {.label = "SecondSaveOpenFails",
     .arm = [](FaultTable& run) { run.faults.FailOpen(kOptionsFile, 3); },
     .boxes = {kNotSaved},
     .sales = kAllSales,
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 20},
    // A formatted write failing at the first, a middle and the last line and at END.
    {.label = "SalesFirstLineWriteFails",
     .arm = [](FaultTable& run) { run.faults.FailPrintF(1); },
     .boxes = {kSalesBroken},
     .sales = "",
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 10,
     .inventoryCounter = 23},
    {.label = "SalesMiddleLineWriteFails",
     .arm = [](FaultTable& run) { run.faults.FailPrintF(2); },
     .boxes = {kSalesBroken},
     .sales = Sales(11, 11, false),
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 10,
     .inventoryCounter = 23},
    {.label = "SalesLastLineWriteFails",
     .arm = [](FaultTable& run) { run.faults.FailPrintF(3); },
     .boxes = {kSalesBroken},
     .sales = Sales(11, 12, false),
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 10,
     .inventoryCounter = 23},
    {.label = "SalesEndWriteFails",
     .arm = [](FaultTable& run) { run.faults.FailPrintF(4); },
     .boxes = {kSalesBroken},
     .sales = Sales(11, 13, false),
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 10,
     .inventoryCounter = 23},
    {.label = "InventoryFirstLineWriteFails",
     .arm = [](FaultTable& run) { run.faults.FailPrintF(5); },
     .boxes = {kInventoryBroken},
     .sales = kAllSales,
     .inventory = "",
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 20},
    {.label = "InventoryMiddleLineWriteFails",
     .arm = [](FaultTable& run) { run.faults.FailPrintF(6); },
     .boxes = {kInventoryBroken},
     .sales = kAllSales,
     .inventory = Inventory(21, 21, false),
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 20},
    {.label = "InventoryLastLineWriteFails",
     .arm = [](FaultTable& run) { run.faults.FailPrintF(7); },
     .boxes = {kInventoryBroken},
     .sales = kAllSales,
     .inventory = Inventory(21, 22, false),
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 20},
    {.label = "InventoryEndWriteFails",
     .arm = [](FaultTable& run) { run.faults.FailPrintF(8); },
     .boxes = {kInventoryBroken},
     .sales = kAllSales,
     .inventory = Inventory(21, 23, false),
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 20},
    // Closes.
    {.label = "OptionsLoadCloseFails",
     .arm = [](FaultTable& run) { run.faults.FailClose(1); },
     .boxes = {},
     .sales = kAllSales,
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 23},
    // A failed close with every byte on the disk, END included: delivered, counted.
    {.label = "SalesCloseFailsWithEveryByteOnTheDisk",
     .arm = [](FaultTable& run) { run.faults.FailClose(2); },
     .boxes = {},
     .sales = kAllSales,
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 23},
    {.label = "FirstSaveCloseFails",
     .arm = [](FaultTable& run) { run.faults.FailClose(3); },
     .boxes = {kNotSaved},
     .sales = kAllSales,
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 23},
    {.label = "InventoryCloseFailsWithEveryByteOnTheDisk",
     .arm = [](FaultTable& run) { run.faults.FailClose(4); },
     .boxes = {},
     .sales = kAllSales,
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 23},
    {.label = "SecondSaveCloseFails",
     .arm = [](FaultTable& run) { run.faults.FailClose(5); },
     .boxes = {kNotSaved},
     .sales = kAllSales,
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 23},
    // Lost at the close: every print, write and close succeeds, and the disk holds
    // none of the file or only its first bytes.
    {.label = "SalesLost",
     .arm = [](FaultTable& run) { run.faults.LoseWrites(exportfile::kSalesFileName, 1, 0); },
     .boxes = {kSalesBroken},
     .sales = "",
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 10,
     .inventoryCounter = 23},
    {.label = "SalesLostButItsLines",
     .arm =
         [](FaultTable& run) {
             run.faults.LoseWrites(exportfile::kSalesFileName, 1,
                                   static_cast<int32_t>(Sales(11, 13, false).size()));
         },
     .boxes = {kSalesBroken},
     .sales = Sales(11, 13, false),
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 10,
     .inventoryCounter = 23},
    {.label = "SalesLosesItsLastByte",
     .arm =
         [](FaultTable& run) {
             run.faults.LoseWrites(exportfile::kSalesFileName, 1, static_cast<int32_t>(kAllSales.size() - 1));
         },
     .boxes = {kSalesBroken},
     .sales = kAllSales.substr(0, kAllSales.size() - 1),
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 10,
     .inventoryCounter = 23},
    {.label = "SalesLostAndItsCloseFails",
     .arm =
         [](FaultTable& run) {
             run.faults.LoseWrites(exportfile::kSalesFileName, 1, 0);
             run.faults.FailClose(2);
         },
     .boxes = {kSalesBroken},
     .sales = "",
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 10,
     .inventoryCounter = 23},
    {.label = "InventoryLost",
     .arm = [](FaultTable& run) { run.faults.LoseWrites(exportfile::kInventoryFileName, 1, 0); },
     .boxes = {kInventoryBroken},
     .sales = kAllSales,
     .inventory = "",
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 20},
    {.label = "InventoryLosesEndAndTheLineEndBefore",
     .arm =
         [](FaultTable& run) {
             run.faults.LoseWrites(exportfile::kInventoryFileName, 1,
                                   static_cast<int32_t>(kAllInventory.size() - 5));
         },
     .boxes = {kInventoryBroken},
     .sales = kAllSales,
     .inventory = kAllInventory.substr(0, kAllInventory.size() - 5),
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 20},
    // A save lost: the user is told that the counters were not kept; the other save of
    // the run writes the whole record again.
    {.label = "FirstSaveLost",
     .arm = [](FaultTable& run) { run.faults.LoseWrites(kOptionsFile, 2, 0); },
     .boxes = {kNotSaved},
     .sales = kAllSales,
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 23},
    {.label = "SecondSaveLost",
     .arm = [](FaultTable& run) { run.faults.LoseWrites(kOptionsFile, 3, 0); },
     .boxes = {kNotSaved},
     .sales = kAllSales,
     .inventory = kAllInventory,
     .after = After::kEmpty},
    {.label = "SecondSaveLosesItsLastByte",
     .arm =
         [](FaultTable& run) {
             run.faults.LoseWrites(kOptionsFile, 3, static_cast<int32_t>(sizeof(ReportOptions) - 1));
         },
     .boxes = {kNotSaved},
     .sales = kAllSales,
     .inventory = kAllInventory,
     .after = After::kShortened,
     .salesCounter = 13,
     .inventoryCounter = 23},
    // The record's own write.
    {.label = "FirstSaveWritesNothing",
     .arm = [](FaultTable& run) { run.faults.ShortWrite(1, 0); },
     .boxes = {kNotSaved},
     .sales = kAllSales,
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 23},
    // The last save of the run writes nothing over the whole record of the first: the
    // user is told, and the file keeps the first save's record.
    {.label = "SecondSaveWritesNothing",
     .arm = [](FaultTable& run) { run.faults.ShortWrite(2, 0); },
     .boxes = {kNotSaved},
     .sales = kAllSales,
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 20},
    // The options file itself.
    {.label = "OptionsFileReadOnly",
     .arm = [](FaultTable& run) { run.ReadOnly(); },
     .boxes = {kNotSaved, kNotSaved},
     .sales = kAllSales,
     .inventory = kAllInventory,
     .after = After::kUnchanged,
     .salesCounter = 0,
     .inventoryCounter = 0},
    {.label = "OptionsFileLocked",
     .arm = [](FaultTable& run) { run.Lock(); },
     .boxes = {kNotSaved, kNotSaved},
     .sales = "END",
     .inventory = "END",
     .after = After::kUnchanged,
     .salesCounter = 0,
     .inventoryCounter = 0},
    // Tables gone after the handshake.
    {.label = "HeaderTableMissing",
     .arm = [](FaultTable&) { TarnokSetTableMissing(44, 1); },
     .boxes = {kNoTable},
     .sales = test::kMissingFile,
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 10,
     .inventoryCounter = 23},
    {.label = "LineTableMissing",
     .arm = [](FaultTable&) { TarnokSetTableMissing(45, 1); },
     .boxes = {kNoTable},
     .sales = test::kMissingFile,
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 10,
     .inventoryCounter = 23},
    {.label = "CardTableMissing",
     .arm = [](FaultTable&) { TarnokSetTableMissing(49, 1); },
     .boxes = {kNoTable},
     .sales = kAllSales,
     .inventory = test::kMissingFile,
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 20},
    // Cursors that do not open.
    {.label = "HeaderCursorFails",
     .arm = [](FaultTable&) { TarnokFailCursorOpenAt(1); },
     .boxes = {},
     .sales = "END",
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 10,
     .inventoryCounter = 23},
    {.label = "LinesCursorFails",
     .arm = [](FaultTable&) { TarnokFailCursorOpenAt(2); },
     .boxes = {},
     .sales = "END",
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 10,
     .inventoryCounter = 23},
    {.label = "WarehouseCursorFails",
     .arm = [](FaultTable&) { TarnokFailCursorOpenAt(3); },
     .boxes = {},
     .sales = kAllSales,
     .inventory = "END",
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 20},
    // Damaged counters and texts.
    {.label = "NegativeCountersStartAgainAnnounced",
     .arm = nullptr,
     .boxes = {kReset, kReset},
     .sales = Sales(1, 3, true),
     .inventory = Inventory(1, 3, true),
     .after = After::kSaved,
     .salesCounter = 3,
     .inventoryCounter = 3,
     .storedSales = -5,
     .storedInventory = INT32_MIN},
    {.label = "CountersAtTheirMaximumNumberNoFurtherLine",
     .arm = nullptr,
     .boxes = {kSalesBroken, kInventoryBroken},
     .sales = Sales(kMax, kMax, false),
     .inventory = Inventory(kMax - 1, kMax, false),
     .after = After::kUnchanged,
     .salesCounter = 0,
     .inventoryCounter = 0,
     .storedSales = kMax - 1,
     .storedInventory = kMax - 2},
    {.label = "LineBreaksInTheJbaNumberBecomeSpaces",
     .arm = nullptr,
     .boxes = {},
     .sales = Sales(11, 13, true, "JB A 7"),
     .inventory = Inventory(21, 23, true, "JB A 7"),
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 23,
     .storedSales = 10,
     .storedInventory = 20,
     .jba = "JB\rA\n7"},
    // Host exceptions. Cursor steps: 1 the header, 2-4 the document's
    // lines and their end, 5 the headers' end, 6-8 the cards.
    {.label = "OptionsLoadReadThrows",
     .arm = [](FaultTable&) { TarnokThrowAt(host::kHostFileRead, 1, kThrow); },
     .sales = test::kMissingFile,
     .inventory = test::kMissingFile,
     .after = After::kUnchanged,
     .thrown = kThrow},
    {.label = "SalesMiddleLineThrows",
     .arm = [](FaultTable&) { TarnokThrowAt(host::kHostFilePrintF, 2, kThrow); },
     .sales = Sales(11, 11, false),
     .inventory = test::kMissingFile,
     .after = After::kUnchanged,
     .thrown = kThrow},
    {.label = "LinesCursorThrows",
     .arm = [](FaultTable&) { TarnokThrowAt(host::kHostCursorNext, 3, kThrow); },
     .sales = Sales(11, 11, false),
     .inventory = test::kMissingFile,
     .after = After::kUnchanged,
     .thrown = kThrow},
    // The save's open replaced the file before its write threw.
    {.label = "FirstSaveWriteThrows",
     .arm = [](FaultTable&) { TarnokThrowAt(host::kHostFileWrite, 1, kThrow); },
     .sales = kAllSales,
     .inventory = test::kMissingFile,
     .after = After::kUnchanged,
     .thrown = kThrow},
    {.label = "WarehouseCursorOpenThrows",
     .arm = [](FaultTable&) { TarnokThrowAt(host::kHostCursorOpen, 3, kThrow); },
     .sales = kAllSales,
     .inventory = "",
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 20,
     .thrown = kThrow},
    {.label = "InventoryCursorThrows",
     .arm = [](FaultTable&) { TarnokThrowAt(host::kHostCursorNext, 8, kThrow); },
     .sales = kAllSales,
     .inventory = Inventory(21, 21, false),
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 20,
     .thrown = kThrow},
    // The host's close released the file, then threw: the save is complete.
    {.label = "SecondSaveCloseThrows",
     .arm = [](FaultTable&) { TarnokThrowAt(host::kHostFileClose, 5, kThrow); },
     .sales = kAllSales,
     .inventory = kAllInventory,
     .after = After::kSaved,
     .salesCounter = 13,
     .inventoryCounter = 23,
     .thrown = kThrow},
};

TABLE_ROWS(Rows, FaultTable, kFaultRows);

// A damaged (negative) sales counter and a failed sales print: the failing writer puts
// back the 0 it started from, not the damaged value, so the inventory writer's save
// stores 0 and the next run announces no reset again.
class DamagedCounter : public test::HostTest {};

TEST_F(DamagedCounter, FailedPrintHandsBackZeroAndTheResetIsAnnouncedOnce) {
    UseHostData(kShop);
    TarnokSetUnattended(1);
    test::WriteFileBytes(kOptionsFile, test::RecordBytes(StoredOptions(-5, 20, kDefaultJba)));
    StartModule();
    TarnokFileFaults faults;
    faults.FailPrintF(1);
    std::vector<std::string> boxes;
    for (const TarnokBox& box : session_.Choose().boxes) boxes.push_back(Box(box.caption, box.text));
    EXPECT_EQ(boxes, (std::vector<std::string>{Box(kNoticeCaption, kReadNotice),
                                               Box(kErrorCaption, kSalesWriteFailed)}));
    EXPECT_EQ(test::FileBytes(kOptionsFile), test::RecordBytes(StoredOptions(0, 23, kDefaultJba)));

    boxes.clear();
    for (const TarnokBox& box : session_.Choose().boxes) boxes.push_back(Box(box.caption, box.text));
    EXPECT_EQ(boxes, std::vector<std::string>{}) << "no second reset notice";
    EXPECT_EQ(test::FileBytes(exportfile::kSalesFileName), Sales(1, 3, true));
    EXPECT_EQ(test::FileBytes(kOptionsFile), test::RecordBytes(StoredOptions(3, 26, kDefaultJba)));
}

// A missing host entry, answered in one way: the box, the load, and on stubs the
// module's whole life in the host.
enum class Answer { kAbort, kRetryThenAbort, kIgnore };

void PrintTo(Answer answer, std::ostream* out) {
    *out << (answer == Answer::kAbort ? "Abort" : answer == Answer::kIgnore ? "Ignore" : "Retry, Abort");
}

class MissingEntryAnswered : public test::HostTest, public ::testing::WithParamInterface<Answer> {};

// The entries that Ignore gives a stub, so that the module loads on it: those whose
// ordinal names their argument bytes and whose real argument size matches what it names.
// Every other entry's Ignore leaves the module unloaded.
struct StubbedEntry {
    const char* label;  // the entry's name
    uint32_t ordinal;
};
const StubbedEntry kStubbedOnIgnore[] = {
    {.label = "HostToday", .ordinal = 30204},           {.label = "HostSplitDate", .ordinal = 30520},
    {.label = "HostDateDiff", .ordinal = 30908},        {.label = "HostMessageBox", .ordinal = 52028},
    {.label = "HostDeleteFirstChar", .ordinal = 52132}, {.label = "HostProfileValue", .ordinal = 52224},
    {.label = "HostTable", .ordinal = 52256},           {.label = "HostFileWrite", .ordinal = 52308},
};

bool StubbedOnIgnore(const host::EntryInfo& entry) {
    for (const StubbedEntry& stubbed : kStubbedOnIgnore) {
        if (stubbed.ordinal == entry.ordinal) {
            EXPECT_STREQ(stubbed.label, entry.name) << "entry " << entry.ordinal;
            return true;
        }
    }
    return false;
}

TEST_P(MissingEntryAnswered, EachEntryInTurn) {
    const Answer answer = GetParam();
    int loadedOnStubs = 0;
    for (const host::EntryInfo& entry : host::kEntries) {
        SCOPED_TRACE("entry " + std::to_string(entry.ordinal) + " " + entry.name);
        ResetHost();
        SetInstallFlag("1");
        UseHostData(kShop);
        TarnokSetUnattended(1);
        test::WriteFileBytes(kOptionsFile, test::RecordBytes(StoredOptions(10, 20, kDefaultJba)));
        ASSERT_EQ(TarnokHideExport(entry.ordinal), 1);
        if (answer == Answer::kAbort) test::ScriptPlatformAnswers({hostcode::kAbortButton});
        if (answer == Answer::kRetryThenAbort)
            test::ScriptPlatformAnswers({hostcode::kRetryButton, hostcode::kAbortButton});
        if (answer == Answer::kIgnore) test::ScriptPlatformAnswers({hostcode::kIgnoreButton});
        const bool expectLoad = answer == Answer::kIgnore && StubbedOnIgnore(entry);
        {
            tarnok::HostSession session(VELMORA_DLL);
            EXPECT_EQ(session.Load().loaded, expectLoad);
            const auto boxes = test::Boxes();
            ASSERT_EQ(boxes.size(), answer == Answer::kRetryThenAbort ? 2u : 1u);
            for (const TarnokBox& box : boxes) {
                EXPECT_EQ(box.kind, kTarnokPlatformBox);
                EXPECT_EQ(box.buttons, 7u) << "Abort, Retry and Ignore";
                const std::string named = MissingEntryLine(std::to_string(entry.ordinal));
                EXPECT_NE(std::string(box.text).find(named), std::string::npos) << box.text;
            }
            if (!session.loaded()) continue;
            // On its stub the module goes through its whole life without a fault.
            ++loadedOnStubs;
            const bool accepted = session.Handshake().result == 0;
            session.Register();
            for (uint32_t i = 0; i < TarnokMenuCount(); ++i) EXPECT_EQ(session.Choose(i).result, 0);
            // A refused module is sent the withdrawal too: it must take it as well.
            if (!accepted) session.CallExport30001(nullptr, nullptr);
            const tarnok::UnloadSeen unload = session.Unload();
            EXPECT_EQ(unload.reportsLeft, 0u) << "the report is withdrawn before the unload";
            for (size_t i = 1; i < test::Boxes().size(); ++i) {
                EXPECT_NE(test::Boxes()[i].kind, kTarnokPlatformBox) << "one missing-entry box only";
            }
            // Whatever a stub made of the files: an export file is whole or absent.
            for (const char* file : {exportfile::kSalesFileName, exportfile::kInventoryFileName}) {
                const std::string bytes = test::FileBytes(file);
                if (bytes != test::kMissingFile && !bytes.empty()) {
                    EXPECT_EQ(bytes.substr(bytes.size() - 3), "END") << file;
                }
            }
        }
        DeleteFileA(exportfile::kSalesFileName);
        DeleteFileA(exportfile::kInventoryFileName);
    }
    if (answer == Answer::kIgnore) {
        EXPECT_EQ(loadedOnStubs, static_cast<int>(std::size(kStubbedOnIgnore)))
            << "each listed entry is in the table";
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, MissingEntryAnswered,
                         ::testing::Values(Answer::kAbort, Answer::kRetryThenAbort, Answer::kIgnore),
                         [](const auto& row) {
                             switch (row.param) {
                                 case Answer::kAbort:
                                     return std::string("Abort");
                                 case Answer::kRetryThenAbort:
                                     return std::string("RetryThenAbort");
                                 default:
                                     return std::string("Ignore");
                             }
                         });

}  // namespace
