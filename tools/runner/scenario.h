// The runner's scenario room: what a scenario says (the session's objects below), the
// schema that reads and checks it (one table of keys per object, walked by one reader),
// the table of the file faults a run can ask for, and the files a scenario names, which
// are read by the paths as the user typed them (UTF-8, through the wide file API).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "contracts/report_options.h"

namespace runner {

// The exit status of a scenario or command-line error.
inline constexpr int kScenarioFault = 2;
// The exit status of a run whose scenario fault did not fire, or could not apply.
inline constexpr int kFaultNotPlayed = 3;
// (A run whose "end" fault fires ends the process with the host's own exit code,
// kTarnokProcessEnded.)

inline constexpr const char* kOptionsFile = kOptionsFileName;

// ---------------------------------------------------------------------------------
// Files by the paths the user typed

// UTF-8 and the wide text of the file API.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
// A file's bytes, at most `most` of them; empty with the reason when it cannot be read.
// Only what a file on the disk says it holds is read, so a device ends too.
std::optional<std::string> ReadFileBytes(const std::string& path, uint64_t most, std::string* reason);
// The system's reason for its last error, in words.
std::string LastErrorText();
// A path given in a scenario, taken beside the scenario unless it is absolute.
std::string BesideScenario(const std::string& scenarioFile, const std::string& path);

// ---------------------------------------------------------------------------------
// The scenario

// Where a check failed: the file, the path inside it and the reason.
struct ScenarioError {
    std::string file;
    std::string path;
    std::string reason;
};

// A host service that throws during a run: its nth call raises the code.
struct Throw {
    uint32_t service = 0;
    uint32_t call = 1;
    uint32_t code = 0;
};

struct FaultKind;

// A host fault during a run: at a file's calls, or at the host's calls of any service.
struct FileFault {
    const FaultKind* kind = nullptr;
    std::string file;   // as the host compares it: Mazovia
    std::string typed;  // as the scenario gives it: UTF-8
    uint32_t call = 1;
    int32_t keptBytes = 0;        // lost: the first bytes that stay on the disk
    std::optional<int32_t> when;  // end: kTarnokEndBefore or kTarnokEndAfter the service's work
    std::string path;             // where the fault is in the scenario
};

// One word of "at": what it arms and how the transcript and its errors speak of it.
// A new fault is one row of kFaultKinds (scenario.cpp) and the host control it arms.
struct FaultKind {
    const char* word;
    // Arms the fault in the host; the host's number for it, or 0 when the host has
    // nothing to report of it afterwards.
    uint32_t (*arm)(const FileFault& fault);
    // What happens at the call where it fires, after "host: ", with %s for the file.
    const char* fires;
    // The calls it counts, with %s for the file: "opens of %s".
    const char* counts;
    // Whether it needs "file": the file whose calls it counts.
    bool namesFile;
    // Whether it takes "keptBytes".
    bool keepsBytes;
    // Whether it ends the host's process where it fires, and so the runner with it: it
    // needs "when", its run is the scenario's last, the transcript announces it before
    // the run (flushed, for nothing printed may be lost), and it is armed last, right
    // before the menu choice. It counts every host call of the run, which the call
    // record holds, so a run that comes back did not reach its call.
    bool endsProcess;
    // Where the host can refuse it (kTarnokFaultRefused): why, with %s for the file;
    // else null.
    const char* refusal;
    // For a fault that the module may let pass: the fault in words ("the failed close"),
    // after which the transcript tells whether the module answered it with a message
    // before it opened a file again; else null.
    const char* followed;
};

// One step of the user in the options dialog: as written, and as the engine reads it.
struct DialogStep {
    std::string written;
    std::string script;
};

// One choice of the report from the host's menu.
struct Run {
    std::vector<int32_t> weekAnswers;  // host box answers, in order
    std::optional<int32_t> unattended;
    std::vector<DialogStep> dialog;
    std::optional<Throw> thrown;
    std::vector<FileFault> faults;
    std::vector<long long> missingTablesAtRun;
    std::string path;  // where the run is in the scenario
};

// The run's fault that ends the host's process, or null.
const FileFault* ProcessEnd(const Run& run);

struct Host {
    std::optional<long long> interfaceVersion;
    long long unattended = 0;
    std::vector<long long> hiddenExports;
    std::vector<std::pair<long long, long long>> recordSizes;
    std::vector<long long> missingTables;
    std::optional<int32_t> installForm;
    std::optional<std::string> installFlag;
};

struct Scenario {
    std::string hostDataName;
    Host host;
    std::vector<int32_t> missingEntryAnswers;
    std::optional<ReportOptions> options;  // written to Velmora.dat before the session
    std::string optionsFile;               // or a shop's own Velmora.dat, copied as it is:
    std::string optionsFileBytes;          // its bytes, read when the scenario is
    std::vector<Run> runs;
};

// Reads and checks a whole scenario and loads its host data into the host;
// `hostDataFile` is the host data's path as found. On a fault `error` says where.
bool ReadScenario(const std::string& file, Scenario* s, std::string* hostDataFile,
                  std::optional<ScenarioError>* error);

// The host service of an ordinal, or empty.
std::string ServiceName(uint32_t ordinal);

}  // namespace runner
