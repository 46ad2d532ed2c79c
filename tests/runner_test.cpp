// hostsim as a tool: a whole scenario against the real module, the Windows build of
// velmora-check on the files it wrote, and scenario files with errors.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "table_rows.h"
#include "test_support.h"

namespace {

// The exit code starts at a value that no test expects, so a program that could not be started
// fails the checks for 0, 1 and 2 alike.
struct Outcome {
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;  // standard output and standard error together
};

// Runs a program beside this one with the arguments and waits for it.
Outcome RunProgram(const char* name, const std::string& arguments) {
    Outcome outcome;
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof(self));
    std::string program = self;
    // Keeps everything up to and including the last backslash and puts the new name behind it:
    // C:\bin\tests.exe becomes C:\bin\hostsim.exe. The current directory plays no part in finding
    // the program.
    program = program.substr(0, program.find_last_of('\\') + 1) + name;
    // TRUE makes both pipe ends inheritable; the child needs this for the write end.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return outcome;
    // The read end stays with this process. A child that inherited it would keep the pipe readable
    // from its own side, and its writes would not fail once the reader here is gone.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    // Without this flag the three handles below are ignored. Output and errors share one pipe, so
    // they arrive in the order in which they were written.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process = {};
    // The quotes keep a program path with spaces in one piece. The line is a separate string
    // because CreateProcessA takes a pointer to non-const characters.
    std::string commandLine = "\"" + program + "\" " + arguments;
    // The TRUE argument turns handle inheritance on; without it the child could not use the pipe
    // it is given as output.
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return outcome;
    }
    // Has to come before the read loop. While this process holds a write end the pipe never
    // reports its end, and the last ReadFile would wait forever.
    CloseHandle(writeEnd);
    char buffer[4096];
    DWORD got = 0;
    // The output is drained before the wait for the process. In the other order, a child that
    // fills the pipe would block on its write while this side waits for it to exit. ReadFile fails
    // once the last write end is closed, which ends the loop.
    while (ReadFile(readEnd, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        outcome.output.append(buffer, got);
    // The end of the output is not yet the end of the process. Asking for the exit code too early
    // could return STILL_ACTIVE instead of the real one.
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &outcome.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(readEnd);
    return outcome;
}

Outcome RunHostsim(const std::string& arguments) { return RunProgram("hostsim.exe", arguments); }
Outcome RunChecker(const std::string& arguments) { return RunProgram("velmora-check.exe", arguments); }

// Adds quotes and escapes nothing, so a path must not end in a backslash: the usual argument
// parsing would take the backslash and the closing quote together as a literal quote.
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

TEST(Hostsim, SampleShopSessionWritesFilesThatTheCheckerFindsUndamaged) {
    test::ScopedWorkDir work("Hostsim_SampleShop");
    const std::string out = work.path() + "\\out";
    const Outcome run = RunHostsim("run " + Quoted(VELMORA_SOURCE_DIR "\\examples\\shop\\scenario.json") +
                                   " --workdir " + Quoted(out));
    // An ASSERT, because the transcript checks and the checker below need a completed session.
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    // What the user saw, decoded for the terminal.
    for (const char* seen :
         {"host: handshake: accepted, display name \"Raport Velmora\"",
          "host form 1668 (flag set to 1):", "Zainstalowano wtyczkę do programu:", "Dane dodatkowe", "Okres",
          "VELMORA\\SALES.TXT: 20 data lines, ends with END",
          "Velmora.dat after: sales line counter 138, inventory line counter 291",
          "Od ostatniego importu nie minął jeszcze tydzień!", "reports left on the menu: 0"}) {
        EXPECT_NE(run.output.find(seen), std::string::npos) << seen << "\n" << run.output;
    }
    // This check also serves as the baseline: the files pass before the change, so the failure
    // further down comes from the one byte removed.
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
    // Placed beside the scenario, which refers to it by bare file name.
    test::WriteFileBytes(work.path() + "\\data.json", data);
    // Two runs: the first throws on the fifth call of service 52541, the second is left empty and
    // runs normally. The code 0xE06D7363 is the one Microsoft's C++ runtime uses for C++
    // exceptions. With unattended set, neither run needs a dialog session.
    test::WriteFileBytes(work.path() + "\\scenario.json", R"({
      "hostData": "data.json",
      "host": {"unattended": 1},
      "options": {"dateFrom": "01112026", "dateTo": "30112026", "jbaNumber": "VF-0042",
                  "warehouses": [1, 2], "groups": [1, 2, 3]},
      "runs": [{"throw": {"service": 52541, "call": 5, "code": "0xE06D7363"}}, {}]
    })");
    const std::string out = work.path() + "\\out";
    const Outcome run =
        RunHostsim("run " + Quoted(work.path() + "\\scenario.json") + " --workdir " + Quoted(out));
    // An exception that the menu catches is part of the scenario, not a failure of the tool, so
    // the exit code is still 0.
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    // The two counts belong to the two runs. In the first, four calls succeed and the fifth
    // throws, leaving 4 data lines and no END; the second writes all 15 and the END. The clean-up
    // text fixes the order too: both cursors, then the file, then the report object.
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

// A scenario with an error is reported with its file, the path inside it and the
// reason; nothing runs and nothing is written.
struct ScenarioRow {
    // Also becomes part of the work directory's name, so it may contain spaces but no character
    // that Windows forbids in file names.
    const char* label;
    const char* scenario;
    const char* hostData;
    // A fragment: the file at fault, then the path to the value with array positions counted from
    // 0. In [1, 101] the value 101 is therefore /options/warehouses/1. An error inside the host
    // data is reported under data.json, not under the scenario that refers to it.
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
    {.label = "throw code not hexadecimal",
     .scenario = R"({"hostData": "data.json", "runs": [{"throw": {"service": 52541, "code": "E06D7363"}}]})",
     .hostData = "{}",
     .expected = "scenario.json: /runs/0/throw/code: expected an exception code in hexadecimal"},
};

class ScenarioError : public ::testing::TestWithParam<ScenarioRow> {};

// Both input files are written for each row, including the one whose scenario points to
// nowhere.json, so the bad reference is the only thing wrong there.
TEST_P(ScenarioError, NamesTheFileThePathAndTheReasonAndWritesNothing) {
    const ScenarioRow& row = GetParam();
    test::ScopedWorkDir work(std::string("Hostsim_Errors_") + row.label);
    test::WriteFileBytes(work.path() + "\\scenario.json", row.scenario);
    test::WriteFileBytes(work.path() + "\\data.json", row.hostData);
    const std::string out = work.path() + "\\out";
    const Outcome run =
        RunHostsim("run " + Quoted(work.path() + "\\scenario.json") + " --workdir " + Quoted(out));
    // Exit code 2 marks a scenario that was refused, as opposed to 0 for one that ran.
    EXPECT_EQ(run.exitCode, 2u) << run.output;
    EXPECT_NE(run.output.find(row.expected), std::string::npos) << run.output;
    // The output directory itself must be absent, so the input has to be checked in full before
    // the directory is created. This includes errors that lie deep in the host data.
    EXPECT_FALSE(test::FileExists(out)) << "nothing may be written";
}

TABLE_ROWS(Rows, ScenarioError, kScenarioRows);

}  // namespace
