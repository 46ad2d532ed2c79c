// A host service that throws in the middle of a report run, through the real
// velmora.dll: the host's menu catches its own exception around the run function and
// unwinds the frames above it. Each row throws at one call of one service and checks
// what the module gives back on the way out (the cursors, the file, the host's current
// warehouse, the callback holder, the report object: each once, in that order, each
// the very object it had), that the host receives its exception unchanged, what the
// files hold, that a later run in the same load is a normal one, and that nothing of
// the module is left in the host after the unload.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "contracts/export_columns.h"
#include "contracts/host_codes.h"
#include "contracts/report_options.h"
#include "framework/host_interface.h"
#include "framework/unwind_guard.h"
#include "hostsim/control/tarnok_control_dialog.h"
#include "hostsim/control/tarnok_control_tables.h"
#include "hostsim/control/tarnok_control_throw.h"
#include "report/options_dialog.h"
#include "report/run_cleanup.h"
#include "tests/support/host_fixture.h"
#include "tests/support/table_rows.h"
#include "tests/support/test_support.h"

namespace {

// One document of 12 December 2026 with two lines and two product cards, all in
// warehouse 1 and group 2; today is 18 December 2026, the host's current warehouse 3.
constexpr char kShop[] = R"({
  "today": "18122026",
  "currentWarehouse": 3,
  "headers": [ {"number": "FV 9/2026", "date": "12122026", "key": 8,
                "lines": [ {"ean": "5901234123457", "quantity": 1000, "amount": 500.0, "group": 2, "warehouse": 1},
                           {"ean": "5901234123457", "quantity": 2000, "amount": 900.0, "group": 2, "warehouse": 1} ] } ],
  "cards": [ {"ean": "5901234123457", "group": 2, "stock": {"1": 4000}},
             {"ean": "5901234123457", "group": 2, "stock": {"1": 7000}} ]
})";
constexpr int32_t kHostWarehouse = 3;

// The user: agrees to the week question (the stored period ends 3 days before today),
// opens the warehouse list from the dialog and closes the dialog with OK.
const std::string kDialog = "press 17166\n" + test::CloseWithOk() + "\n";
constexpr int32_t kWeekYes = hostcode::kAnswerYes;

constexpr char kOptionsFile[] = "Velmora.dat";

// A C++ host's throw, and codes of other hosts: any code counts.
constexpr uint32_t kCxxThrow = 0xE06D7363u;
constexpr uint32_t kOtherCode = 0xE0424F4Eu;
constexpr uint32_t kSmallCode = 0x00000001u;

ReportOptions StoredOptions(int32_t sales, int32_t inventory) {
    return test::StoredRecordOptions({.dateFrom = "01122026",
                                      .dateTo = "15122026",
                                      .jba = "JBA-9",
                                      .salesCounter = sales,
                                      .inventoryCounter = inventory});
}

// What Velmora.dat holds after the run that threw.
enum class Dat {
    kBefore,      // what the run found
    kAfterSales,  // the sales writer's save: its counter advanced
    kAfterBoth,   // the inventory writer's save too
};

// A file after the run that threw: its first `lines` lines of a complete run, and END
// when `end`; lines -1 when it is not there.
struct FileState {
    int lines;
    bool end;
};
constexpr FileState kNotWritten = {-1, false};
constexpr FileState kComplete = {2, true};

struct ThrowRow {
    const char* label;
    uint32_t service;  // ordinal
    uint32_t call;     // its nth call in the run
    // What the module gives back after the throw, in order: "cursor N" (the cursor of
    // the run's Nth HostCursorOpen), "file", "warehouse", "holder", "object".
    std::vector<std::string> cleanUp;
    FileState sales = kNotWritten;
    FileState inventory = kNotWritten;
    Dat dat = Dat::kBefore;
    uint32_t code = kCxxThrow;
};

PRINTS_LABEL(ThrowRow)

// The first `lines` lines of a file's bytes, and its END when asked.
std::string Prefix(const std::string& complete, FileState state) {
    if (state.lines < 0) return test::kMissingFile;
    if (state.end) return complete;
    size_t at = 0;
    for (int i = 0; i < state.lines; ++i) at = complete.find("\r\n", at) + 2;
    return complete.substr(0, at);
}

// A fresh host with the shop and the user's dialog session, in a folder of the test's own.
class ShopHost : public test::HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        UseHostData(kShop);
        ASSERT_EQ(TarnokScriptDialog(kDialog.c_str()), 1);
    }

    // Velmora.dat as stored before each run, no export files, answers for the run.
    static void FreshRun() {
        test::WriteFileBytes(kOptionsFile, test::RecordBytes(StoredOptions(10, 20)));
        DeleteFileA(exportfile::kSalesFileName);
        DeleteFileA(exportfile::kInventoryFileName);
        test::ScriptHostAnswers({kWeekYes, kWeekYes, kWeekYes});
    }
};

class HostException : public ShopHost, public ::testing::WithParamInterface<ThrowRow> {};

// The calls after the throwing one, each named by what it gives back; the run's own
// calls begin at runStart.
std::vector<std::string> CleanUpCalls(const std::vector<TarnokCall>& calls, uint32_t runStart,
                                      uint32_t thrownAt) {
    std::vector<uint32_t> cursors;
    uint32_t holder = 0;
    uint32_t object = 0;
    for (uint32_t i = runStart; i < thrownAt && i < calls.size(); ++i) {
        const TarnokCall& call = calls[i];
        if (call.ordinal == host::kHostCursorOpen) cursors.push_back(call.args[0]);
        if (call.ordinal == host::kHostCallbackCreate) holder = call.ecx;
        if (call.ordinal == host::kWDialogBaseConstruct) object = call.ecx;
    }
    std::vector<std::string> named;
    for (size_t i = thrownAt + 1; i < calls.size(); ++i) {
        const TarnokCall& call = calls[i];
        std::string name = "service " + std::to_string(call.ordinal);
        if (call.ordinal == host::kHostCursorClose) {
            name = "cursor ?";
            for (size_t n = 0; n < cursors.size(); ++n) {
                if (cursors[n] == call.args[0]) name = "cursor " + std::to_string(n + 1);
            }
        } else if (call.ordinal == host::kHostFileClose) {
            name = "file";
        } else if (call.ordinal == host::kHostCurrentWarehouse) {
            name = "warehouse";
        } else if (call.ordinal == host::kHostCallbackDestroy) {
            name = call.ecx == holder && holder != 0 ? "holder" : "holder ?";
        } else if (call.ordinal == host::kWDialogBaseDestruct) {
            name = call.ecx == object && object != 0 ? "object" : "object ?";
        }
        named.push_back(name);
    }
    return named;
}

bool SameLive(const TarnokLive& a, const TarnokLive& b) {
    return a.dialogObjects == b.dialogObjects && a.holders == b.holders && a.files == b.files &&
           a.cursors == b.cursors;
}
std::string Describe(const TarnokLive& live) {
    return std::to_string(live.dialogObjects) + " objects, " + std::to_string(live.holders) + " holders, " +
           std::to_string(live.files) + " files, " + std::to_string(live.cursors) + " cursors";
}

TEST_P(HostException, UnwindGivesBackWhatTheRunHolds) {
    const ThrowRow& row = GetParam();
    TarnokLive atStart = {};
    TarnokLiveObjects(&atStart);
    const void* chainAtStart = UnwindChainHead();
    {
        StartModule();

        // A complete run first: the files that the row's run cuts short.
        FreshRun();
        ASSERT_EQ(session_.Choose().result, 0);
        const std::string completeSales = test::FileBytes(exportfile::kSalesFileName);
        const std::string completeInventory = test::FileBytes(exportfile::kInventoryFileName);
        ASSERT_EQ(completeSales.substr(completeSales.size() - 3), "END");
        ASSERT_EQ(completeInventory.substr(completeInventory.size() - 3), "END");

        // The run that throws.
        FreshRun();
        const uint32_t runStart = TarnokCallCount();
        TarnokThrowAt(row.service, row.call, row.code);
        EXPECT_EQ(session_.Choose().result, kTarnokRunEndedByException);

        TarnokRunEnd end = {};
        ASSERT_EQ(TarnokLastRunEnd(&end), 1);
        ASSERT_EQ(end.raised, 1) << "the service was not called that often";
        EXPECT_EQ(end.ordinal, row.service);
        EXPECT_EQ(end.caught, 1);
        // The host's handler receives its own exception, unchanged.
        EXPECT_EQ(end.code, row.code);
        EXPECT_EQ(end.flags, static_cast<uint32_t>(EXCEPTION_NONCONTINUABLE));
        EXPECT_EQ(end.parameterCount, 2u);
        EXPECT_EQ(end.parameters[0], kTarnokThrowMark);
        EXPECT_EQ(end.parameters[1], row.service);
        EXPECT_EQ(UnwindChainHead(), chainAtStart) << "the thread's chain is as it was";

        const std::vector<TarnokCall> calls = test::Calls();
        ASSERT_LT(end.callIndex, calls.size());
        EXPECT_EQ(calls[end.callIndex].ordinal, row.service);
        EXPECT_EQ(CleanUpCalls(calls, runStart, end.callIndex), row.cleanUp);
        for (uint32_t i = 0; i < TarnokDialogFaultCount(); ++i) {
            char fault[256] = {};
            TarnokDialogFaultAt(i, fault, sizeof(fault));
            ADD_FAILURE() << "the host noticed: " << fault;
        }
        TarnokLive afterThrow = {};
        TarnokLiveObjects(&afterThrow);
        EXPECT_TRUE(SameLive(afterThrow, atStart)) << Describe(afterThrow);
        EXPECT_EQ(TarnokCurrentWarehouse(), kHostWarehouse) << "the host's current warehouse is put back";

        // Nothing is saved on the way out; an export file ends where the throw cut it.
        EXPECT_EQ(test::FileBytes(exportfile::kSalesFileName), Prefix(completeSales, row.sales));
        EXPECT_EQ(test::FileBytes(exportfile::kInventoryFileName), Prefix(completeInventory, row.inventory));
        const std::string dat = test::FileBytes(kOptionsFile);
        switch (row.dat) {
            case Dat::kBefore:
                EXPECT_EQ(dat, test::RecordBytes(StoredOptions(10, 20)));
                break;
            case Dat::kAfterSales:
                EXPECT_EQ(dat, test::RecordBytes(StoredOptions(12, 20)));
                break;
            case Dat::kAfterBoth:
                EXPECT_EQ(dat, test::RecordBytes(StoredOptions(12, 22)));
                break;
        }

        // The next run in the same load is a normal one.
        FreshRun();
        EXPECT_EQ(session_.Choose().result, 0);
        ASSERT_EQ(TarnokLastRunEnd(&end), 1);
        EXPECT_EQ(end.raised, 0);
        EXPECT_EQ(test::FileBytes(exportfile::kSalesFileName), completeSales);
        EXPECT_EQ(test::FileBytes(exportfile::kInventoryFileName), completeInventory);
        EXPECT_EQ(test::FileBytes(kOptionsFile), test::RecordBytes(StoredOptions(12, 22)));

        EXPECT_EQ(session_.Unload().reportsLeft, 0u);
    }
    TarnokLive atEnd = {};
    TarnokLiveObjects(&atEnd);
    EXPECT_TRUE(SameLive(atEnd, atStart)) << "left in the host after the unload: " << Describe(atEnd);
}

const std::vector<std::string> kObject = {"object"};
const std::vector<std::string> kHolderObject = {"holder", "object"};
const std::vector<std::string> kFileObject = {"file", "object"};
const std::vector<std::string> kHeaderFileObject = {"cursor 1", "file", "object"};
const std::vector<std::string> kBothCursorsFileObject = {"cursor 2", "cursor 1", "file", "object"};
const std::vector<std::string> kFileWarehouseObject = {"file", "warehouse", "object"};
const std::vector<std::string> kCardFileWarehouseObject = {"cursor 3", "file", "warehouse", "object"};

// The run's calls in order: the object's construction; the options file (open 1,
// read, close 1); today 1 and the date difference 1; the week question and the
// unattended flag; the holder, the dialog with the warehouse list from an event, the
// holder's destruction; the sales writer (tables 1 and 2 with their setups, SALES.TXT
// open 2, header key and cursor 1, a header, the period's date differences 2 and 3,
// the lines' key and cursor 2, line 1 (its date split, print 1), line 2 (print 2),
// closes of cursors 2 and 1, END print 3, close 2, the save: open 3, write 1, close 3);
// the inventory writer (table 3, today 2, INVENTORY.TXT open 4, card cursor 3, cards
// (prints 4 and 5), its close 3, END print 6, close 4, the save: open 5, write 2,
// close 5); the object's destruction.
const ThrowRow kThrowRows[] = {
    {.label = "ObjectConstruction", .service = host::kWDialogBaseConstruct, .call = 1, .cleanUp = {}},
    {.label = "OptionsFileOpen", .service = host::kHostFileOpen, .call = 1, .cleanUp = kObject},
    {.label = "OptionsFileRead", .service = host::kHostFileRead, .call = 1, .cleanUp = kFileObject},
    {.label = "OptionsFileClose",
     .service = host::kHostFileClose,
     .call = 1,
     .cleanUp = kObject,
     .code = kOtherCode},
    {.label = "Today", .service = host::kHostToday, .call = 1, .cleanUp = kObject},
    {.label = "DateDifference", .service = host::kHostDateDiff, .call = 1, .cleanUp = kObject},
    {.label = "WeekQuestion", .service = host::kHostMessageBox, .call = 1, .cleanUp = kObject},
    {.label = "UnattendedFlag",
     .service = host::kHostUnattendedFlag,
     .call = 1,
     .cleanUp = kObject,
     .code = kSmallCode},
    {.label = "HolderCreation", .service = host::kHostCallbackCreate, .call = 1, .cleanUp = kObject},
    {.label = "Dialog", .service = host::kHostRunDialog, .call = 1, .cleanUp = kHolderObject},
    {.label = "SelectionFromAnEvent",
     .service = host::kHostSelectWarehouses,
     .call = 1,
     .cleanUp = kHolderObject},
    {.label = "HolderDestruction", .service = host::kHostCallbackDestroy, .call = 1, .cleanUp = kObject},
    {.label = "TableRequest", .service = host::kHostTable, .call = 1, .cleanUp = kObject},
    {.label = "TableSetup", .service = host::kHostTableSetup, .call = 2, .cleanUp = kObject},
    {.label = "SalesFileOpen", .service = host::kHostFileOpen, .call = 2, .cleanUp = kObject},
    {.label = "HeaderKey",
     .service = host::kHostCursorKey,
     .call = 1,
     .cleanUp = kFileObject,
     .sales = {0, false}},
    {.label = "HeaderCursorOpen",
     .service = host::kHostCursorOpen,
     .call = 1,
     .cleanUp = kFileObject,
     .sales = {0, false}},
    {.label = "HeaderCursorNext",
     .service = host::kHostCursorNext,
     .call = 1,
     .cleanUp = kHeaderFileObject,
     .sales = {0, false}},
    {.label = "PeriodDateDifference",
     .service = host::kHostDateDiff,
     .call = 3,
     .cleanUp = kHeaderFileObject,
     .sales = {0, false}},
    {.label = "LineCursorOpen",
     .service = host::kHostCursorOpen,
     .call = 2,
     .cleanUp = kHeaderFileObject,
     .sales = {0, false}},
    {.label = "LineCursorNext",
     .service = host::kHostCursorNext,
     .call = 2,
     .cleanUp = kBothCursorsFileObject,
     .sales = {0, false}},
    {.label = "DocumentDateSplit",
     .service = host::kHostSplitDate,
     .call = 1,
     .cleanUp = kBothCursorsFileObject,
     .sales = {0, false}},
    {.label = "SalesLinePrint",
     .service = host::kHostFilePrintF,
     .call = 2,
     .cleanUp = kBothCursorsFileObject,
     .sales = {1, false}},
    {.label = "LineCursorClose",
     .service = host::kHostCursorClose,
     .call = 1,
     .cleanUp = kHeaderFileObject,
     .sales = {2, false}},
    {.label = "HeaderCursorClose",
     .service = host::kHostCursorClose,
     .call = 2,
     .cleanUp = kFileObject,
     .sales = {2, false}},
    {.label = "SalesEndPrint",
     .service = host::kHostFilePrintF,
     .call = 3,
     .cleanUp = kFileObject,
     .sales = {2, false}},
    {.label = "SalesFileClose",
     .service = host::kHostFileClose,
     .call = 2,
     .cleanUp = kObject,
     .sales = kComplete},
    {.label = "FirstSaveOpen",
     .service = host::kHostFileOpen,
     .call = 3,
     .cleanUp = kObject,
     .sales = kComplete},
    {.label = "FirstSaveWrite",
     .service = host::kHostFileWrite,
     .call = 1,
     .cleanUp = kFileObject,
     .sales = kComplete,
     .dat = Dat::kBefore},
    {.label = "FirstSaveClose",
     .service = host::kHostFileClose,
     .call = 3,
     .cleanUp = kObject,
     .sales = kComplete,
     .dat = Dat::kAfterSales},
    {.label = "CardTableRequest",
     .service = host::kHostTable,
     .call = 3,
     .cleanUp = kObject,
     .sales = kComplete,
     .dat = Dat::kAfterSales},
    {.label = "InventoryToday",
     .service = host::kHostToday,
     .call = 2,
     .cleanUp = kObject,
     .sales = kComplete,
     .dat = Dat::kAfterSales},
    {.label = "InventoryFileOpen",
     .service = host::kHostFileOpen,
     .call = 4,
     .cleanUp = kObject,
     .sales = kComplete,
     .dat = Dat::kAfterSales},
    {.label = "CardCursorOpen",
     .service = host::kHostCursorOpen,
     .call = 3,
     .cleanUp = kFileWarehouseObject,
     .sales = kComplete,
     .inventory = {0, false},
     .dat = Dat::kAfterSales},
    {.label = "CardCursorNext",
     .service = host::kHostCursorNext,
     .call = 6,
     .cleanUp = kCardFileWarehouseObject,
     .sales = kComplete,
     .inventory = {0, false},
     .dat = Dat::kAfterSales},
    {.label = "InventoryLinePrint",
     .service = host::kHostFilePrintF,
     .call = 4,
     .cleanUp = kCardFileWarehouseObject,
     .sales = kComplete,
     .inventory = {0, false},
     .dat = Dat::kAfterSales,
     .code = kOtherCode},
    {.label = "CardCursorClose",
     .service = host::kHostCursorClose,
     .call = 3,
     .cleanUp = kFileWarehouseObject,
     .sales = kComplete,
     .inventory = {2, false},
     .dat = Dat::kAfterSales},
    {.label = "InventoryEndPrint",
     .service = host::kHostFilePrintF,
     .call = 6,
     .cleanUp = kFileWarehouseObject,
     .sales = kComplete,
     .inventory = {2, false},
     .dat = Dat::kAfterSales},
    {.label = "InventoryFileClose",
     .service = host::kHostFileClose,
     .call = 4,
     .cleanUp = {"warehouse", "object"},
     .sales = kComplete,
     .inventory = kComplete,
     .dat = Dat::kAfterSales},
    {.label = "SecondSaveOpen",
     .service = host::kHostFileOpen,
     .call = 5,
     .cleanUp = kObject,
     .sales = kComplete,
     .inventory = kComplete,
     .dat = Dat::kAfterSales},
    {.label = "SecondSaveWrite",
     .service = host::kHostFileWrite,
     .call = 2,
     .cleanUp = kFileObject,
     .sales = kComplete,
     .inventory = kComplete,
     .dat = Dat::kAfterSales},
    {.label = "SecondSaveClose",
     .service = host::kHostFileClose,
     .call = 5,
     .cleanUp = kObject,
     .sales = kComplete,
     .inventory = kComplete,
     .dat = Dat::kAfterBoth},
    // The guard is gone before the normal destruction: nothing runs twice.
    {.label = "ObjectDestruction",
     .service = host::kWDialogBaseDestruct,
     .call = 1,
     .cleanUp = {},
     .sales = kComplete,
     .inventory = kComplete,
     .dat = Dat::kAfterBoth},
};

TABLE_ROWS(Rows, HostException, kThrowRows);

// A release during the unwind throws again (the host's cursor close, after it has
// closed): the host catches the second exception too, and the unwind that it starts
// gives back the rest, nothing twice.
TEST_F(ShopHost, ReleaseThatThrowsAgainIsNotRepeated) {
    TarnokLive atStart = {};
    TarnokLiveObjects(&atStart);
    {
        StartModule();
        FreshRun();
        const uint32_t runStart = TarnokCallCount();
        TarnokThrowAt(host::kHostFilePrintF, 2, kCxxThrow);
        TarnokThrowAt(host::kHostCursorClose, 1, kOtherCode);
        EXPECT_EQ(session_.Choose().result, kTarnokRunEndedByException);
        TarnokRunEnd end = {};
        ASSERT_EQ(TarnokLastRunEnd(&end), 1);
        EXPECT_EQ(end.ordinal, host::kHostFilePrintF);
        EXPECT_EQ(end.caught, 2);
        EXPECT_EQ(end.code, kOtherCode);
        const std::vector<std::string> expected = {"cursor 2", "cursor 1", "file", "object"};
        EXPECT_EQ(CleanUpCalls(test::Calls(), runStart, end.callIndex), expected);
        TarnokLive live = {};
        TarnokLiveObjects(&live);
        EXPECT_TRUE(SameLive(live, atStart)) << Describe(live);
        EXPECT_EQ(TarnokDialogFaultCount(), 0u);

        FreshRun();
        EXPECT_EQ(session_.Choose().result, 0);
        EXPECT_EQ(test::FileBytes(kOptionsFile), test::RecordBytes(StoredOptions(12, 22)));
        session_.Unload();
    }
    TarnokLive atEnd = {};
    TarnokLiveObjects(&atEnd);
    EXPECT_TRUE(SameLive(atEnd, atStart)) << Describe(atEnd);
}

// The clean-up forgets each holding before giving it back: run again, as an unwind
// that comes back after a release raised again would run it, it gives nothing twice.
TEST(RunCleanUp, GivesEachHoldingBackOnce) {
    test::BindCoreOnce();
    TarnokReset();
    alignas(4) unsigned char storage[sizeof(CExportVelmora)] = {};
    CExportVelmora* report = CExportVelmora::Construct(storage);
    alignas(4) unsigned char cursors[3][188] = {};
    alignas(4) unsigned char holder[8] = {};
    int fileA = 0;
    runcleanup::BeginRun(report);
    runcleanup::FileOpened(&fileA);
    runcleanup::CursorOpened(cursors[0]);
    runcleanup::CursorOpened(cursors[1]);
    runcleanup::CursorClosing(cursors[1]);  // closed by its writer
    runcleanup::CursorOpened(cursors[2]);
    runcleanup::HolderBuilt(holder);
    const uint32_t before = TarnokCallCount();
    TarnokSetRecordOnly(1);  // the host only records: the objects here are not its own
    runcleanup::CleanUpRun(nullptr);
    runcleanup::CleanUpRun(nullptr);
    TarnokSetRecordOnly(0);
    const std::vector<TarnokCall> calls = test::Calls();
    std::vector<std::pair<uint32_t, uint32_t>> released;  // ordinal, object
    for (size_t i = before; i < calls.size(); ++i) {
        const uint32_t object =
            calls[i].ordinal == host::kHostCallbackDestroy || calls[i].ordinal == host::kWDialogBaseDestruct
                ? calls[i].ecx
                : calls[i].args[0];
        released.emplace_back(calls[i].ordinal, object);
    }
    const auto word = [](const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); };
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {host::kHostCursorClose, word(cursors[2])}, {host::kHostCursorClose, word(cursors[0])},
        {host::kHostFileClose, word(&fileA)},       {host::kHostCallbackDestroy, word(holder)},
        {host::kWDialogBaseDestruct, word(report)},
    };
    EXPECT_EQ(released, expected);
    report->Destroy();
    runcleanup::EndRun();
    TarnokReset();
}

// A moved warehouse is put back by the first clean-up only: a second one, as an unwind
// that comes back would run it, leaves the host's current warehouse as it then is.
TEST(RunCleanUp, PutsAMovedWarehouseBackOnce) {
    test::BindCoreOnce();
    TarnokReset();
    runcleanup::BeginRun(nullptr);
    TarnokSetCurrentWarehouse(9);
    runcleanup::WarehouseMoved(5);
    runcleanup::CleanUpRun(nullptr);
    EXPECT_EQ(TarnokCurrentWarehouse(), 5);
    TarnokSetCurrentWarehouse(7);  // the host moves on after the first clean-up
    runcleanup::CleanUpRun(nullptr);
    EXPECT_EQ(TarnokCurrentWarehouse(), 7) << "the warehouse is put back once";
    EXPECT_EQ(test::CallsOf(host::kHostCurrentWarehouse).size(), 1u);
    runcleanup::EndRun();
    TarnokReset();
}

}  // namespace
