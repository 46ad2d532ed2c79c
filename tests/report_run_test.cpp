// The report's run through the real velmora.dll: the host chooses the report from its
// menu; the week question, the unattended flag and the options dialog decide whether
// both export files are written.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "contracts/report_options.h"
#include "framework/host_interface.h"
#include "host_fixture.h"
#include "host_texts.h"
#include "hostsim/control/tarnok_control_dialog.h"
#include "hostsim/control/tarnok_control_tables.h"
#include "table_rows.h"
#include "test_support.h"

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

// The expected line carries the shop's values in converted form: date 10112026 as 20261110, the 7
// of "FV 7/2026" as 00007, quantity 2500 as 2 and amount 12345.99 as 123. The number near the end
// finishes in 11, which is the stored counter 10 plus one.
constexpr char kSalesLine[] =
    "R   2026111000007                                     5901234123457+000020000000123"
    "JBA-7               2600000011\r\n";
// Stock 4000 appears as 4, directly followed by a number that again ends in 11, and the last field
// is the host's today, 18122026, turned into 20261218. The digits run together without separators,
// so a field that changes width shifts all that follows it.
constexpr char kInventoryLine[] =
    "R                                        5901234123457000042600000011"
    "JBA-7      20261218\r\n";

// Velmora.dat with the period from 1 November 2026 to `dateTo`, warehouse 1 and group 2 selected and
// both counters at 10.
std::string StoredOptions(const char* dateTo) {
    // Zero filling leaves the other warehouses and groups unselected and makes the bytes
    // repeatable, which the byte-for-byte comparison after a stopped run depends on.
    ReportOptions options = {};
    strcpy(options.DateFrom, "01112026");
    strcpy(options.DateTo, dateTo);
    strcpy(options.JbaNumber, "JBA-7");
    options.WarehouseSelected[1] = 1;
    options.GroupSelected[2] = 1;
    options.SalesLineCounter = 10;
    options.InventoryLineCounter = 10;
    // The length is passed explicitly because the record is full of zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(&options), sizeof(options));
}

// Copies the bytes instead of casting a pointer, since the offsets used here are odd (1145 and
// 1149). A string too short to hold the counter gives 0, which differs from both values the rows
// expect, 10 and 11.
int32_t CounterAt(const std::string& options, size_t offset) {
    int32_t value = 0;
    if (options.size() >= offset + 4) memcpy(&value, options.data() + offset, 4);
    return value;
}

// One path through a run: the fields down to missingLineTable set up the host, the remaining flags
// say what must be seen afterwards. The two written flags are separate because one writer can stop
// while the other finishes.
struct RunRow {
    const char* label;
    const char* dateTo;  // stored period end
    int32_t unattended;
    std::vector<int32_t> weekAnswers;  // scripted host box answers
    const char* dialog;                // the user's session, or null when no dialog may run
    bool missingLineTable;
    bool questionShown;
    bool dialogShown;
    bool salesWritten;
    bool inventoryWritten;
};
PRINTS_LABEL(RunRow)

// The shop's tables in a fresh host.
class ShopHost : public test::HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        UseHostData(kShop);
    }
};

// ShopHost is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second testing::Test base.
class ReportRun : public ShopHost, public ::testing::WithParamInterface<RunRow> {};

TEST_P(ReportRun, FollowsTheQuestionTheFlagAndTheDialog) {
    const RunRow& row = GetParam();
    // Kept for the end of the test, where a run that wrote neither file must leave exactly these
    // bytes.
    const std::string before = StoredOptions(row.dateTo);
    test::WriteFileBytes("Velmora.dat", before);
    TarnokSetUnattended(row.unattended);
    if (!row.weekAnswers.empty()) {
        TarnokScriptAnswers(kTarnokHostBox, row.weekAnswers.data(),
                            static_cast<uint32_t>(row.weekAnswers.size()));
    }
    // A row without a dialog still gets a session that closes it. If a dialog opens there by
    // mistake, the run can end and the check of dialogShown reports it.
    ASSERT_EQ(TarnokScriptDialog(row.dialog != nullptr ? row.dialog : "close 20481"), 1);

    StartModule();
    // A table that goes missing after the handshake stops only the writer that needs it.
    if (row.missingLineTable) TarnokSetTableMissing(45, 1);
    // The call log also holds what starting the module caused. The count taken here is therefore
    // the index of the first call that belongs to the run.
    const uint32_t callsBefore = TarnokCallCount();
    EXPECT_EQ(session_.Choose().result, 0);

    // The week question: caption, flags and text.
    const auto boxes = test::Boxes();
    bool asked = false;
    for (const TarnokBox& box : boxes) {
        // Other boxes may be in the list, so the question is recognised by its kind and flags
        // together. Caption and text are checked only on a match, and a question that never came
        // is caught by the comparison after the loop.
        if (box.kind == kTarnokHostBox && box.flags == 0x20006u) {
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
    // Must be an ASSERT: without a new call, calls[callsBefore] would lie past the end of the log.
    ASSERT_GT(calls.size(), callsBefore);
    EXPECT_EQ(calls[callsBefore].ordinal, static_cast<uint32_t>(host::kWDialogBaseConstruct)) << row.label;
    EXPECT_EQ(calls.back().ordinal, static_cast<uint32_t>(host::kWDialogBaseDestruct)) << row.label;
    // 32-bit member functions receive their object in ecx, so equal values mean that the object
    // destroyed last is the one constructed first.
    EXPECT_EQ(calls.back().ecx, calls[callsBefore].ecx);
    EXPECT_EQ(test::CallsOf(host::kHostCallbackCreate).size(),
              test::CallsOf(host::kHostCallbackDestroy).size());

    const std::string sales = test::FileBytes("VELMORA\\SALES.TXT");
    const std::string inventory = test::FileBytes("VELMORA\\INVENTORY.TXT");
    // The whole file is compared: one data line, then END without a line end. "<missing>" is the
    // text that stands for a file that does not exist.
    EXPECT_EQ(sales, row.salesWritten ? std::string(kSalesLine) + "END" : "<missing>") << row.label;
    EXPECT_EQ(inventory, row.inventoryWritten ? std::string(kInventoryLine) + "END" : "<missing>")
        << row.label;
    const std::string after = test::FileBytes("Velmora.dat");
    if (!row.salesWritten && !row.inventoryWritten) {
        EXPECT_EQ(after, before) << row.label << ": nothing saved";
    } else {
        // The two counters are the last eight bytes of the record: 1145 + 4 = 1149 and 1149 + 4 =
        // 1153. A change to the layout of ReportOptions has to be followed in these three numbers.
        ASSERT_EQ(after.size(), 1153u);
        // Each counter moves only with its own file. When the sales writer stops for want of its
        // table, this one stays at 10 while the inventory counter still goes to 11.
        EXPECT_EQ(CounterAt(after, 1145), row.salesWritten ? 11 : 10) << row.label;
        EXPECT_EQ(CounterAt(after, 1149), row.inventoryWritten ? 11 : 10) << row.label;
    }
    // The shop starts in warehouse 3 while the report covers warehouse 1, so a switch that is not
    // undone shows up here.
    EXPECT_EQ(TarnokCurrentWarehouse(), 3) << "the host's current warehouse is put back";
}

constexpr int32_t kYes = 20482;
constexpr int32_t kDeclined = 20483;

// Today is 18 December, so a period ending on the 11th is seven days old and raises no question,
// while the 12th gives six days and does. The 20th lies two days ahead and counts as less than a
// week too. The unattended flag drops the dialog but not the question: the 16th, two days back, is
// still asked about and a refusal ends the run, whereas 18 November, thirty days back, passes
// without either. In the dialog, only closing with 20481 leads to writing.
const RunRow kRunRows[] = {
    {.label = "SevenDaysNoQuestionDialogOk",
     .dateTo = "11122026",
     .unattended = 0,
     .weekAnswers = {},
     .dialog = "close 20481",
     .missingLineTable = false,
     .questionShown = false,
     .dialogShown = true,
     .salesWritten = true,
     .inventoryWritten = true},
    {.label = "SixDaysQuestionThenDialogOk",
     .dateTo = "12122026",
     .unattended = 0,
     .weekAnswers = {kYes},
     .dialog = "close 20481",
     .missingLineTable = false,
     .questionShown = true,
     .dialogShown = true,
     .salesWritten = true,
     .inventoryWritten = true},
    {.label = "FutureDateAsksToo",
     .dateTo = "20122026",
     .unattended = 0,
     .weekAnswers = {kYes},
     .dialog = "close 20481",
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
     .dialog = "close 20481",
     .missingLineTable = true,
     .questionShown = false,
     .dialogShown = true,
     .salesWritten = false,
     .inventoryWritten = true},
};

TABLE_ROWS(Paths, ReportRun, kRunRows);

using ReportRunDialog = ShopHost;

// The stored period ends seven days before today, so no week question comes up and no answer has
// to be scripted.
TEST_F(ReportRunDialog, EditedPeriodAndNumberAreSavedAfterOk) {
    test::WriteFileBytes("Velmora.dat", StoredOptions("11122026"));
    // One step per line. The numbers after "type" select the start date, the end date and the JBA
    // number in turn, and "check 0" sets EanOnly, as the assertions on the saved record show.
    ASSERT_EQ(TarnokScriptDialog("type 0 10112026\ntype 1 10112026\ntype 2 JBA-9\ncheck 0 on\nclose 20481\n"),
              1);
    StartModule();
    EXPECT_EQ(session_.Choose().result, 0);
    session_.Unload();
    ReportOptions saved = {};
    const std::string bytes = test::FileBytes("Velmora.dat");
    // The size is checked before the copy, so memcpy neither reads past the file's bytes nor
    // leaves part of the record unfilled.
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
    // The data pointer lies 8 bytes past the address in the first argument, so the dialog edits
    // the report's own record and not a copy. A change to what precedes the record in the object
    // moves this offset.
    EXPECT_EQ(runs[0].args[3], runs[0].args[0] + 8);
    TarnokReset();
}

}  // namespace
