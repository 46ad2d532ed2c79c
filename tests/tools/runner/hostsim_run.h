// The tools' tests' way of running a program beside them: hostsim.exe or the Windows
// build of velmora-check, with arguments in UTF-8 (any letter of a path survives), its
// standard output and error caught together.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "contracts/report_options.h"
#include "tests/support/test_support.h"

namespace test {

struct Outcome {
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;  // standard output and standard error together
};

// Runs a program beside this one with the arguments and waits for it.
inline Outcome RunProgram(const char* name, const std::string& arguments) {
    Outcome outcome;
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring program = self;
    program = program.substr(0, program.find_last_of(L'\\') + 1) + WidePath(name);
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return outcome;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process = {};
    std::wstring commandLine = L"\"" + program + L"\" " + WidePath(arguments);
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return outcome;
    }
    CloseHandle(writeEnd);
    // Read until the program has ended and its output is drained, not until the pipe
    // closes: a helper that Wine starts for the program's first window (the desktop
    // process, for a message box) inherits the pipe and outlives the program.
    char buffer[4096];
    for (bool ended = false;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr)) break;
        if (available > 0) {
            DWORD got = 0;
            if (!ReadFile(readEnd, buffer, std::min<DWORD>(available, sizeof(buffer)), &got, nullptr)) break;
            outcome.output.append(buffer, got);
            continue;
        }
        if (ended) break;
        ended = WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &outcome.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(readEnd);
    return outcome;
}

inline Outcome RunHostsim(const std::string& arguments) { return RunProgram("hostsim.exe", arguments); }
inline Outcome RunChecker(const std::string& arguments) { return RunProgram("velmora-check.exe", arguments); }

inline std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Where a text stands in the transcript; npos when it is not there.
inline size_t At(const Outcome& run, const std::string& text, size_t from = 0) {
    return run.output.find(text, from);
}

// The sample shop's host data, for a scenario's "hostData".
inline std::string SampleHostData() {
    return FileBytes(VELMORA_SOURCE_DIR "\\examples\\shop\\host_data.json");
}

// A shop's Velmora.dat: counters 500 and 600, October, the JBA number "ŁÓDŹ-01" in
// Mazovia, warehouses 1 and 2, groups 1 to 3.
inline std::string ShopRecord() {
    ReportOptions options = {};
    memcpy(options.DateFrom, "01102026", 8);
    memcpy(options.DateTo, "31102026", 8);
    memcpy(options.JbaNumber, "\x9C\xA3\x44\xA0-01", 7);
    options.WarehouseSelected[1] = options.WarehouseSelected[2] = 1;
    options.GroupSelected[1] = options.GroupSelected[2] = options.GroupSelected[3] = 1;
    options.SalesLineCounter = 500;
    options.InventoryLineCounter = 600;
    return test::RecordBytes(options);
}

// Plays a scenario beside the sample shop's host data (data.json) in a work folder;
// the session's files go to its "out" folder.
inline Outcome PlayScenario(const ScopedWorkDir& work, const std::string& scenario) {
    WriteFileBytes(work.path() + "\\data.json", SampleHostData());
    WriteFileBytes(work.path() + "\\scenario.json", scenario);
    return RunHostsim("run " + Quoted(work.path() + "\\scenario.json") + " --workdir " +
                      Quoted(work.path() + "\\out"));
}

}  // namespace test
