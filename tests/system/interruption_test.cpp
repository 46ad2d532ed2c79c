// The host process ended at every host call of a report run, as a kill or a power cut
// ends it, and then the next run played to the end on what was left.
//
// The shop is the sample shop (examples/shop: counters 118 and 240, the October
// period, warehouses 1 and 2, groups 1 to 3), and a large one whose two files are each
// larger than the host runtime's 4 KiB file buffer, so that part of a file reaches the
// disk before its close. Every end point is one host process of its own
// (velmora_interrupted_run.exe), ended at the nth call of its run before the service
// does its work or after it, with what its C runtime still buffered lost. The next run
// then runs in this process, unattended, in the folder the ended one left. Each end
// point holds:
//   - no number of a file that ended with END is used again;
//   - no number is skipped unless the shop was told;
//   - after the next run, Velmora.dat is 1153 bytes with every field the shop set
//     unless the shop was told;
//   - velmora-check, given the two runs' complete files as a history, finds no number
//     used twice.
// The end points of one shop and one mode are split over a few cases that CTest runs
// side by side; each prints its figures.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "contracts/export_columns.h"
#include "contracts/report_options.h"
#include "framework/host_interface.h"
#include "hostsim/control/tarnok_control_throw.h"
#include "tests/support/host_fixture.h"
#include "tests/support/host_texts.h"
#include "tests/support/table_rows.h"
#include "tests/support/test_support.h"
#include "tools/check/delivery_check.h"
#include "tools/check/export_check.h"
#include "tools/check/shop_check.h"

namespace {

constexpr char kOptionsFile[] = "Velmora.dat";
constexpr char kJba[] = "VF-0042";
constexpr int32_t kSalesCounter = 118;
constexpr int32_t kInventoryCounter = 240;
// A process that did not end within this time is ended by the sweep, and counts as wrong.
constexpr DWORD kProcessTimeoutMs = 60000;
// How many cases share the end points of one shop and one mode: part p takes every
// kParts-th call from call p + 1.
constexpr uint32_t kParts = 4;

// The sample shop's stored options (examples/shop/scenario.json).
ReportOptions SampleShopOptions() {
    ReportOptions options = {};
    memcpy(options.DateFrom, "01102026", 8);
    memcpy(options.DateTo, "31102026", 8);
    memcpy(options.JbaNumber, kJba, strlen(kJba));
    for (int warehouse : {1, 2}) options.WarehouseSelected[warehouse] = 1;
    for (int group : {1, 2, 3}) options.GroupSelected[group] = 1;
    options.SalesLineCounter = kSalesCounter;
    options.InventoryLineCounter = kInventoryCounter;
    return options;
}

// The large shop: ten October documents of six lines each and thirty cards with stock
// in warehouses 1 and 2, every line in a selected group and warehouse: 60 sales lines
// of 115 bytes and 60 inventory lines of 90.
std::string LargeShopData() {
    std::string json = R"({"today": "04122026", "currentWarehouse": 1, "headers": [)";
    for (int document = 1; document <= 10; ++document) {
        char date[16];
        snprintf(date, sizeof(date), "%02d102026", document * 2);
        json += std::string(document > 1 ? "," : "") + R"({"number": "FV )" + std::to_string(document) +
                R"(/2026", "date": ")" + date + R"(", "key": )" + std::to_string(200 + document) +
                R"(, "lines": [)";
        for (int line = 0; line < 6; ++line) {
            json += std::string(line > 0 ? "," : "") + R"({"ean": "5901234123457", "quantity": )" +
                    std::to_string(1000 * (line + 1)) + R"(, "amount": )" + std::to_string(1000 + 37 * line) +
                    R"(.0, "group": )" + std::to_string(1 + line % 3) + R"(, "warehouse": )" +
                    std::to_string(1 + line % 2) + "}";
        }
        json += "]}";
    }
    json += R"(], "cards": [)";
    for (int card = 0; card < 30; ++card) {
        json += std::string(card > 0 ? "," : "") + R"({"ean": "5901234123457", "group": )" +
                std::to_string(1 + card % 3) + R"(, "stock": {"1": )" + std::to_string(1000 * card) +
                R"(, "2": )" + std::to_string(500 * card) + "}}";
    }
    return json + "]}";
}

// One export file as a run left it: the numbers of its whole data lines, and whether
// it ends with END after them.
struct FileNumbers {
    bool present = false;
    bool ended = false;
    bool readable = true;  // every whole line reads as a line of the file's kind
    std::vector<int64_t> numbers;
};

FileNumbers ReadNumbers(const std::string& path, bool sales) {
    FileNumbers result;
    const std::string bytes = test::FileBytes(path);
    if (bytes == test::kMissingFile) return result;
    result.present = true;
    size_t at = 0;
    for (size_t end = bytes.find("\r\n"); end != std::string::npos;
         at = end + 2, end = bytes.find("\r\n", at)) {
        const std::string text = bytes.substr(at, end - at);
        std::string fault;
        int64_t number = 0;
        bool read = false;
        if (sales) {
            exportcheck::SalesLine line;
            read = exportcheck::ParseSalesLine(text, &line, &fault);
            number = line.lineNumber;
        } else {
            exportcheck::InventoryLine line;
            read = exportcheck::ParseInventoryLine(text, kJba, &line, &fault);
            number = line.lineNumber;
        }
        if (!read) result.readable = false;
        result.numbers.push_back(number);
    }
    result.ended = bytes.compare(at, std::string::npos, exportfile::kEndLine) == 0;
    return result;
}

// The files' names below a folder.
std::string SalesPath(const std::string& folder) { return folder + "\\" + exportfile::kSalesFileName; }
std::string InventoryPath(const std::string& folder) {
    return folder + "\\" + exportfile::kInventoryFileName;
}

// What is wrong at one end point, one sentence each.
using Faults = std::vector<std::string>;

// A file of the next run against the file that the ended run left: numbers go on from
// the ended file when it ended with END, else from the counter the ended run started
// from, unless the shop was told.
void CheckNumbers(const char* name, const FileNumbers& before, const FileNumbers& after, int32_t counter,
                  bool told, Faults* faults) {
    const std::string file = name;
    if (!after.ended || !after.readable) faults->push_back(file + ": the next run's file is not whole");
    if (before.ended && !before.readable)
        faults->push_back(file + ": the ended run's file ends with END but is damaged");
    for (size_t i = 1; i < after.numbers.size(); ++i) {
        if (after.numbers[i] != after.numbers[i - 1] + 1)
            faults->push_back(file + ": the next run's numbers jump");
    }
    if (after.numbers.empty()) return;
    const int64_t last = before.ended && !before.numbers.empty() ? before.numbers.back() : counter;
    if (before.ended) {
        for (int64_t number : before.numbers) {
            if (number >= after.numbers.front()) {
                faults->push_back(file + ": number " + std::to_string(number) +
                                  " of a file that ended with END used again");
                break;
            }
        }
    }
    if (after.numbers.front() != last + 1 && !told) {
        faults->push_back(file + ": the next run begins at " + std::to_string(after.numbers.front()) +
                          ", not at " + std::to_string(last + 1) + ", and the shop was not told");
    }
}

// The shop's own fields of the record: everything but the two counters.
std::string ShopFields(const std::string& record) {
    return record.substr(0, offsetof(ReportOptions, SalesLineCounter));
}

struct SweepRow {
    const char* label;
    bool large;
    int32_t when;
};

PRINTS_LABEL(SweepRow)

// Runs ended in processes of their own and runs played here, on one shop.
class EndedRuns : public test::HostTest {
  protected:
    // The shop's host data, written where the ended runs read it.
    void UseShop(bool large) {
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, sizeof(self));
        exePath_ = self;
        exePath_ = exePath_.substr(0, exePath_.rfind('\\') + 1) + "velmora_interrupted_run.exe";
        hostData_ =
            large ? LargeShopData() : test::FileBytes(VELMORA_SOURCE_DIR "\\examples\\shop\\host_data.json");
        hostDataPath_ = work_.path() + "\\host_data.json";
        test::WriteFileBytes(hostDataPath_, hostData_);
    }

    // Writes the shop into a folder: its host data, Velmora.dat, no export files.
    void PrepareShop(const std::string& folder) {
        test::RemoveTree(folder);
        CreateDirectoryA(folder.c_str(), nullptr);
        test::WriteFileBytes(folder + "\\" + kOptionsFile, test::RecordBytes(SampleShopOptions()));
    }

    // One report run in this process, unattended, in the folder: the boxes it showed.
    std::vector<TarnokBox> RunHere(const std::string& folder) {
        char previous[MAX_PATH];
        GetCurrentDirectoryA(sizeof(previous), previous);
        SetCurrentDirectoryA(folder.c_str());
        ResetHost();
        TarnokSetProfileFile((folder + "\\TARNOK.PRF").c_str());
        SetInstallFlag("1");
        UseHostData(hostData_.c_str());
        TarnokSetUnattended(1);
        std::vector<TarnokBox> boxes;
        if (session_.Start()) {
            runStart_ = TarnokCallCount();
            boxes = session_.Choose().boxes;
            runCalls_ = TarnokCallCount() - runStart_;
        }
        session_.Unload();
        SetCurrentDirectoryA(previous);
        return boxes;
    }

    // The ended run: a host process of its own, ended at its nth call. Its exit code.
    DWORD RunEnded(const std::string& folder, uint32_t nth, int32_t when) {
        std::string command = "velmora_interrupted_run.exe \"" + folder + "\" \"" + hostDataPath_ + "\" " +
                              std::to_string(nth) + (when == kTarnokEndAfter ? " after" : " before");
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        if (!CreateProcessA(exePath_.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process)) {
            return GetLastError();
        }
        CloseHandle(process.hThread);
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(process.hProcess, kProcessTimeoutMs) != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, INFINITE);
        }
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hProcess);
        return code;
    }

    // The checks of one end point, in its folder after the ended run.
    Faults CheckEndPoint(const std::string& folder, DWORD exitCode) {
        Faults faults;
        if (exitCode != kTarnokProcessEnded) {
            faults.push_back("the ended run's process gave " + std::to_string(exitCode));
            return faults;
        }
        // Velmora.dat whole or not at all: the record the ended run found, or a whole
        // record of the same shop that it saved.
        const std::string stored = test::RecordBytes(SampleShopOptions());
        const std::string left = test::FileBytes(folder + "\\" + kOptionsFile);
        if (left.size() != stored.size() || ShopFields(left) != ShopFields(stored)) {
            faults.push_back("the ended run left Velmora.dat of " + std::to_string(left.size()) +
                             " bytes, not the shop's whole record");
        }
        const FileNumbers sales1 = ReadNumbers(SalesPath(folder), true);
        const FileNumbers inventory1 = ReadNumbers(InventoryPath(folder), false);
        // The ended run's complete files: the first delivery of the history.
        const std::string first = folder + "\\delivery-1";
        const std::string second = folder + "\\delivery-2";
        for (const std::string& delivery : {first, second}) {
            CreateDirectoryA(delivery.c_str(), nullptr);
            CreateDirectoryA((delivery + "\\" + exportfile::kDirectory).c_str(), nullptr);
        }
        if (sales1.ended) CopyFileA(SalesPath(folder).c_str(), SalesPath(first).c_str(), FALSE);
        if (inventory1.ended) CopyFileA(InventoryPath(folder).c_str(), InventoryPath(first).c_str(), FALSE);

        const std::vector<TarnokBox> boxes = RunHere(folder);
        // The notice that a finished file of the ended run is counted tells of no loss;
        // any other box tells the shop something.
        bool told = false;
        for (const TarnokBox& box : boxes) {
            const bool salesCounted =
                sales1.ended && !sales1.numbers.empty() &&
                box.text == texts::PreviousFileCounted(exportfile::kSalesFileName, sales1.numbers.front(),
                                                       sales1.numbers.back());
            const bool inventoryCounted =
                inventory1.ended && !inventory1.numbers.empty() &&
                box.text == texts::PreviousFileCounted(exportfile::kInventoryFileName,
                                                       inventory1.numbers.front(), inventory1.numbers.back());
            if (!salesCounted && !inventoryCounted) told = true;
        }
        const FileNumbers sales2 = ReadNumbers(SalesPath(folder), true);
        const FileNumbers inventory2 = ReadNumbers(InventoryPath(folder), false);
        CheckNumbers("SALES.TXT", sales1, sales2, kSalesCounter, told, &faults);
        CheckNumbers("INVENTORY.TXT", inventory1, inventory2, kInventoryCounter, told, &faults);

        const std::string record = test::FileBytes(folder + "\\" + kOptionsFile);
        if (record.size() != sizeof(ReportOptions)) {
            faults.push_back("Velmora.dat has " + std::to_string(record.size()) +
                             " bytes after the next run");
        } else if (!told && ShopFields(record) != ShopFields(stored)) {
            faults.push_back("Velmora.dat lost the shop's fields, and the shop was not told");
        }

        CopyFileA(SalesPath(folder).c_str(), SalesPath(second).c_str(), FALSE);
        CopyFileA(InventoryPath(folder).c_str(), InventoryPath(second).c_str(), FALSE);
        std::vector<std::string> history;
        if (exportcheck::ExportFilesIn(first) > 0) history.push_back(first);
        history.push_back(second);
        const exportcheck::CheckResult check = exportcheck::CheckDeliveries(history);
        for (const exportcheck::Finding& finding : check.history) {
            if (finding.kind == exportcheck::Kind::repeat)
                faults.push_back("velmora-check: numbers used twice");
        }
        return faults;
    }

    std::string hostData_;
    std::string hostDataPath_;
    std::string exePath_;
    uint32_t runStart_ = 0;  // the last run's first call in the call record
    uint32_t runCalls_ = 0;
};

// An end before a call loses what the call would do, an end after it keeps it: at the
// close of the first save of Velmora.dat, the record that the runtime still buffers is
// lost before the close and on the disk after it.
TEST_F(EndedRuns, BeforeACallLosesItsWorkAndAfterItKeepsIt) {
    UseShop(false);
    const std::string whole = work_.path() + "\\whole";
    PrepareShop(whole);
    ASSERT_TRUE(RunHere(whole).empty());
    const FileNumbers sales = ReadNumbers(SalesPath(whole), true);
    ASSERT_TRUE(sales.ended);
    uint32_t nth = 0;
    uint32_t closes = 0;
    const std::vector<TarnokCall> calls = test::Calls();
    for (uint32_t i = runStart_; i < calls.size() && nth == 0; ++i) {
        // The load's close, SALES.TXT's, then the first save's.
        if (calls[i].ordinal == host::kHostFileClose && ++closes == 3) nth = i - runStart_ + 1;
    }
    ASSERT_NE(nth, 0u);
    for (const int32_t when : {kTarnokEndBefore, kTarnokEndAfter}) {
        const std::string folder = work_.path() + "\\end-" + std::to_string(when);
        PrepareShop(folder);
        ASSERT_EQ(RunEnded(folder, nth, when), kTarnokProcessEnded);
        ReportOptions expected = SampleShopOptions();
        if (when == kTarnokEndAfter) expected.SalesLineCounter += static_cast<int32_t>(sales.numbers.size());
        EXPECT_EQ(test::FileBytes(folder + "\\" + kOptionsFile), test::RecordBytes(expected)) << when;
    }
}

class Interruption : public EndedRuns,
                     public ::testing::WithParamInterface<std::tuple<SweepRow, uint32_t>> {};

TEST_P(Interruption, LosesNothingAtAnyCall) {
    const SweepRow& row = std::get<0>(GetParam());
    const uint32_t part = std::get<1>(GetParam());
    UseShop(row.large);

    // A whole run first: how many host calls it makes, and the sizes of its files.
    const std::string whole = work_.path() + "\\whole";
    PrepareShop(whole);
    ASSERT_TRUE(RunHere(whole).empty());
    const uint32_t calls = runCalls_;
    const size_t salesBytes = test::FileBytes(SalesPath(whole)).size();
    const size_t inventoryBytes = test::FileBytes(InventoryPath(whole)).size();
    if (row.large) {
        ASSERT_GT(salesBytes, 4096u);
        ASSERT_GT(inventoryBytes, 4096u);
    }

    uint32_t points = 0;
    uint32_t wrong = 0;
    for (uint32_t nth = part + 1; nth <= calls; nth += kParts) {
        const std::string folder = work_.path() + "\\end-" + std::to_string(nth);
        PrepareShop(folder);
        const DWORD exitCode = RunEnded(folder, nth, row.when);
        const Faults faults = CheckEndPoint(folder, exitCode);
        ++points;
        if (!faults.empty()) {
            ++wrong;
            for (const std::string& fault : faults) ADD_FAILURE() << "end at call " << nth << ": " << fault;
        } else {
            test::RemoveTree(folder);
        }
    }
    printf(
        "interruption sweep, %s, part %u: %u calls in a run (SALES.TXT %zu bytes, INVENTORY.TXT %zu), %u end "
        "points, "
        "%u went wrong\n",
        row.label, part + 1, calls, salesBytes, inventoryBytes, points, wrong);
    RecordProperty("end_points", static_cast<int>(points));
    RecordProperty("wrong", static_cast<int>(wrong));
}

const SweepRow kSweepRows[] = {
    {.label = "sample shop, before the call", .large = false, .when = kTarnokEndBefore},
    {.label = "sample shop, after the call", .large = false, .when = kTarnokEndAfter},
    {.label = "large shop, before the call", .large = true, .when = kTarnokEndBefore},
    {.label = "large shop, after the call", .large = true, .when = kTarnokEndAfter},
};
// Each row's end points in kParts cases, named after the row and the part.
INSTANTIATE_TEST_SUITE_P(Rows, Interruption,
                         ::testing::Combine(::testing::ValuesIn(kSweepRows), ::testing::Range(0u, kParts)),
                         [](const ::testing::TestParamInfo<Interruption::ParamType>& point) {
                             return test::TestNameOf(std::get<0>(point.param).label) + "Part" +
                                    std::to_string(std::get<1>(point.param) + 1);
                         });

}  // namespace
