// The runner's play room: the command, hostsim.exe.
//
//   hostsim run SCENARIO.json [--workdir DIR]   plays one whole host session against the
//                                               real velmora.dll and prints what the
//                                               user would see, in the order it happened
//
// It reads its arguments as the wide command line, so that a path keeps every letter
// the user typed, and names each path as typed. A scenario is checked completely
// before anything runs (scenario.cpp). Each run arms its faults in the host, plays the
// choice of the report from the menu, and prints the run by walking the host's call
// record: each box at its call, a fault at the call it fired on, the dialog at its
// close, each export file at its close. A fault that has not fired by the end of its
// run, or could not apply where its call came, ends the session with a status of its
// own (kFaultNotPlayed). A run may end the host's process at one of its calls, and
// this program with it: the transcript says so before the run, and the next session in
// the same working folder goes on from what the disk holds.
#include <windows.h>
// (The shell's header needs the platform's.)
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "contracts/export_columns.h"
#include "contracts/host_codes.h"
#include "hostsim/control/tarnok_control.h"
#include "hostsim/control/tarnok_control_dialog.h"
#include "hostsim/control/tarnok_control_files.h"
#include "hostsim/control/tarnok_control_tables.h"
#include "hostsim/control/tarnok_control_throw.h"
#include "hostsim/services/service_ordinals.h"
#include "hostsim/session/host_session.h"
#include "tools/runner/scenario.h"
#include "tools/runner/transcript.h"

namespace runner {
namespace {

constexpr char kModuleName[] = "velmora.dll";
constexpr char kUsage[] = "usage: hostsim run SCENARIO.json [--workdir DIR]\n";
constexpr const char* kSalesFile = exportfile::kSalesFileName;
constexpr const char* kInventoryFile = exportfile::kInventoryFileName;
// The host's profile file, in the working folder: the session works there throughout.
constexpr char kProfileFile[] = "TARNOK.PRF";

// A run's faults as armed: each with the host's number for it (0: nothing to ask).
struct ArmedFault {
    const FileFault* fault;
    uint32_t number;
    TarnokFaultReport report;
};

// Arms the run's faults and missing tables; the host forgets them after the run. A
// fault that ends the process is armed last, right before the menu choice
// (ArmProcessEnd).
std::vector<ArmedFault> ArmRunFaults(const Run& run) {
    std::vector<ArmedFault> armed;
    for (const FileFault& f : run.faults) armed.push_back({&f, f.kind->endsProcess ? 0 : f.kind->arm(f), {}});
    for (long long table : run.missingTablesAtRun) TarnokSetTableMissing(static_cast<int32_t>(table), 1);
    return armed;
}

// The end of the host's process that the run asks for: said, and everything printed so
// far flushed, for the runner ends with the process; then armed, so that no host call
// before the menu choice counts.
void ArmProcessEnd(const Run& run) {
    const FileFault* end = ProcessEnd(run);
    if (end == nullptr) return;
    printf("  host: %s at host call %u of this run, %s, as %s asks (exit code 0x%08X)\n", end->kind->fires,
           end->call,
           *end->when == kTarnokEndAfter ? "after the service has done its work, just before it returns"
                                         : "before the service does its work",
           end->path.c_str(), kTarnokProcessEnded);
    fflush(stdout);
    fflush(stderr);
    end->kind->arm(*end);
}

// Takes what became of each fault, then drops the run's faults and tables.
void DisarmRunFaults(const Run& run, const Host& host, std::vector<ArmedFault>& armed) {
    for (ArmedFault& a : armed) {
        if (a.number != 0 && TarnokFileFaultReport(a.number, &a.report) != 1) a.report = {};
    }
    TarnokClearFileFaults();
    TarnokEndProcessAt(0, kTarnokEndBefore);
    for (long long table : run.missingTablesAtRun) {
        bool missingForGood = false;
        for (long long t : host.missingTables) missingForGood = missingForGood || t == table;
        TarnokSetTableMissing(static_cast<int32_t>(table), missingForGood ? 1 : 0);
    }
}

std::string WithFile(const char* format, const std::string& file) {
    std::vector<char> text(strlen(format) + file.size() + 1);
    snprintf(text.data(), text.size(), format, file.c_str());
    return text.data();
}

// The faults that fired or met their call at this place of the call record.
void PrintFaultsAt(uint32_t callIndex, const std::vector<ArmedFault>& armed) {
    for (const ArmedFault& a : armed) {
        const FileFault& f = *a.fault;
        if (a.number == 0 || a.report.fate == kTarnokFaultWaiting || a.report.callIndex != callIndex)
            continue;
        if (a.report.fate == kTarnokFaultRefused) {
            printf("  host: %s cannot apply here: %s\n", f.path.c_str(),
                   WithFile(f.kind->refusal, f.typed).c_str());
            continue;
        }
        std::string kept;
        if (f.kind->keepsBytes) kept = ", all but the first " + std::to_string(f.keptBytes);
        printf("  host: %s%s, as %s asks\n", WithFile(f.kind->fires, f.typed).c_str(), kept.c_str(),
               f.path.c_str());
    }
}

// What the module did after a fault at this place that it may let pass: whether it
// showed a message before it opened a file again or the run ended.
void PrintWhatFollowed(uint32_t callIndex, const std::vector<ArmedFault>& armed) {
    const char* followed = nullptr;
    for (const ArmedFault& a : armed) {
        if (a.report.fate == kTarnokFaultFired && a.report.callIndex == callIndex && a.fault->kind->followed)
            followed = a.fault->kind->followed;
    }
    if (followed == nullptr) return;
    for (uint32_t i = callIndex + 1; i < TarnokCallCount(); ++i) {
        TarnokCall call = {};
        TarnokCallAt(i, &call);
        if (call.ordinal == tarnok::kHostFileOpen) break;
        if (call.ordinal == tarnok::kHostMessageBox || call.ordinal == tarnok::kHostMessageBoxF) {
            printf("  module, after %s: shows the message below\n", followed);
            return;
        }
    }
    printf("  module, after %s: goes on without a message\n", followed);
}

// Scenario errors for the faults of a run that did not fire or could not apply; true
// when every one of them played.
bool EveryFaultPlayed(const Run& run, const std::vector<ArmedFault>& armed, const TarnokRunEnd& end,
                      uint32_t firstCall, size_t number) {
    bool played = true;
    for (const ArmedFault& a : armed) {
        const FileFault& f = *a.fault;
        // The process that an end fires in never comes here: the run made too few calls.
        const uint32_t counted = f.kind->endsProcess ? TarnokCallCount() - firstCall : a.report.counted;
        if ((a.number == 0 && !f.kind->endsProcess) || a.report.fate == kTarnokFaultFired) continue;
        played = false;
        if (a.report.fate == kTarnokFaultRefused) {
            fprintf(stderr, "scenario: %s: run %zu: the \"%s\" fault cannot apply at its call %u: %s\n",
                    f.path.c_str(), number, f.kind->word, f.call, WithFile(f.kind->refusal, f.typed).c_str());
        } else {
            fprintf(stderr,
                    "scenario: %s: run %zu: the \"%s\" fault did not fire: it waits for call %u, and the run "
                    "made %u %s\n",
                    f.path.c_str(), number, f.kind->word, f.call, counted,
                    WithFile(f.kind->counts, f.typed).c_str());
        }
    }
    if (run.thrown && end.raised == 0) {
        played = false;
        uint32_t calls = 0;
        for (uint32_t i = firstCall; i < TarnokCallCount(); ++i) {
            TarnokCall call = {};
            TarnokCallAt(i, &call);
            calls += call.ordinal == run.thrown->service;
        }
        fprintf(stderr,
                "scenario: %s/throw: run %zu: nothing was thrown: it waits for call %u of %s (%u), and the "
                "run made %u\n",
                run.path.c_str(), number, run.thrown->call, ServiceName(run.thrown->service).c_str(),
                run.thrown->service, calls);
    }
    return played;
}

// The run's answers and dialog, handed to the host before the choice.
void ScriptRun(const Run& run) {
    // Past the scripted answers, declined ones: a question with no answer left stops
    // the run before anything is written.
    // (Messages that ask nothing take answers too, and ignore them.)
    constexpr size_t kDeclinedAnswers = 16;
    std::vector<int32_t> answers = run.weekAnswers;
    answers.insert(answers.end(), kDeclinedAnswers, hostcode::kAnswerNo);
    TarnokDropAnswers(kTarnokHostBox);
    TarnokScriptAnswers(kTarnokHostBox, answers.data(), static_cast<uint32_t>(answers.size()));
    if (run.unattended) TarnokSetUnattended(*run.unattended);
    std::string script;
    for (const DialogStep& step : run.dialog) script += step.script + "\n";
    TarnokScriptDialog(script.empty() ? "esc\n" : script.c_str());
}

// One choice of the report from the menu, printed in the order it happened: each box
// at its call, each fault at the call it fired on, the dialog at its close, the host's
// exception at the call that threw; then the files and Velmora.dat. 0 when the session
// goes on, else the status it ends with.
int PlayRun(tarnok::HostSession& session, const Run& run, const Host& host, size_t number) {
    printf("\nuser: chooses the report from the menu (run %zu)\n", number);
    PrintOptionsFile("before", "  ");
    ScriptRun(run);
    const uint64_t salesBefore = WriteTime(kSalesFile);
    const uint64_t inventoryBefore = WriteTime(kInventoryFile);
    std::vector<ArmedFault> armed = ArmRunFaults(run);
    TarnokThrowAt(0, 0, 0);
    if (run.thrown) TarnokThrowAt(run.thrown->service, run.thrown->call, run.thrown->code);
    const uint32_t firstCall = TarnokCallCount();
    ArmProcessEnd(run);
    const tarnok::ChoiceSeen choice = session.Choose();
    TarnokThrowAt(0, 0, 0);
    DisarmRunFaults(run, host, armed);
    TarnokDropAnswers(kTarnokHostBox);

    TarnokRunEnd end = {};
    TarnokLastRunEnd(&end);
    size_t box = 0;
    size_t hostBoxes = 0;
    bool unanswered = false;
    ClosedExportFiles closed;
    for (uint32_t i = firstCall; i < TarnokCallCount(); ++i) {
        TarnokCall call = {};
        TarnokCallAt(i, &call);
        PrintFaultsAt(i, armed);
        const bool boxCall = call.ordinal == tarnok::kHostMessageBox ||
                             call.ordinal == tarnok::kHostMessageBoxF ||
                             call.ordinal == tarnok::kHostShowForm;
        if (boxCall && box < choice.boxes.size()) {
            const TarnokBox& shown = choice.boxes[box++];
            PrintBox(shown);
            if (shown.kind == kTarnokHostBox) {
                ++hostBoxes;
                if (shown.flags == static_cast<uint32_t>(hostcode::kQuestionFlags) &&
                    hostBoxes > run.weekAnswers.size())
                    unanswered = true;
            }
        }
        if (call.ordinal == tarnok::kHostRunDialog) PrintDialog(run);
        if (call.ordinal == tarnok::kHostFileClose) {
            PrintClosedExportFile(i, i - firstCall + 1, closed);
            PrintWhatFollowed(i, armed);
        }
        if (run.thrown && end.raised != 0 && i == end.callIndex) {
            printf("  host: %s (%u) threw exception 0x%08X on its call %u\n",
                   ServiceName(run.thrown->service).c_str(), run.thrown->service, run.thrown->code,
                   run.thrown->call);
        }
    }
    for (; box < choice.boxes.size(); ++box) PrintBox(choice.boxes[box]);
    if (run.thrown && end.raised != 0) PrintCatch(end, choice.result);
    printf("  on the disk after the run:\n");
    if (!closed.sales) PrintFile(kSalesFile, salesBefore);
    if (!closed.inventory) PrintFile(kInventoryFile, inventoryBefore);
    PrintOptionsFile("after", "    ");
    if (unanswered) {
        fprintf(stderr,
                "scenario: %s/weekAnswers: run %zu asked the week question with no scripted answer left; "
                "it was declined, and the session stops here (give \"yes\" or \"no\")\n",
                run.path.c_str(), number);
        return kScenarioFault;
    }
    return EveryFaultPlayed(run, armed, end, firstCall, number) ? 0 : kFaultNotPlayed;
}

// Velmora.dat as the scenario starts it: written from its options, or a shop's own file
// as it is; else the working folder's own, if any.
bool PrepareOptionsFile(const Scenario& s) {
    std::string bytes = s.optionsFileBytes;
    if (s.options) bytes.assign(reinterpret_cast<const char*>(&*s.options), sizeof(ReportOptions));
    if (!s.options && s.optionsFile.empty()) return true;
    FILE* file = fopen(kOptionsFile, "wb");
    if (file == nullptr) return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written;
}

int PlaySession(const Scenario& s, const std::string& modulePath) {
    const Host& host = s.host;
    if (host.interfaceVersion) TarnokSetInterfaceVersion(static_cast<int32_t>(*host.interfaceVersion));
    TarnokSetUnattended(static_cast<int32_t>(host.unattended));
    for (const auto& [table, size] : host.recordSizes)
        TarnokSetTableRecordSize(static_cast<int32_t>(table), static_cast<int32_t>(size));
    for (long long table : host.missingTables) TarnokSetTableMissing(static_cast<int32_t>(table), 1);
    for (long long ordinal : host.hiddenExports) TarnokHideExport(static_cast<uint32_t>(ordinal));
    TarnokScriptAnswers(kTarnokPlatformBox, s.missingEntryAnswers.data(),
                        static_cast<uint32_t>(s.missingEntryAnswers.size()));
    if (host.installForm) TarnokScriptAnswers(kTarnokForm, &*host.installForm, 1);
    if (host.installFlag)
        TarnokProfileWrite(hostcode::kProfileSection, hostcode::kProfileKey, host.installFlag->c_str());

    tarnok::HostSession session(modulePath);
    printf("host: loading %s\n", kModuleName);
    const tarnok::LoadSeen load = session.Load();
    PrintBoxes(load);
    if (!load.loaded) {
        printf("host: the module did not load\n");
        return 1;
    }
    const tarnok::HandshakeSeen handshake = session.Handshake();
    printf("host: handshake: %s, display name \"%s\"\n", handshake.result == 0 ? "accepted" : "refused",
           Decode(handshake.displayName, false).c_str());
    const tarnok::RegisterSeen registration = session.Register();
    if (handshake.result != 0) {
        PrintBoxes(registration);
        printf("host: the module is not loaded\n");
        session.Unload();
        return 1;
    }
    if (!registration.menu.empty()) {
        printf("host: menu entry \"%s\" registered\n", Decode(registration.menu[0], false).c_str());
    }
    PrintBoxes(registration);

    int status = 0;
    for (size_t i = 0; i < s.runs.size() && status == 0; ++i)
        status = PlayRun(session, s.runs[i], host, i + 1);

    printf("\nhost: unloading the module\n");
    const tarnok::UnloadSeen unload = session.Unload();
    PrintBoxes(unload);
    printf("host: reports left on the menu: %u\n", unload.reportsLeft);
    return status;
}

// A fresh folder of its own for a call without --workdir; empty when none can be made.
std::string FreshFolder() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    for (unsigned attempt = 0;; ++attempt) {
        const std::wstring folder = std::wstring(temp) + L"hostsim-" +
                                    std::to_wstring(GetCurrentProcessId()) + L"-" +
                                    std::to_wstring(GetTickCount() + attempt);
        if (CreateDirectoryW(folder.c_str(), nullptr)) return Utf8(folder);
        if (GetLastError() != ERROR_ALREADY_EXISTS) return "";
    }
}

// A folder and the folders above it that are not there yet.
void MakeFolders(const std::string& folder) {
    const std::wstring path = Wide(folder);
    for (size_t at = path.find_first_of(L"\\/", 1); at != std::wstring::npos;
         at = path.find_first_of(L"\\/", at + 1))
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(path.c_str(), nullptr);
}

int Usage(const std::string& complaint) {
    fprintf(stderr, "hostsim run: %s\n%s", complaint.c_str(), kUsage);
    return kScenarioFault;
}

int RunCommand(const std::vector<std::string>& args) {
    std::string scenarioFile;
    std::string workdir;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--workdir") {
            if (i + 1 >= args.size() || args[i + 1].empty()) return Usage("--workdir needs a folder");
            workdir = args[++i];
        } else if (scenarioFile.empty() && !args[i].empty() && args[i][0] != '-') {
            scenarioFile = args[i];
        } else {
            return Usage("unexpected argument " + args[i]);
        }
    }
    if (scenarioFile.empty()) {
        fputs(kUsage, stderr);
        return kScenarioFault;
    }
    // The module sits beside this program.
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof(self));
    std::string modulePath = self;
    modulePath = modulePath.substr(0, modulePath.find_last_of("\\/") + 1) + kModuleName;

    // Until the session works in its folder the host's profile names no file, so that
    // the fresh host's reset removes nothing of the folder the user is in.
    TarnokSetProfileFile("");
    TarnokReset();
    Scenario scenario;
    std::string hostDataFile;
    std::optional<ScenarioError> error;
    if (!ReadScenario(scenarioFile, &scenario, &hostDataFile, &error)) {
        fprintf(stderr, "%s: %s: %s\n", error->file.c_str(), error->path.c_str(), error->reason.c_str());
        return kScenarioFault;
    }
    if (workdir.empty()) workdir = FreshFolder();
    MakeFolders(workdir);
    if (workdir.empty() || !SetCurrentDirectoryW(Wide(workdir).c_str())) {
        fprintf(stderr, "hostsim run: cannot use %s as the working folder: %s\n", workdir.c_str(),
                LastErrorText().c_str());
        return kScenarioFault;
    }
    TarnokSetProfileFile(kProfileFile);
    if (!PrepareOptionsFile(scenario)) {
        fprintf(stderr, "hostsim run: cannot write %s in %s: %s\n", kOptionsFile, workdir.c_str(),
                LastErrorText().c_str());
        return kScenarioFault;
    }
    printf("scenario %s, host data %s, working folder %s\n", scenarioFile.c_str(), hostDataFile.c_str(),
           workdir.c_str());
    if (!scenario.optionsFile.empty()) printf("Velmora.dat copied from %s\n", scenario.optionsFile.c_str());
    printf("\n");
    return PlaySession(scenario, modulePath);
}

}  // namespace
}  // namespace runner

int main() {
    // The transcript's lines end in LF alone.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // The arguments as typed: the wide command line, each one as UTF-8.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) args.push_back(runner::Utf8(wide[i]));
    LocalFree(wide);
    if (args.size() >= 2 && args[1] == "run") return runner::RunCommand(args);
    if (args.size() >= 2 && (args[1] == "--help" || args[1] == "-h")) {
        fputs(runner::kUsage, stdout);
        return 0;
    }
    // The export files are checked by velmora-check (scripts/velmora-check).
    fputs(runner::kUsage, stderr);
    return runner::kScenarioFault;
}
