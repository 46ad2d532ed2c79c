// The report's run through the real velmora.dll: the host chooses the report from its
// menu; the week question, the unattended flag and the options dialog decide whether
// both export files are written.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "contracts/export_columns.h"
#include "contracts/host_codes.h"
#include "contracts/report_options.h"
#include "framework/host_interface.h"
#include "hostsim/control/tarnok_control_dialog.h"
#include "hostsim/control/tarnok_control_tables.h"
#include "tests/support/host_fixture.h"
#include "tests/support/host_texts.h"
#include "tests/support/table_rows.h"
#include "tests/support/test_support.h"

namespace {

// A small shop: one sales document of 10 November 2026 with one line, one product card
// with stock in warehouse 1. Today is 18 December 2026 (the host's date form).
constexpr char kShop[] = R"({
  "today": "18122026",
  "currentWarehouse": 3,
  "headers": [ {"number": "FV 7/2026", "date": "10112026", "key": 5,
                "lines": [ {"ean": "5901234123457", "quantity": 2500, "amount": 12345.99,
                            "group": 2, "warehouse": 1} ] } ],
  "cards": [ {"ean": "5901234123457", "group": 2, "stock": {"1": 4000}} ]
})";

// Worked out from kShop and the stored options: date 10112026 turns into 20261110 and document 7
// into 00007, quantity 2500 becomes 2 and amount 12345.99 becomes 123, both scaled down without a
// fraction. The tail is the year 26 and the counter in eight digits, 11 because the stored 10 is
// raised before the line is written.
constexpr char kSalesLine[] =
    "R   2026111000007                                     5901234123457+000020000000123"
    "JBA-7               2600000011\r\n";
// Stock 4000 becomes 00004, followed by 26 and the inventory counter's 00000011. The closing date
// is the host's today, 18122026, turned round to 20261218. Neither line constant holds the END
// mark; the tests append it.
constexpr char kInventoryLine[] =
    "R                                        5901234123457000042600000011"
    "JBA-7      20261218\r\n";

// Velmora.dat with the period from 1 November 2026 to `dateTo`, warehouse 1 and group 2 selected and
// both counters at 10.
std::string StoredOptions(const char* dateTo) {
    // The selected warehouse and group are not passed here, so they rest on the defaults of
    // StoredRecordOptions. The expected lines depend on them.
    return test::RecordBytes(test::StoredRecordOptions({.dateFrom = "01112026",
                                                        .dateTo = dateTo,
                                                        .jba = "JBA-7",
                                                        .salesCounter = 10,
                                                        .inventoryCounter = 10}));
}

// A record too short for the field gives 0, which no row expects, so it fails the comparison
// instead of reading past the end. The bytes are copied because the counters lie at odd offsets,
// 1145 and 1149.
int32_t CounterAt(const std::string& options, size_t offset) {
    int32_t value = 0;
    if (options.size() >= offset + 4) memcpy(&value, options.data() + offset, 4);
    return value;
}

struct RunRow {
    const char* label;
    const char* dateTo;  // stored period end
    // Nonzero skips the options dialog but not the week question, which can still stop the run.
    int32_t unattended;
    std::vector<int32_t> weekAnswers;  // scripted host box answers
    const char* dialog = nullptr;      // the user's session; null: OK at once, or no dialog may run
    bool missingLineTable;
    bool questionShown;
    bool dialogShown;
    // This and the next flag decide two things each: whether the export file exists and whether
    // its counter moves from 10 to 11.
    bool salesWritten;
    bool inventoryWritten;
};
PRINTS_LABEL(RunRow)

// The shop's tables in a fresh host.
class ShopHost : public test::HostTest {
  protected:
    // GoogleTest calls only the most derived SetUp, so the base's preparation has to be called
    // from here before the shop's data is loaded.
    void SetUp() override {
        HostTest::SetUp();
        UseHostData(kShop);
    }
};

class ReportRun : public ShopHost, public ::testing::WithParamInterface<RunRow> {};

// Each row prepares the stored record, the flag and the scripted answers, lets the host choose the
// report once, and then judges the run from outside: by the boxes, the dialog, the recorded host
// calls, both export files and the saved counters.
TEST_P(ReportRun, FollowsTheQuestionTheFlagAndTheDialog) {
    const RunRow& row = GetParam();
    const std::string before = StoredOptions(row.dateTo);
    test::WriteFileBytes("Velmora.dat", before);
    TarnokSetUnattended(row.unattended);
    // With no answers in the row nothing is scripted; a question that appears all the same is
    // caught by the comparison with questionShown.
    if (!row.weekAnswers.empty()) {
        TarnokScriptAnswers(kTarnokHostBox, row.weekAnswers.data(),
                            static_cast<uint32_t>(row.weekAnswers.size()));
    }
    // An OK is scripted even where no dialog may run. If one opened by mistake, it would be closed
    // and then reported by the dialogShown check.
    const std::string dialog = row.dialog != nullptr ? row.dialog : test::CloseWithOk();
    ASSERT_EQ(TarnokScriptDialog(dialog.c_str()), 1);

    StartModule();
    // A table that goes missing after the handshake stops only the writer that needs it.
    if (row.missingLineTable) TarnokSetTableMissing(45, 1);
    // Taken after the module has started and right before the choice, so this index points at the
    // first host call of the run itself, behind those of handshake and registration.
    const uint32_t callsBefore = TarnokCallCount();
    EXPECT_EQ(session_.Choose().result, 0);

    // The week question: caption, flags and text.
    const auto boxes = test::Boxes();
    bool asked = false;
    for (const TarnokBox& box : boxes) {
        // Boxes of another kind or with other flags are passed over here, so only the week
        // question has its wording checked.
        if (box.kind == kTarnokHostBox && box.flags == static_cast<uint32_t>(hostcode::kQuestionFlags)) {
            asked = true;
            EXPECT_STREQ(box.caption, "UWAGA");
            EXPECT_EQ(std::string(box.text), texts::kWeekQuestion);
        }
    }
    EXPECT_EQ(asked, row.questionShown) << row.label;
    TarnokDialogRun run = {};
    const bool shown = TarnokDialogLastRun(&run) == 1 && run.shown == 1;
    EXPECT_EQ(shown, row.dialogShown) << row.label;

    // The report object: built first, destroyed last, on every path.
    const auto calls = test::Calls();
    // Guards the index below and the call to back(): the run must have made at least one host
    // call.
    ASSERT_GT(calls.size(), callsBefore);
    EXPECT_EQ(calls[callsBefore].ordinal, static_cast<uint32_t>(host::kWDialogBaseConstruct)) << row.label;
    EXPECT_EQ(calls.back().ordinal, static_cast<uint32_t>(host::kWDialogBaseDestruct)) << row.label;
    // In a 32-bit member call ecx carries the object's address, so equal values show that the
    // object destroyed last is the one built first.
    EXPECT_EQ(calls.back().ecx, calls[callsBefore].ecx);
    EXPECT_EQ(test::CallsOf(host::kHostCallbackCreate).size(),
              test::CallsOf(host::kHostCallbackDestroy).size());

    const std::string sales = test::FileBytes(exportfile::kSalesFileName);
    const std::string inventory = test::FileBytes(exportfile::kInventoryFileName);
    // A writer that did not run must leave no file at all, not an empty one. A finished file ends
    // in END without a line break, and comparing the whole content also rules out extra lines.
    EXPECT_EQ(sales, row.salesWritten ? std::string(kSalesLine) + "END" : test::kMissingFile) << row.label;
    EXPECT_EQ(inventory, row.inventoryWritten ? std::string(kInventoryLine) + "END" : test::kMissingFile)
        << row.label;
    const std::string after = test::FileBytes("Velmora.dat");
    if (!row.salesWritten && !row.inventoryWritten) {
        EXPECT_EQ(after, before) << row.label << ": nothing saved";
    } else {
        // The fixed offsets below hold only for the full record: the two four-byte counters fill
        // its last eight bytes, 1145 to 1152.
        ASSERT_EQ(after.size(), 1153u);
        // One line was written, so the counter goes from 10 to 11. The counters move
        // independently: when the sales writer stops, the record must hold 10 for sales and 11 for
        // inventory.
        EXPECT_EQ(CounterAt(after, 1145), row.salesWritten ? 11 : 10) << row.label;
        EXPECT_EQ(CounterAt(after, 1149), row.inventoryWritten ? 11 : 10) << row.label;
    }
    // Warehouse 3 comes from kShop and is not the selected one, so a run that left its own
    // warehouse set would show here.
    EXPECT_EQ(TarnokCurrentWarehouse(), 3) << "the host's current warehouse is put back";
    EXPECT_EQ(TarnokCurrentWarehouseIntact(), 1) << "nothing beyond its 16 bits is written";
}

constexpr int32_t kYes = hostcode::kAnswerYes;
constexpr int32_t kDeclined = hostcode::kAnswerNo;

// The question depends on the days from the stored period end to today, 18 December 2026: 11
// December is 7 days back and asks nothing, 12 December is 6 days back and asks, and 20 December
// gives -2 and asks too. It comes before the dialog, so declining it means that no dialog is
// shown. Rows that name no dialog get the OK script.
const RunRow kRunRows[] = {
    {.label = "SevenDaysNoQuestionDialogOk",
     .dateTo = "11122026",
     .unattended = 0,
     .weekAnswers = {},
     .missingLineTable = false,
     .questionShown = false,
     .dialogShown = true,
     .salesWritten = true,
     .inventoryWritten = true},
    {.label = "SixDaysQuestionThenDialogOk",
     .dateTo = "12122026",
     .unattended = 0,
     .weekAnswers = {kYes},
     .missingLineTable = false,
     .questionShown = true,
     .dialogShown = true,
     .salesWritten = true,
     .inventoryWritten = true},
    {.label = "FutureDateAsksToo",
     .dateTo = "20122026",
     .unattended = 0,
     .weekAnswers = {kYes},
     .missingLineTable = false,
     .questionShown = true,
     .dialogShown = true,
     .salesWritten = true,
     .inventoryWritten = true},
    {.label = "QuestionDeclinedStops",
     .dateTo = "12122026",
     .unattended = 0,
     .weekAnswers = {kDeclined},
     .dialog = nullptr,
     .missingLineTable = false,
     .questionShown = true,
     .dialogShown = false,
     .salesWritten = false,
     .inventoryWritten = false},
    {.label = "UnattendedOldPeriodWritesWithoutDialog",
     .dateTo = "18112026",
     .unattended = 1,
     .weekAnswers = {},
     .dialog = nullptr,
     .missingLineTable = false,
     .questionShown = false,
     .dialogShown = false,
     .salesWritten = true,
     .inventoryWritten = true},
    {.label = "UnattendedStillAsksAndMayStop",
     .dateTo = "16122026",
     .unattended = 1,
     .weekAnswers = {kDeclined},
     .dialog = nullptr,
     .missingLineTable = false,
     .questionShown = true,
     .dialogShown = false,
     .salesWritten = false,
     .inventoryWritten = false},
    {.label = "UnattendedAskedAndGoesOn",
     .dateTo = "16122026",
     .unattended = 1,
     .weekAnswers = {kYes},
     .dialog = nullptr,
     .missingLineTable = false,
     .questionShown = true,
     .dialogShown = false,
     .salesWritten = true,
     .inventoryWritten = true},
    // Only the low 16 bits of the host's answers count.
    {.label = "QuestionDeclinedWithUpperBitsSetStops",
     .dateTo = "12122026",
     .unattended = 0,
     .weekAnswers = {0x7A5E0000 | kDeclined},
     .dialog = nullptr,
     .missingLineTable = false,
     .questionShown = true,
     .dialogShown = false,
     .salesWritten = false,
     .inventoryWritten = false},
    {.label = "DialogOkWithUpperBitsSetWritesBoth",
     .dateTo = "11122026",
     .unattended = 0,
     .weekAnswers = {},
     .dialog = "close 0x7A5E5001",
     .missingLineTable = false,
     .questionShown = false,
     .dialogShown = true,
     .salesWritten = true,
     .inventoryWritten = true},
    {.label = "DialogLeftWithEscWritesNothing",
     .dateTo = "11122026",
     .unattended = 0,
     .weekAnswers = {},
     .dialog = "esc",
     .missingLineTable = false,
     .questionShown = false,
     .dialogShown = true,
     .salesWritten = false,
     .inventoryWritten = false},
    {.label = "DialogClosedByAnotherControlWritesNothing",
     .dateTo = "11122026",
     .unattended = 0,
     .weekAnswers = {},
     .dialog = "close 17166",
     .missingLineTable = false,
     .questionShown = false,
     .dialogShown = true,
     .salesWritten = false,
     .inventoryWritten = false},
    {.label = "SalesWriterStopsInventoryStillRuns",
     .dateTo = "11122026",
     .unattended = 0,
     .weekAnswers = {},
     .missingLineTable = true,
     .questionShown = false,
     .dialogShown = true,
     .salesWritten = false,
     .inventoryWritten = true},
};

TABLE_ROWS(Paths, ReportRun, kRunRows);

// The options file and the export files as the host saw them used in one run: opens
// (name and mode), reads, writes and closes, each named by its file.
std::vector<std::string> FileSteps(uint32_t firstCall) {
    std::vector<std::string> steps;
    std::vector<std::pair<uint32_t, std::string>> handles;  // handle, file name
    std::string lastOpened;
    // Gives the name already tied to a handle, or ties an unknown handle to the file opened last.
    // This works because the run is expected to use one file at a time.
    const auto nameOf = [&](uint32_t handle) {
        for (const auto& [h, name] : handles) {
            if (h == handle) return name;
        }
        handles.emplace_back(handle, lastOpened);  // its first use follows its open
        return lastOpened;
    };
    // The call record holds an address, not a copy of the string. It is followed only now, so the
    // strings must still exist when FileSteps runs.
    const auto text = [](uint32_t address) {
        return std::string(reinterpret_cast<const char*>(static_cast<uintptr_t>(address)));
    };
    const std::vector<TarnokCall> calls = test::Calls();
    for (size_t i = firstCall; i < calls.size(); ++i) {
        const TarnokCall& call = calls[i];
        if (call.ordinal == host::kHostFileOpen) {
            // A handle value can come back for the next file. Without forgetting the old pairs,
            // nameOf would give the new file the name of the previous one.
            handles.clear();
            lastOpened = text(call.args[0]);
            steps.push_back("open " + lastOpened + " " + text(call.args[1]));
        } else if (call.ordinal == host::kHostFileRead) {
            steps.push_back("read " + nameOf(call.args[3]));
        } else if (call.ordinal == host::kHostFileWrite) {
            steps.push_back("write " + nameOf(call.args[3]));
        } else if (call.ordinal == host::kHostFilePrintF) {
            // The returned name is dropped on purpose: a print ties the handle to its file but
            // adds no step, so the expected list does not depend on how many prints make up a
            // line.
            nameOf(call.args[0]);
        } else if (call.ordinal == host::kHostFileClose) {
            steps.push_back("close " + nameOf(call.args[0]));
        }
    }
    return steps;
}

using ReportRunFiles = ShopHost;

// The order matters for the counters: a record saved before the export file is closed could count
// lines that never reached the disk. The options are read once, and each of the two saves opens
// the existing record with r+b, which does not truncate it.
TEST_F(ReportRunFiles, EachSaveFollowsTheCloseOfItsWritersFile) {
    test::WriteFileBytes("Velmora.dat", StoredOptions("11122026"));
    ASSERT_EQ(TarnokScriptDialog(test::CloseWithOk().c_str()), 1);
    StartModule();
    const uint32_t callsBefore = TarnokCallCount();
    EXPECT_EQ(session_.Choose().result, 0);
    const std::vector<std::string> expected = {
        "open Velmora.dat rb",
        "read Velmora.dat",
        "close Velmora.dat",
        std::string("open ") + exportfile::kSalesFileName + " wt",
        std::string("close ") + exportfile::kSalesFileName,
        "open Velmora.dat r+b",
        "write Velmora.dat",
        "close Velmora.dat",
        std::string("open ") + exportfile::kInventoryFileName + " wt",
        std::string("close ") + exportfile::kInventoryFileName,
        "open Velmora.dat r+b",
        "write Velmora.dat",
        "close Velmora.dat",
    };
    EXPECT_EQ(FileSteps(callsBefore), expected);
    EXPECT_EQ(test::FileBytes(exportfile::kSalesFileName), std::string(kSalesLine) + "END");
}

// The inventory writer's warehouse loop in a whole run: after a selected warehouse, a
// cursor that did not open or whose last step gave 0 ends the loop; the end of the
// cards (any other value) lets it go on.
struct WarehouseLoopRow {
    const char* label;
    // Sets the one fault of the row in the simulated host; the lambdas capture nothing, so they
    // convert to this plain function pointer.
    void (*arm)();
    std::vector<int> lines;  // the warehouses of the inventory lines, in order
};
PRINTS_LABEL(WarehouseLoopRow)

// With no sales document the run's cursors are the header cursor, then one per
// selected warehouse (opens 2 and 3); its steps are the header cursor's end, then the
// card and the end of each warehouse (steps 2-3 and 4-5).
const WarehouseLoopRow kWarehouseLoopRows[] = {
    {.label = "no fault: both warehouses", .arm = [] {}, .lines = {1, 2}},
    {.label = "warehouse 1's cursor does not open", .arm = [] { TarnokFailCursorOpenAt(2); }, .lines = {}},
    {.label = "warehouse 2's cursor does not open", .arm = [] { TarnokFailCursorOpenAt(3); }, .lines = {1}},
    {.label = "warehouse 1's first step gives 0", .arm = [] { TarnokCursorNextZeroAt(2); }, .lines = {}},
    {.label = "warehouse 1's last step gives 0", .arm = [] { TarnokCursorNextZeroAt(3); }, .lines = {1}},
    {.label = "warehouse 2's last step gives 0", .arm = [] { TarnokCursorNextZeroAt(5); }, .lines = {1, 2}},
};

// Built on HostTest and not on ShopHost, because these rows need a shop without sales documents
// and with stock in two warehouses.
class WarehouseLoop : public test::HostTest, public ::testing::WithParamInterface<WarehouseLoopRow> {};

TEST_P(WarehouseLoop, ACursorResultOfZeroEndsIt) {
    const WarehouseLoopRow& row = GetParam();
    UseHostData(R"({
      "today": "18122026",
      "currentWarehouse": 3,
      "cards": [ {"ean": "5901234123457", "group": 2, "stock": {"1": 4000, "2": 6000}} ]
    })");
    // The period ends 30 days before today, so no question is asked, and the unattended flag set
    // below keeps the dialog away: nothing needs a script.
    std::string stored = StoredOptions("18112026");
    // Selects warehouse 2 besides warehouse 1. The flags are two bytes wide, so element 2 starts 4
    // bytes into the array, and a 1 in its low byte makes the value 1.
    stored[offsetof(ReportOptions, WarehouseSelected) + 2 * 2] = 1;
    test::WriteFileBytes("Velmora.dat", stored);
    TarnokSetUnattended(1);
    StartModule();
    // Armed after the start and before the choice, so that the fault falls in the report's run.
    row.arm();
    EXPECT_EQ(session_.Choose().result, 0);
    std::string expected;
    int counter = 10;
    for (const int warehouse : row.lines) {
        char line[128];
        // Lines are numbered in the order written: warehouse 1 gets stock 4 and counter 11,
        // warehouse 2 gets stock 6 and counter 12. A line takes 90 characters, which fits the
        // buffer.
        snprintf(line, sizeof(line), "R   %50s%05d26%08dJBA-7      20261218\r\n", "5901234123457",
                 warehouse == 1 ? 4 : 6, ++counter);
        expected += line;
    }
    EXPECT_EQ(test::FileBytes(exportfile::kSalesFileName), "END");
    // A loop that ends early still closes its file with END. Where the last step gives 0 the
    // card's line is already written, so it stays and only the warehouses after it are missing.
    EXPECT_EQ(test::FileBytes(exportfile::kInventoryFileName), expected + "END");
    EXPECT_EQ(TarnokCurrentWarehouse(), 3) << "the host's current warehouse is put back";
    EXPECT_EQ(TarnokCurrentWarehouseIntact(), 1) << "nothing beyond its 16 bits is written";
}

TABLE_ROWS(Rows, WarehouseLoop, kWarehouseLoopRows);

using ReportRunDialog = ShopHost;

TEST_F(ReportRunDialog, EditedPeriodAndNumberAreSavedAfterOk) {
    // The stored end date is exactly seven days back, so no question comes before the dialog and
    // its script is the only one needed.
    test::WriteFileBytes("Velmora.dat", StoredOptions("11122026"));
    ASSERT_EQ(
        TarnokScriptDialog(
            ("type 0 10112026\ntype 1 10112026\ntype 2 JBA-9\ncheck 0 on\n" + test::CloseWithOk()).c_str()),
        1);
    StartModule();
    EXPECT_EQ(session_.Choose().result, 0);
    session_.Unload();
    ReportOptions saved = {};
    const std::string bytes = test::FileBytes("Velmora.dat");
    // The size must match before the bytes are copied into the structure; a missing or short file
    // stops the test here.
    ASSERT_EQ(bytes.size(), sizeof(saved));
    memcpy(&saved, bytes.data(), sizeof(saved));
    EXPECT_STREQ(saved.DateFrom, "10112026");
    EXPECT_STREQ(saved.DateTo, "10112026");
    EXPECT_STREQ(saved.JbaNumber, "JBA-9");
    EXPECT_NE(saved.EanOnly, 0);
    // The dialog got the record inside the report object as its data area.
    const auto runs = test::CallsOf(host::kHostRunDialog);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].args[2], 20008u);
    // The fourth argument must be the first plus 8, so the record is expected 8 bytes into the
    // object; moving it within the object breaks this check.
    EXPECT_EQ(runs[0].args[3], runs[0].args[0] + 8);
    TarnokReset();
}

}  // namespace
