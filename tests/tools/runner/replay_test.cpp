// hostsim as shop support uses it: paths typed with Polish letters and spaces, and a
// shop's own Velmora.dat replayed, damaged ones included, with what the module will
// read shown before each run.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "contracts/report_options.h"
#include "tests/support/table_rows.h"
#include "tests/support/test_support.h"
#include "tests/tools/runner/hostsim_run.h"

namespace {

using test::At;
using test::Outcome;
using test::Quoted;
using test::RunHostsim;

// "wd ą ł", the folder that the paths below lie in.
constexpr char kPolishFolder[] = "wd \xC4\x85 \xC5\x82";
// "dane ż": the host data's folder inside it; "out ś": the session's working folder.
constexpr char kDataFolder[] = "dane \xC5\xBC";
constexpr char kOutFolder[] = "out \xC5\x9B";

// A path in a scenario's JSON text: its backslashes doubled.
std::string JsonPath(const std::string& path) {
    std::string text;
    for (char c : path) text += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return text;
}

// The paths of a session, each given relative to the folder the user is in (a test's
// work folder), or absolute; every message must name them as given.
struct PathRow {
    const char* label;
    bool absoluteHostData;     // the scenario's hostData as an absolute path
    const char* hostDataName;  // else relative to the scenario's folder
    DWORD exitCode;
    std::vector<std::string> shown;  // with {data}: the host data's path as the scenario names it
};
PRINTS_LABEL(PathRow)

const PathRow kPathRows[] = {
    {.label = "host data beside the scenario",
     .absoluteHostData = false,
     .hostDataName = "dane \xC5\xBC\\host data.json",
     .exitCode = 0,
     .shown = {"scenario wd \xC4\x85 \xC5\x82\\sc \xC4\x85.json, host data wd \xC4\x85 \xC5\x82\\dane "
               "\xC5\xBC\\host data.json, working folder wd \xC4\x85 \xC5\x82\\out \xC5\x9B\n",
               "VELMORA\\SALES.TXT: 19 data lines, ends with END", "reports left on the menu: 0"}},
    {.label = "host data by an absolute path",
     .absoluteHostData = true,
     .hostDataName = "",
     .exitCode = 0,
     .shown = {"host data {data}, working folder", "VELMORA\\SALES.TXT: 19 data lines, ends with END"}},
    {.label = "host data missing",
     .absoluteHostData = false,
     .hostDataName = "nie ma \xC4\x85.json",
     .exitCode = 2,
     .shown = {"wd \xC4\x85 \xC5\x82\\sc \xC4\x85.json: /hostData: cannot read wd \xC4\x85 \xC5\x82\\nie ma "
               "\xC4\x85.json: "}},
};

class TypedPath : public ::testing::TestWithParam<PathRow> {};

TEST_P(TypedPath, WorksAndIsNamedAsTyped) {
    const PathRow& row = GetParam();
    test::ScopedWorkDir work(std::string("Hostsim_Paths_") + row.label);
    const std::string folder = work.path() + "\\" + kPolishFolder;
    CreateDirectoryW(test::WidePath(folder).c_str(), nullptr);
    CreateDirectoryW(test::WidePath(folder + "\\" + kDataFolder).c_str(), nullptr);
    const std::string data = folder + "\\" + kDataFolder + "\\host data.json";
    test::WriteFileBytes(data, test::SampleHostData());
    const std::string hostData = row.absoluteHostData ? data : row.hostDataName;
    test::WriteFileBytes(folder + "\\sc \xC4\x85.json", R"({"hostData": ")" + JsonPath(hostData) + R"(",
                           "options": {"dateFrom": "01102026", "dateTo": "31102026", "warehouses": [1, 2],
                                       "groups": [1, 2, 3]},
                           "runs": [{"dialog": ["close 20481"]}]})");
    // The paths relative to the work folder, which the program starts in.
    const std::string out = std::string(kPolishFolder) + "\\" + kOutFolder;
    const Outcome run = RunHostsim("run " + Quoted(std::string(kPolishFolder) + "\\sc \xC4\x85.json") +
                                   " --workdir " + Quoted(out));
    EXPECT_EQ(run.exitCode, row.exitCode) << run.output;
    for (std::string seen : row.shown) {
        if (const size_t at = seen.find("{data}"); at != std::string::npos) seen.replace(at, 6, data);
        EXPECT_NE(At(run, seen), std::string::npos) << seen << "\n" << run.output;
    }
    EXPECT_EQ(test::FileExists(work.path() + "\\" + out + "\\VELMORA\\SALES.TXT"), row.exitCode == 0);
    EXPECT_FALSE(test::FileExists(work.path() + "\\wd a l")) << "no letter may be lost on the way";
}

TABLE_ROWS(Rows, TypedPath, kPathRows);

// The shop's record as the transcript shows it, and the counters after the October run
// continued from it (19 sales lines and 46 inventory lines).
constexpr char kShopCounters[] =
    "sales line counter 500, inventory line counter 600; warehouses 1, 2; groups 1, 2, 3";
constexpr char kShopFields[] =
    "period \"01102026\" to \"31102026\", JBA number \"\xC5\x81\xC3\x93\x44\xC5\xB9-01\", EanOnly 0 (off)";
constexpr char kContinued[] = "Velmora.dat after: sales line counter 519, inventory line counter 646";

// Where the shop's file is put for the session.
enum class Given { kOptionsFile, kInWorkdir, kNone };

struct ReplayRow {
    const char* label;
    std::string bytes;  // the shop's Velmora.dat
    Given given;
    std::vector<std::string> shown;  // in the transcript, in this order
};
PRINTS_LABEL(ReplayRow)

const ReplayRow kReplayRows[] = {
    {.label = "the shop's record named by the scenario",
     .bytes = test::ShopRecord(),
     .given = Given::kOptionsFile,
     .shown = {"Velmora.dat copied from ", "\\shop \xC4\x85\\Velmora.dat\n", "(run 1)",
               std::string("  Velmora.dat before: ") + kShopCounters + "\n    " + kShopFields + "\n",
               kContinued, kShopFields}},
    {.label = "the shop's record in the working folder",
     .bytes = test::ShopRecord(),
     .given = Given::kInWorkdir,
     .shown = {"(run 1)", std::string("Velmora.dat before: ") + kShopCounters, kShopFields, kContinued}},
    // The module reads nothing of it, says so, and starts from empty options.
    {.label = "a Velmora.dat of 0 bytes",
     .bytes = "",
     .given = Given::kOptionsFile,
     .shown =
         {"(run 1)", "  Velmora.dat before: 0 bytes, shorter than the options record (1153 bytes)\n",
          "host message \"UWAGA\":",
          "B\xC5\x82\xC4\x85"
          "d podczas czytania opcji raportu!",
          "Velmora.dat after: sales line counter 0, inventory line counter 0; warehouses none; groups none"}},
    // The module reads the record's 1153 bytes and goes on from them.
    {.label = "a Velmora.dat of 2000 bytes",
     .bytes = test::ShopRecord() + std::string(2000 - sizeof(ReportOptions), '\xFF'),
     .given = Given::kOptionsFile,
     .shown =
         {"(run 1)",
          "  Velmora.dat before: 2000 bytes, longer than the options record (1153 bytes); its first 1153 "
          "hold:\n    Velmora.dat record: " +
              std::string(kShopCounters) + "\n      " + kShopFields + "\n",
          kContinued}},
    {.label = "no Velmora.dat anywhere",
     .bytes = "",
     .given = Given::kNone,
     .shown = {"(run 1)", "  Velmora.dat before: missing\n", "Velmora.dat after: sales line counter 0,"}},
};

class ShopReplay : public ::testing::TestWithParam<ReplayRow> {};

TEST_P(ShopReplay, ShowsWhatTheModuleWillRead) {
    const ReplayRow& row = GetParam();
    test::ScopedWorkDir work(std::string("Hostsim_Replay_") + row.label);
    // The shop's files as support keeps them: in a folder of the shop's own.
    const std::string shop = work.path() + "\\shop \xC4\x85";
    CreateDirectoryW(test::WidePath(shop).c_str(), nullptr);
    test::WriteFileBytes(shop + "\\host_data.json", test::SampleHostData());
    std::string keys;
    if (row.given == Given::kOptionsFile) {
        test::WriteFileBytes(shop + "\\Velmora.dat", row.bytes);
        keys = R"("optionsFile": "shop \u0105\\Velmora.dat", )";
    }
    const std::string out = work.path() + "\\out";
    if (row.given == Given::kInWorkdir) {
        CreateDirectoryA(out.c_str(), nullptr);
        test::WriteFileBytes(out + "\\Velmora.dat", row.bytes);
    }
    test::WriteFileBytes(work.path() + "\\scenario.json",
                         R"({"hostData": "shop \u0105\\host_data.json", )" + keys +
                             R"("runs": [{"weekAnswers": ["yes"], "dialog": ["close 20481"]}]})");
    const Outcome run =
        RunHostsim("run " + Quoted(work.path() + "\\scenario.json") + " --workdir " + Quoted(out));
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    size_t from = 0;
    for (const std::string& seen : row.shown) {
        const size_t at = At(run, seen, from);
        ASSERT_NE(at, std::string::npos) << "not after the line before: " << seen << "\n" << run.output;
        from = at + 1;
    }
    if (row.given == Given::kOptionsFile) {
        EXPECT_EQ(test::FileBytes(shop + "\\Velmora.dat"), row.bytes)
            << "the shop's own file is left as it was";
    }
}

TABLE_ROWS(Rows, ShopReplay, kReplayRows);

}  // namespace
