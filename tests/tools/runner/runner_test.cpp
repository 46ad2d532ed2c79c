// hostsim as a tool: a whole scenario against the real module, the Windows build of
// velmora-check on the files it wrote, the faults a scenario asks for, and scenario
// files with errors.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "hostsim/control/tarnok_control_throw.h"
#include "tests/support/table_rows.h"
#include "tests/support/test_support.h"
#include "tests/tools/runner/hostsim_run.h"

namespace {

using test::At;
using test::Outcome;
using test::PlayScenario;
using test::Quoted;
using test::RunChecker;
using test::RunHostsim;

TEST(Hostsim, SampleShopSessionWritesFilesThatTheCheckerFindsUndamaged) {
    test::ScopedWorkDir work("Hostsim_SampleShop");
    const std::string out = work.path() + "\\out";
    const Outcome run = RunHostsim("run " + Quoted(VELMORA_SOURCE_DIR "\\examples\\shop\\scenario.json") +
                                   " --workdir " + Quoted(out));
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    // What the user saw, decoded for the terminal.
    for (const char* seen :
         {"host: handshake: accepted, display name \"Raport Velmora\"",
          "host form 1668 (flag set to 1):", "Zainstalowano wtyczkę do programu:", "Dane dodatkowe", "Okres",
          "VELMORA\\SALES.TXT: 20 data lines, ends with END",
          "Velmora.dat after: sales line counter 138, inventory line counter 291",
          "Od ostatniego importu nie minął jeszcze tydzień!", "host message \"UWAGA\" (answered 20483, Nie):",
          "user: chooses the warehouses 1 2 3 in the warehouse list", "user: presses F1",
          "user: closes the dialog with 20481, OK", "warehouses selected: 1, 2, 3",
          "reports left on the menu: 0"}) {
        EXPECT_NE(run.output.find(seen), std::string::npos) << seen << "\n" << run.output;
    }
    EXPECT_EQ(run.output.find('\r'), std::string::npos) << "the transcript's lines end in LF alone";
    const Outcome check = RunChecker(Quoted(out));
    EXPECT_EQ(check.exitCode, 0u) << check.output;
    EXPECT_NE(check.output.find("result: undamaged"), std::string::npos) << check.output;

    // One line end without its CR: the checker names the line and fails.
    std::string inventory = test::FileBytes(out + "\\VELMORA\\INVENTORY.TXT");
    const size_t firstEnd = inventory.find("\r\n");
    ASSERT_NE(firstEnd, std::string::npos);
    inventory.erase(firstEnd, 1);
    test::WriteFileBytes(out + "\\VELMORA\\INVENTORY.TXT", inventory);
    const Outcome damaged = RunChecker(Quoted(out));
    EXPECT_EQ(damaged.exitCode, 1u) << damaged.output;
    EXPECT_NE(damaged.output.find("line 1"), std::string::npos) << damaged.output;
}

// A run that a host service's exception ends: the transcript says which service
// threw what, that the menu caught it, and what the module gave back; the next run
// is a normal one.
TEST(Hostsim, ThrowInARunIsShownWithTheModulesCleanUp) {
    test::ScopedWorkDir work("Hostsim_Throw");
    const std::string data = test::FileBytes(VELMORA_SOURCE_DIR "\\examples\\shop\\host_data.json");
    test::WriteFileBytes(work.path() + "\\data.json", data);
    test::WriteFileBytes(work.path() + "\\scenario.json", R"({
      "hostData": "data.json",
      "host": {"unattended": 1},
      "options": {"dateFrom": "01112026", "dateTo": "30112026", "jbaNumber": "VF-0042",
                  "warehouses": [1, 2], "groups": [1, 2, 3]},
      "runs": [{"weekAnswers": ["yes"], "throw": {"service": 52541, "call": 5, "code": "0xE06D7363"}},
               {"weekAnswers": ["yes"]}]
    })");
    const std::string out = work.path() + "\\out";
    const Outcome run =
        RunHostsim("run " + Quoted(work.path() + "\\scenario.json") + " --workdir " + Quoted(out));
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    for (const char* seen : {
             "host: HostFilePrintF (52541) threw exception 0xE06D7363 on its call 5",
             "host: the menu caught exception 0xE06D7363 (flags 1) and unwound the report's run",
             "module, on the way out: closed a cursor, closed a cursor, closed a file, destroyed the report "
             "object",
             "host: nothing of the module's is left open",
             "VELMORA\\SALES.TXT: 4 data lines, no END",
             "VELMORA\\SALES.TXT: 15 data lines, ends with END",
         }) {
        EXPECT_NE(run.output.find(seen), std::string::npos) << seen << "\n" << run.output;
    }
}

// Each text in the transcript after the one before it.
::testing::AssertionResult InOrder(const Outcome& run, const std::vector<const char*>& texts) {
    size_t from = 0;
    for (const char* text : texts) {
        const size_t at = At(run, text, from);
        if (at == std::string::npos)
            return ::testing::AssertionFailure() << "not after the line before: " << text << "\n"
                                                 << run.output;
        from = at + 1;
    }
    return ::testing::AssertionSuccess();
}

// The shop's options of the sample session, with the period of October.
constexpr char kOctober[] =
    R"("options": {"dateFrom": "01102026", "dateTo": "31102026", "jbaNumber": "VF-0042",
                                          "warehouses": [1, 2], "groups": [1, 2, 3]})";

// Every line where it happened: the message about a failed print comes after the dialog
// that the user closed with OK and after the close of the file it tells of; Polish typed in the scenario
// reaches the export file as the host's Mazovia bytes; F12, which no control of the dialog has, is accepted.
TEST(Hostsim, TranscriptIsInTheOrderItHappenedAndPolishIsTypedAsMazovia) {
    test::ScopedWorkDir work("Hostsim_Order");
    const Outcome run = PlayScenario(work, std::string(R"({"hostData": "data.json", )") + kOctober + R"(,
      "runs": [{"dialog": ["type 2 ŁÓDŹ-01", "key F12", "close 20481"]},
               {"dialog": ["close 20481"], "fail": [{"file": "VELMORA\\SALES.TXT", "at": "print", "call": 3}]}]})");
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    const size_t second = At(run, "(run 2)");
    ASSERT_NE(second, std::string::npos) << run.output;
    const size_t typed = At(run, "user: types \"ŁÓDŹ-01\" into input field 2");
    const size_t key = At(run, "user: presses F12");
    const size_t closed = At(run, "user: closes the dialog with 20481, OK", second);
    const size_t picture =
        At(run, "the options dialog, as the host drew it when it closed (20481, OK):", second);
    const size_t failed = At(run,
                             "B\xC5\x82\xC4\x85"
                             "d zapisu pliku VELMORA\\SALES.TXT!",
                             second);
    const size_t files = At(run, "VELMORA\\SALES.TXT: 2 data lines, no END", second);
    for (size_t place : {typed, key, closed, picture, failed, files})
        ASSERT_NE(place, std::string::npos) << run.output;
    EXPECT_LT(typed, key);
    EXPECT_LT(closed, picture);
    EXPECT_LT(picture, files) << "the file is written after the dialog";
    EXPECT_LT(files, failed) << "the failed print's message follows the close of its file";
    EXPECT_EQ(At(run, "(answered 20483, Nie)", second), std::string::npos) << "a notice asks nothing";
    EXPECT_NE(At(run,
                 "host message \"B\xC5\x82\xC4\x85"
                 "d\":"),
              std::string::npos)
        << run.output;

    // The first run's lines carry the typed JBA number in Mazovia: Ł 0x9C, Ó 0xA3, Ź 0xA0.
    const std::string sales = test::FileBytes(work.path() + "\\out\\VELMORA\\INVENTORY.TXT");
    EXPECT_NE(sales.find("\x9C\xA3\x44\xA0-01"), std::string::npos) << sales.substr(0, 200);
}

// The faults that a scenario can ask for, file by file and table by table; each run
// after a faulty one is a normal one again.
struct FaultRow {
    const char* label;
    const char* runs;                // the scenario's runs
    std::vector<const char*> shown;  // in the transcript, in this order
};
PRINTS_LABEL(FaultRow)

const FaultRow kFaultRows[] = {
    {.label = "open of SALES.TXT fails",
     .runs = R"([{"dialog": ["close 20481"], "fail": [{"file": "VELMORA\\SALES.TXT", "at": "open"}]},
                 {"dialog": ["close 20481"]}])",
     .shown = {"(run 1)", "VELMORA\\SALES.TXT: not there", "(run 2)",
               "VELMORA\\SALES.TXT: 19 data lines, ends with END"}},
    // Every byte reached the disk although the close failed: the file is delivered.
    {.label = "close of INVENTORY.TXT fails with every byte on the disk",
     .runs = R"([{"dialog": ["close 20481"], "fail": [{"file": "VELMORA\\INVENTORY.TXT", "at": "close"}]}])",
     .shown = {"(run 1)", "host: the close of VELMORA\\INVENTORY.TXT fails, as /runs/0/fail/0 asks",
               "host: closed VELMORA\\INVENTORY.TXT", "VELMORA\\INVENTORY.TXT: 46 data lines, ends with END",
               "module, after the failed close: goes on without a message",
               "Velmora.dat after: sales line counter 19, inventory line counter 46"}},
    // The second open of Velmora.dat is the save after SALES.TXT.
    {.label = "close of the saved Velmora.dat fails",
     .runs = R"([{"dialog": ["close 20481"], "fail": [{"file": "Velmora.dat", "at": "close", "call": 2}]}])",
     .shown = {"(run 1)", "VELMORA\\SALES.TXT: 19 data lines, ends with END",
               "host: the close of Velmora.dat fails, as /runs/0/fail/0 asks",
               "module, after the failed close: shows the message below",
               "host message \"UWAGA\":", "Nie mo\xC5\xBCna otworzyc pliku z opcjami raportu!"}},
    // A fault hits the file it names and no other: SALES.TXT, written first, is whole.
    {.label = "print into INVENTORY.TXT fails and SALES.TXT is whole",
     .runs = R"([{"dialog": ["close 20481"], "fail": [{"file": "VELMORA\\INVENTORY.TXT", "at": "print"}]}])",
     .shown = {"(run 1)", "VELMORA\\SALES.TXT: 19 data lines, ends with END, 2188 bytes",
               "host: a print into VELMORA\\INVENTORY.TXT writes nothing and fails, as /runs/0/fail/0 asks",
               "VELMORA\\INVENTORY.TXT: 0 data lines, no END",
               "B\xC5\x82\xC4\x85"
               "d zapisu pliku VELMORA\\INVENTORY.TXT!",
               "Velmora.dat after: sales line counter 19, inventory line counter 0"}},
    {.label = "SALES.TXT keeps its first 300 bytes at the close",
     .runs = R"([{"dialog": ["close 20481"],
                  "fail": [{"file": "VELMORA\\SALES.TXT", "at": "lost", "keptBytes": 300}]}])",
     .shown =
         {"(run 1)",
          "host: opens VELMORA\\SALES.TXT as a file that loses its bytes at the close, all but the first "
          "300, as /runs/0/fail/0 asks",
          "VELMORA\\SALES.TXT: 2 data lines, no END, 300 bytes",
          "B\xC5\x82\xC4\x85"
          "d zapisu pliku VELMORA\\SALES.TXT!"}},
    {.label = "write of Velmora.dat fails",
     .runs = R"([{"dialog": ["close 20481"], "fail": [{"file": "Velmora.dat", "at": "write", "call": 1}]}])",
     .shown = {"(run 1)", "VELMORA\\SALES.TXT: 19 data lines, ends with END", "host message \"UWAGA\":"}},
    {.label = "SALES.TXT loses its bytes at the close",
     .runs = R"([{"dialog": ["close 20481"], "fail": [{"file": "VELMORA\\SALES.TXT", "at": "lost"}]},
                 {"dialog": ["close 20481"]}])",
     .shown = {"(run 1)", "VELMORA\\SALES.TXT: 0 data lines, no END",
               "B\xC5\x82\xC4\x85"
               "d zapisu pliku VELMORA\\SALES.TXT!",
               "Velmora.dat after: sales line counter 0,", "(run 2)",
               "VELMORA\\SALES.TXT: 19 data lines, ends with END"}},
    {.label = "table 45 missing at the run",
     .runs = R"([{"dialog": ["close 20481"], "missingTablesAtRun": [45]},
                 {"dialog": ["close 20481"]}])",
     .shown = {"(run 1)",
               "host message \"B\xC5\x82\xC4\x85"
               "d\":",
               "(run 2)", "VELMORA\\SALES.TXT: 19 data lines, ends with END"}},
};

class ScenarioFault : public ::testing::TestWithParam<FaultRow> {};

TEST_P(ScenarioFault, IsPlayedWhereTheScenarioAsksForIt) {
    const FaultRow& row = GetParam();
    test::ScopedWorkDir work(std::string("Hostsim_Faults_") + row.label);
    const Outcome run = PlayScenario(
        work, std::string(R"({"hostData": "data.json", )") + kOctober + ", \"runs\": " + row.runs + "}");
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_TRUE(InOrder(run, row.shown));
}

TABLE_ROWS(Rows, ScenarioFault, kFaultRows);

// A fault that does not fire in its run, or cannot apply where its call comes, is a
// scenario error that names it, its run and the calls that the run made: the session
// ends after that run with a status of its own.
struct UnplayedRow {
    const char* label;
    const char* run;       // the first run; a second, plain one follows unless it is the last
    const char* expected;  // in the output
    bool last = false;     // the run ends the host's process, so no run may follow it
};
PRINTS_LABEL(UnplayedRow)

const UnplayedRow kUnplayedRows[] = {
    // The module writes the export files by prints alone.
    {.label = "write into SALES.TXT",
     .run = R"({"dialog": ["close 20481"], "fail": [{"file": "VELMORA\\SALES.TXT", "at": "write"}]})",
     .expected =
         "scenario: /runs/0/fail/0: run 1: the \"write\" fault did not fire: it waits for call 1, and "
         "the run made 0 writes into VELMORA\\SALES.TXT"},
    {.label = "print call beyond the run's prints",
     .run = R"({"dialog": ["close 20481"],
                "fail": [{"file": "VELMORA\\SALES.TXT", "at": "print", "call": 99999}]})",
     .expected =
         "scenario: /runs/0/fail/0: run 1: the \"print\" fault did not fire: it waits for call 99999, "
         "and the run made 20 prints into VELMORA\\SALES.TXT"},
    {.label = "file name with a typo",
     .run = R"({"dialog": ["close 20481"], "fail": [{"file": "VELMORA\\SALSE.TXT", "at": "open"}]})",
     .expected = "the \"open\" fault did not fire: it waits for call 1, and the run made 0 opens of "
                 "VELMORA\\SALSE.TXT"},
    // The first open of Velmora.dat is the module's reading of its options.
    {.label = "lost on the read of Velmora.dat",
     .run = R"({"dialog": ["close 20481"], "fail": [{"file": "Velmora.dat", "at": "lost"}]})",
     .expected =
         "scenario: /runs/0/fail/0: run 1: the \"lost\" fault cannot apply at its call 1: that open of "
         "Velmora.dat is for reading, and a file opened only for reading has no bytes to lose"},
    {.label = "throw at a call beyond the run's calls",
     .run =
         R"({"dialog": ["close 20481"], "throw": {"service": 52541, "call": 99999, "code": "0xE06D7363"}})",
     .expected =
         "scenario: /runs/0/throw: run 1: nothing was thrown: it waits for call 99999 of HostFilePrintF "
         "(52541), and the run made 67"},
    // Nested calls (the dialog's events) count too: the run makes 724 host calls. The
    // call after them would be the unload's, which must not end the process either.
    {.label = "end of the process at the call after the run's last",
     .run = R"({"dialog": ["close 20481"], "fail": [{"at": "end", "call": 725, "when": "after"}]})",
     .expected =
         "scenario: /runs/0/fail/0: run 1: the \"end\" fault did not fire: it waits for call 725, and "
         "the run made 724 host calls",
     .last = true},
};

class UnplayedFault : public ::testing::TestWithParam<UnplayedRow> {};

TEST_P(UnplayedFault, IsAScenarioErrorThatEndsTheSession) {
    const UnplayedRow& row = GetParam();
    test::ScopedWorkDir work(std::string("Hostsim_Unplayed_") + row.label);
    const Outcome run =
        PlayScenario(work, std::string(R"({"hostData": "data.json", )") + kOctober + ", \"runs\": [" +
                               row.run + (row.last ? "" : R"(, {"dialog": ["close 20481"]})") + "]}");
    EXPECT_EQ(run.exitCode, 3u) << run.output;
    EXPECT_NE(At(run, row.expected), std::string::npos) << run.output;
    EXPECT_EQ(At(run, "(run 2)"), std::string::npos) << run.output;
    EXPECT_NE(At(run, "reports left on the menu: 0"), std::string::npos) << "the module is unloaded\n"
                                                                         << run.output;
}

TABLE_ROWS(Rows, UnplayedFault, kUnplayedRows);

// A run that ends the host's process at the close of SALES.TXT, found from a whole
// run's transcript: the runner ends with it, its transcript up to the run kept, and a
// second session in the same working folder shows what the module found there.
struct EndRow {
    const char* label;
    const char* when;
    bool salesKept;                      // SALES.TXT left whole, as the whole run wrote it; else empty
    std::vector<const char*> shownNext;  // in the next session's transcript, in this order
    const char* absentNext;              // not in it, if any
};
PRINTS_LABEL(EndRow)

const EndRow kEndRows[] = {
    // The close never came: what the host's runtime held of the file is lost, and the
    // next run numbers the same lines again.
    {.label = "before the close",
     .when = "before",
     .salesKept = false,
     .shownNext = {"Velmora.dat before: sales line counter 0,",
                   "VELMORA\\SALES.TXT: 19 data lines, ends with END",
                   "Velmora.dat after: sales line counter 19,"},
     .absentNext = "z przerwanego raportu"},
    // The file was closed whole but Velmora.dat not yet saved: the next run counts it.
    {.label = "after the close",
     .when = "after",
     .salesKept = true,
     .shownNext = {"Velmora.dat before: sales line counter 0,",
                   "Plik VELMORA\\SALES.TXT z przerwanego raportu jest kompletny (ko\xC5\x84"
                   "czy si\xC4\x99 END).",
                   "Jego pozycje 1-19 zosta\xC5\x82y teraz policzone",
                   "VELMORA\\SALES.TXT: 19 data lines, ends with END",
                   "Velmora.dat after: sales line counter 38,"},
     .absentNext = nullptr},
};

class ProcessEnd : public ::testing::TestWithParam<EndRow> {};

TEST_P(ProcessEnd, EndsTheRunnerAndTheNextSessionGoesOnFromTheDisk) {
    const EndRow& row = GetParam();
    test::ScopedWorkDir work(std::string("Hostsim_End_") + row.label);
    const std::string head = std::string(R"({"hostData": "data.json", )") + kOctober + ", ";
    const std::string sales = work.path() + "\\out\\VELMORA\\SALES.TXT";
    const Outcome whole = PlayScenario(work, head + R"("runs": [{"dialog": ["close 20481"]}]})");
    ASSERT_EQ(whole.exitCode, 0u) << whole.output;
    const std::string closedAt = "host: closed VELMORA\\SALES.TXT at host call ";
    const size_t at = At(whole, closedAt);
    ASSERT_NE(at, std::string::npos) << whole.output;
    const unsigned long close = strtoul(whole.output.c_str() + at + closedAt.size(), nullptr, 10);
    ASSERT_GT(close, 0u) << whole.output;
    const std::string wholeSales = test::FileBytes(sales);
    test::RemoveTree(work.path() + "\\out");

    const std::string call = std::to_string(close);
    const Outcome ended =
        PlayScenario(work, head + R"("runs": [{"dialog": ["close 20481"], "fail": [{"at": "end", "call": )" +
                               call + R"(, "when": ")" + row.when + R"("}]}]})");
    EXPECT_EQ(ended.exitCode, kTarnokProcessEnded) << ended.output;
    // Everything printed before the run survives the process.
    const size_t handshake = At(ended, "host: handshake: accepted");
    const size_t before = At(ended, "Velmora.dat before: sales line counter 0,");
    const size_t said = At(ended, "host: will end its process at host call " + call + " of this run, " +
                                      row.when + " the service");
    for (size_t place : {handshake, before, said}) ASSERT_NE(place, std::string::npos) << ended.output;
    EXPECT_LT(before, said);
    EXPECT_EQ(At(ended, "host: unloading the module"), std::string::npos) << ended.output;
    EXPECT_EQ(test::FileBytes(sales), row.salesKept ? wholeSales : "") << "what the ended run left";

    // Without "options" the next session reads the Velmora.dat that the folder holds.
    const Outcome next =
        PlayScenario(work, R"({"hostData": "data.json", "runs": [{"dialog": ["close 20481"]}]})");
    ASSERT_EQ(next.exitCode, 0u) << next.output;
    EXPECT_TRUE(InOrder(next, row.shownNext));
    if (row.absentNext != nullptr) {
        EXPECT_EQ(At(next, row.absentNext), std::string::npos) << next.output;
    }
}

TABLE_ROWS(Rows, ProcessEnd, kEndRows);

// Every scenario block of the guides plays a whole session, beside the sample shop's
// host data and a shop's Velmora.dat; a block that ends the host's process is followed
// by the one that plays the next session in the same working folder.
TEST(Hostsim, EveryScenarioOfTheGuidesPlays) {
    const struct {
        const char* guide;
        int least;  // the blocks it holds at least
    } kGuides[] = {{"docs\\hostsim.md", 5}, {"docs\\support.md", 4}};
    for (const auto& [guide, least] : kGuides) {
        const std::string text = test::FileBytes(std::string(VELMORA_SOURCE_DIR "\\") + guide);
        int played = 0;
        std::optional<test::ScopedWorkDir> work;
        bool goesOn = false;  // the last block ended the process
        for (size_t at = text.find("```json\n"); at != std::string::npos;
             at = text.find("```json\n", at + 1)) {
            const size_t begin = at + 8;
            const std::string block = text.substr(begin, text.find("```", begin) - begin);
            if (block.find("\"hostData\"") == std::string::npos) continue;  // not a scenario
            ++played;
            if (!goesOn) {
                std::string place = std::string(guide) + "_" + std::to_string(played);
                std::replace(place.begin(), place.end(), '\\', '_');
                work.emplace("Hostsim_Guide_" + place);
                test::WriteFileBytes(work->path() + "\\host_data.json", test::SampleHostData());
                test::WriteFileBytes(work->path() + "\\Velmora.dat", test::ShopRecord());
            }
            test::WriteFileBytes(work->path() + "\\scenario.json", block);
            const Outcome run = RunHostsim("run " + Quoted(work->path() + "\\scenario.json") + " --workdir " +
                                           Quoted(work->path() + "\\out"));
            goesOn = block.find(R"("at": "end")") != std::string::npos;
            EXPECT_EQ(run.exitCode, goesOn ? kTarnokProcessEnded : 0u) << guide << block << run.output;
            const std::vector<const char*> seen =
                goesOn ? std::vector<const char*>{"host: handshake: accepted", "(run 1)",
                                                  "host: will end its process"}
                       : std::vector<const char*>{"host: handshake: accepted",
                                                  "registered",
                                                  "(run 1)",
                                                  "VELMORA\\SALES.TXT: ",
                                                  "host: unloading the module",
                                                  "reports left on the menu: 0"};
            for (const char* line : seen)
                EXPECT_NE(At(run, line), std::string::npos) << line << "\n" << guide << block << run.output;
        }
        EXPECT_FALSE(goesOn) << guide << ": the last block ends the process, and no session follows it";
        EXPECT_GE(played, least) << guide;
    }
}

// An export file that is a link to a device that never ends (/dev/full reads zeros for
// ever): the transcript says so and ends.
TEST(Hostsim, ExportFileLinkedToADeviceEndsTheTranscript) {
    test::ScopedWorkDir work("Hostsim_DevFull");
    const std::string out = work.path() + "\\out";
    CreateDirectoryA(out.c_str(), nullptr);
    CreateDirectoryA((out + "\\VELMORA").c_str(), nullptr);
    // The link is made by the system's own ln, which Wine starts as a Unix program.
    using UnixName = char*(__cdecl*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    ASSERT_NE(unixName, nullptr) << "runs under Wine";
    const std::string folder = out + "\\VELMORA";
    const std::wstring wide(folder.begin(), folder.end());
    char* unixFolder = unixName(wide.c_str());
    ASSERT_NE(unixFolder, nullptr);
    const std::string link = std::string(unixFolder) + "/SALES.TXT";
    HeapFree(GetProcessHeap(), 0, unixFolder);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    std::string command = "/bin/ln -s /dev/full \"" + link + "\"";
    ASSERT_TRUE(CreateProcessA("Z:\\bin\\ln", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process));
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);

    const Outcome run = RunHostsim("run " + Quoted(VELMORA_SOURCE_DIR "\\examples\\shop\\scenario.json") +
                                   " --workdir " + Quoted(out));
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(At(run, "VELMORA\\SALES.TXT: not a file on the disk (a device)"), std::string::npos)
        << run.output;
    EXPECT_NE(At(run, "reports left on the menu: 0"), std::string::npos) << run.output;
}

// The missing-entry box at load, answered from the scenario, its answers named.
TEST(Hostsim, MissingEntryBoxShowsEachAnswerByName) {
    test::ScopedWorkDir work("Hostsim_MissingEntry");
    const Outcome run = PlayScenario(work, R"({"hostData": "data.json", "host": {"hiddenExports": [38417]},
      "missingEntryAnswers": ["retry", "ignore"], "runs": [{}]})");
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    const size_t retry = At(run,
                            "message box \"POWA\xC5\xBBNY B\xC5\x81\xC4\x84"
                            "D WTYCZKI\" (answered 4, Pon\xC3\xB3w):");
    const size_t ignore = At(run, "(answered 5, Ignoruj):");
    const size_t refused = At(run, "host: the module did not load");
    for (size_t place : {retry, ignore, refused}) ASSERT_NE(place, std::string::npos) << run.output;
    EXPECT_LT(retry, ignore);
    EXPECT_LT(ignore, refused);
}

// A week question with no answer left in the scenario is a scenario error that names
// the run: the question is declined, nothing of that run is written, and the session
// ends there.
TEST(Hostsim, QuestionWithNoScriptedAnswerIsAScenarioError) {
    test::ScopedWorkDir work("Hostsim_Unanswered");
    const Outcome run = PlayScenario(work, R"({"hostData": "data.json",
      "options": {"dateFrom": "01112026", "dateTo": "30112026", "warehouses": [1], "groups": [1]},
      "runs": [{"dialog": ["close 20481"]}, {"dialog": ["close 20481"]}]})");
    EXPECT_EQ(run.exitCode, 2u) << run.output;
    EXPECT_NE(
        At(run, "scenario: /runs/0/weekAnswers: run 1 asked the week question with no scripted answer left"),
        std::string::npos)
        << run.output;
    EXPECT_EQ(At(run, "(run 2)"), std::string::npos) << run.output;
    EXPECT_FALSE(test::FileExists(work.path() + "\\out\\VELMORA\\SALES.TXT"));
}

// The edges of the command: a usage line, a fresh folder of its own without --workdir.
TEST(Hostsim, CommandLineEdges) {
    const Outcome none = RunHostsim("");
    EXPECT_EQ(none.exitCode, 2u);
    EXPECT_EQ(none.output, "usage: hostsim run SCENARIO.json [--workdir DIR]\n");
    const Outcome help = RunHostsim("--help");
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_EQ(help.output, none.output);
    const std::string scenario = Quoted(VELMORA_SOURCE_DIR "\\examples\\shop\\scenario.json");
    for (const auto& [arguments, complaint] : {
             std::pair<std::string, std::string>{"run " + scenario + " --workdir",
                                                 "--workdir needs a folder"},
             {"run " + scenario + " --workdir \"\"", "--workdir needs a folder"},
             {"run " + scenario + " --work", "unexpected argument --work"},
         }) {
        const Outcome wrong = RunHostsim(arguments);
        EXPECT_EQ(wrong.exitCode, 2u) << arguments;
        EXPECT_EQ(wrong.output, "hostsim run: " + complaint + "\n" + none.output) << arguments;
    }

    // Two calls without --workdir: each in a fresh folder that it names, and the second
    // starts from the scenario's options, not from the first one's Velmora.dat.
    std::string folders[2];
    for (std::string& folder : folders) {
        const Outcome run = RunHostsim("run " + Quoted(VELMORA_SOURCE_DIR "\\examples\\shop\\scenario.json"));
        ASSERT_EQ(run.exitCode, 0u) << run.output;
        const size_t at = At(run, "working folder ");
        ASSERT_NE(at, std::string::npos) << run.output;
        folder = run.output.substr(at + 15, run.output.find('\n', at) - at - 15);
        EXPECT_TRUE(test::FileExists(folder + "\\VELMORA\\SALES.TXT")) << folder;
        EXPECT_NE(At(run, "Velmora.dat before: sales line counter 118,"), std::string::npos) << run.output;
    }
    EXPECT_NE(folders[0], folders[1]);
    for (const std::string& folder : folders) test::RemoveTree(folder);
}

// A scenario with an error is reported with its file, the path inside it and the
// reason; nothing runs and nothing is written.
struct ScenarioRow {
    const char* label;
    const char* scenario;  // null: there is no scenario file
    const char* hostData;
    const char* expected;  // in the output
};
PRINTS_LABEL(ScenarioRow)

const ScenarioRow kScenarioRows[] = {
    {.label = "bad JSON",
     .scenario = "{\"hostData\": \"data.json\",",
     .hostData = "{}",
     .expected = "scenario.json: /: not valid JSON"},
    {.label = "unknown key",
     .scenario = R"({"hostData": "data.json", "hots": {}})",
     .hostData = "{}",
     .expected = "scenario.json: /hots: unknown key"},
    {.label = "value out of range",
     .scenario = R"({"hostData": "data.json", "options": {"warehouses": [1, 101]}})",
     .hostData = "{}",
     .expected = "scenario.json: /options/warehouses/1: out of range 0..100"},
    {.label = "wrong type",
     .scenario = R"({"hostData": "data.json", "host": {"interfaceVersion": "112"}})",
     .hostData = "{}",
     .expected = "scenario.json: /host/interfaceVersion: expected an integer"},
    {.label = "bad dialog step",
     .scenario = R"({"hostData": "data.json", "runs": [{"dialog": ["wave"]}]})",
     .hostData = "{}",
     .expected = "scenario.json: /runs/0/dialog/0: not a dialog step"},
    {.label = "host data field out of range",
     .scenario = R"({"hostData": "data.json"})",
     .hostData = R"({"headers": [{"lines": [{"group": 40000}]}]})",
     .expected = "data.json: /headers/0/lines/0/group"},
    {.label = "host data missing",
     .scenario = R"({"hostData": "nowhere.json"})",
     .hostData = "{}",
     .expected = "scenario.json: /hostData: cannot read"},
    {.label = "throw from no host service",
     .scenario = R"({"hostData": "data.json", "runs": [{"throw": {"service": 1, "code": "0x1"}}]})",
     .hostData = "{}",
     .expected = "scenario.json: /runs/0/throw/service: not the ordinal of a host service"},
    {.label = "scenario file missing",
     .scenario = nullptr,
     .hostData = "{}",
     .expected = "nowhere.json: /: cannot be read: "},
    {.label = "typed letter with no Mazovia byte",
     .scenario = R"({"hostData": "data.json", "runs": [{"dialog": ["close 20481", "type 2 VF€"]}]})",
     .hostData = "{}",
     .expected =
         "scenario.json: /runs/0/dialog/1: \"\xE2\x82\xAC\" (U+20AC) has no byte in the host's code page"},
    {.label = "selection without a step that opens its list",
     .scenario = R"({"hostData": "data.json", "runs": [{}, {"dialog": ["warehouses 1 2", "close 20481"]}]})",
     .hostData = "{}",
     .expected =
         "scenario.json: /runs/1/dialog/0: run 2, step 1: \"warehouses 1 2\" chooses in a selection list"},
    {.label = "fault at an unknown place",
     .scenario = R"({"hostData": "data.json", "runs": [{"fail": [{"file": "A.TXT", "at": "flush"}]}]})",
     .hostData = "{}",
     .expected = "scenario.json: /runs/0/fail/0/at: expected \"open\", \"print\", \"write\", \"close\", "
                 "\"lost\" or \"end\""},
    {.label = "table that the host does not have",
     .scenario = R"({"hostData": "data.json", "runs": [{"missingTablesAtRun": [46]}]})",
     .hostData = "{}",
     .expected = "scenario.json: /runs/0/missingTablesAtRun/0: not one of the host's tables"},
    {.label = "fault at call 0",
     .scenario =
         R"({"hostData": "data.json", "runs": [{"fail": [{"file": "A.TXT", "at": "open", "call": 0}]}]})",
     .hostData = "{}",
     .expected = "scenario.json: /runs/0/fail/0/call: out of range 1..2147483647"},
    {.label = "throw at call 0",
     .scenario =
         R"({"hostData": "data.json", "runs": [{"throw": {"service": 52541, "call": 0, "code": "0x1"}}]})",
     .hostData = "{}",
     .expected = "scenario.json: /runs/0/throw/call: out of range 1..2147483647"},
    {.label = "file fault without its file",
     .scenario = R"({"hostData": "data.json", "runs": [{"fail": [{"at": "close"}]}]})",
     .hostData = "{}",
     .expected = "scenario.json: /runs/0/fail/0/file: missing"},
    {.label = "kept bytes of a fault that keeps none",
     .scenario = R"({"hostData": "data.json",
                     "runs": [{"fail": [{"file": "A.TXT", "at": "print", "keptBytes": 10}]}]})",
     .hostData = "{}",
     .expected = "scenario.json: /runs/0/fail/0/keptBytes: only a \"lost\" fault keeps bytes"},
    {.label = "top key given twice",
     .scenario = R"({"hostData": "data.json", "runs": [{}], "runs": [{}, {}]})",
     .hostData = "{}",
     .expected = "scenario.json: /runs: given twice"},
    {.label = "key given twice deep inside",
     .scenario = R"({"hostData": "data.json",
                     "runs": [{}, {"fail": [{"file": "A.TXT", "at": "open", "at": "lost"}]}]})",
     .hostData = "{}",
     .expected = "scenario.json: /runs/1/fail/0/at: given twice"},
    {.label = "host data key given twice",
     .scenario = R"({"hostData": "data.json"})",
     .hostData = R"({"headers": [{"lines": [{"group": 1, "group": 2}]}]})",
     .expected = "data.json: /headers/0/lines/0/group: given twice"},
    {.label = "options and a Velmora.dat to start from",
     .scenario = R"({"hostData": "data.json", "options": {}, "optionsFile": "data.json"})",
     .hostData = "{}",
     .expected = "scenario.json: /optionsFile: give the options or a Velmora.dat to start from, not both"},
    {.label = "Velmora.dat to start from missing",
     .scenario = R"({"hostData": "data.json", "optionsFile": "shop\\Velmora.dat"})",
     .hostData = "{}",
     .expected = "scenario.json: /optionsFile: cannot read "},
    {.label = "end of the process at call 0",
     .scenario =
         R"({"hostData": "data.json", "runs": [{"fail": [{"at": "end", "call": 0, "when": "after"}]}]})",
     .hostData = "{}",
     .expected = "scenario.json: /runs/0/fail/0/call: out of range 1..2147483647"},
    {.label = "end of the process at an unknown moment",
     .scenario =
         R"({"hostData": "data.json", "runs": [{"fail": [{"at": "end", "call": 5, "when": "during"}]}]})",
     .hostData = "{}",
     .expected = "scenario.json: /runs/0/fail/0/when: expected \"before\" or \"after\""},
    {.label = "end of the process without its moment",
     .scenario = R"({"hostData": "data.json", "runs": [{"fail": [{"at": "end", "call": 5}]}]})",
     .hostData = "{}",
     .expected = "scenario.json: /runs/0/fail/0/when: missing: \"before\" or \"after\" the service's work"},
    {.label = "moment of a fault that does not end the process",
     .scenario = R"({"hostData": "data.json",
                     "runs": [{"fail": [{"file": "A.TXT", "at": "close", "when": "after"}]}]})",
     .hostData = "{}",
     .expected = "scenario.json: /runs/0/fail/0/when: only an \"end\" fault takes \"when\""},
    {.label = "end of the process at a file",
     .scenario = R"({"hostData": "data.json",
                     "runs": [{"fail": [{"file": "A.TXT", "at": "end", "when": "after"}]}]})",
     .hostData = "{}",
     .expected =
         "scenario.json: /runs/0/fail/0/file: an \"end\" fault counts every host call and names no file"},
    {.label = "end of the process twice in a run",
     .scenario = R"({"hostData": "data.json", "runs": [{"fail": [{"at": "end", "call": 9, "when": "after"},
                                                                {"at": "end", "call": 5, "when": "before"}]}]})",
     .hostData = "{}",
     .expected =
         "scenario.json: /runs/0/fail/1: the process can end only once: /runs/0/fail/0 already ends it "
         "in this run"},
    {.label = "run after the end of the process",
     .scenario = R"({"hostData": "data.json",
                     "runs": [{}, {"fail": [{"at": "end", "call": 9, "when": "after"}]}, {}]})",
     .hostData = "{}",
     .expected =
         "scenario.json: /runs/2: run 3 cannot be played: /runs/1/fail/0 ends the host's process in run "
         "2; play it by a second session with the same --workdir"},
    {.label = "throw code not hexadecimal",
     .scenario = R"({"hostData": "data.json", "runs": [{"throw": {"service": 52541, "code": "E06D7363"}}]})",
     .hostData = "{}",
     .expected = "scenario.json: /runs/0/throw/code: expected an exception code in hexadecimal"},
};

class ScenarioError : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(ScenarioError, NamesTheFileThePathAndTheReasonAndWritesNothing) {
    const ScenarioRow& row = GetParam();
    test::ScopedWorkDir work(std::string("Hostsim_Errors_") + row.label);
    const std::string file = row.scenario != nullptr ? "\\scenario.json" : "\\nowhere.json";
    if (row.scenario != nullptr) test::WriteFileBytes(work.path() + file, row.scenario);
    test::WriteFileBytes(work.path() + "\\data.json", row.hostData);
    const std::string out = work.path() + "\\out";
    const Outcome run = RunHostsim("run " + Quoted(work.path() + file) + " --workdir " + Quoted(out));
    EXPECT_EQ(run.exitCode, 2u) << run.output;
    EXPECT_NE(run.output.find(row.expected), std::string::npos) << run.output;
    EXPECT_FALSE(test::FileExists(out)) << "nothing may be written";
}

TABLE_ROWS(Rows, ScenarioError, kScenarioRows);

}  // namespace
