// hostsim: the simulated host as a tool.
//
//   hostsim run SCENARIO.json [--workdir DIR]   plays one whole host session against the
//                                               real velmora.dll and prints what the
//                                               user would see
//
// A scenario is checked completely before anything runs: a scenario or host data file
// with an error is reported with its file, the path inside it and the reason, and no
// file is written.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "contracts/polish_letters.h"
#include "contracts/report_options.h"
#include "hostsim/control/tarnok_control.h"
#include "hostsim/control/tarnok_control_dialog.h"
#include "hostsim/control/tarnok_control_tables.h"
#include "hostsim/control/tarnok_control_throw.h"
#include "hostsim/services/service_ordinals.h"
#include "hostsim/session/host_session.h"

namespace {

using Json = nlohmann::json;

constexpr char kModuleName[] = "velmora.dll";

// ---------------------------------------------------------------------------------
// Texts for the terminal

// UTF-8 for the Polish letters of a code page; other bytes from 0x20 up and tabs pass
// through, the host's markup (emphasis bytes, tab-stop runs) is dropped.
std::string Decode(const std::string& text, bool windows1250) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 1 && i + 1 < text.size() && text[i + 1] == 't') {
            const size_t end = text.find('\x01', i + 1);  // a tab-stop run "\x01t...\x01"
            if (end != std::string::npos) {
                i = end;
                continue;
            }
        }
        if (c == 1 || c == 2 || c == 5) continue;
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        const codepage::PolishLetter* letter =
            windows1250 ? codepage::FromWindows1250(c) : codepage::FromMazovia(c);
        out += letter != nullptr ? letter->utf8 : "?";
    }
    return out;
}

void PrintIndented(const std::string& text) {
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        printf("    | %s\n", text.substr(start, end - start).c_str());
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

// Prints the boxes and forms that a step saw.
void PrintBoxes(const tarnok::StepSeen& step) {
    for (const TarnokBox& box : step.boxes) {
        const bool platform = box.kind == kTarnokPlatformBox;
        const char* kind = platform ? "message box" : box.kind == kTarnokForm ? "host" : "host message";
        std::string answer = std::to_string(box.answer);
        if (box.kind == kTarnokForm)
            answer = box.answer < 0 ? "flag left as it was" : "flag set to " + answer;
        const std::string caption = box.kind == kTarnokForm ? "form " + std::to_string(box.flags)
                                                            : "\"" + Decode(box.caption, platform) + "\"";
        printf("  %s %s (%s):\n", kind, caption.c_str(), answer.c_str());
        PrintIndented(Decode(box.text, platform));
    }
}

// ---------------------------------------------------------------------------------
// Scenario files

// Where a check failed: the file, the path inside it and the reason.
struct ScenarioError {
    std::string file;
    std::string path;
    std::string reason;
};

// Reads and checks the members of one JSON object, remembering the first fault.
class Reader {
  public:
    Reader(std::string file, std::optional<ScenarioError>* error) : file_(std::move(file)), error_(error) {}

    bool Fail(const std::string& path, const std::string& reason) {
        if (!*error_) *error_ = ScenarioError{file_, path.empty() ? "/" : path, reason};
        return false;
    }

    // Every member of `object` is one of `keys`.
    bool Keys(const Json& object, const std::string& path, std::initializer_list<const char*> keys) {
        if (!object.is_object()) return Fail(path, "expected an object");
        for (const auto& [key, value] : object.items()) {
            bool known = false;
            for (const char* k : keys) known = known || key == k;
            if (!known) return Fail(path + "/" + key, "unknown key");
        }
        return true;
    }

    bool Integer(const Json& object, const std::string& path, const char* key, long long low, long long high,
                 long long* out) {
        if (!object.contains(key)) return true;
        const Json& v = object[key];
        if (!v.is_number_integer()) return Fail(path + "/" + key, "expected an integer");
        const long long value = v.get<long long>();
        if (value < low || value > high) {
            return Fail(path + "/" + key,
                        "out of range " + std::to_string(low) + ".." + std::to_string(high));
        }
        *out = value;
        return true;
    }

    bool Text(const Json& object, const std::string& path, const char* key, size_t maxLength,
              std::string* out) {
        if (!object.contains(key)) return true;
        const Json& v = object[key];
        if (!v.is_string()) return Fail(path + "/" + key, "expected a string");
        const std::string value = v.get<std::string>();
        if (value.size() > maxLength) {
            return Fail(path + "/" + key, "longer than " + std::to_string(maxLength) + " bytes");
        }
        *out = value;
        return true;
    }

    bool IntegerList(const Json& object, const std::string& path, const char* key, long long low,
                     long long high, std::vector<long long>* out) {
        if (!object.contains(key)) return true;
        const Json& v = object[key];
        if (!v.is_array()) return Fail(path + "/" + key, "expected an array of integers");
        for (size_t i = 0; i < v.size(); ++i) {
            const std::string at = path + "/" + key + "/" + std::to_string(i);
            if (!v[i].is_number_integer()) return Fail(at, "expected an integer");
            const long long value = v[i].get<long long>();
            if (value < low || value > high) {
                return Fail(at, "out of range " + std::to_string(low) + ".." + std::to_string(high));
            }
            out->push_back(value);
        }
        return true;
    }

  private:
    std::string file_;
    std::optional<ScenarioError>* error_;
};

// A host service that throws during a run: its nth call raises the code.
struct Throw {
    uint32_t service = 0;
    uint32_t call = 1;
    uint32_t code = 0;
};

// One choice of the report from the host's menu.
struct Run {
    std::vector<int32_t> weekAnswers;  // host box answers, in order
    std::optional<int32_t> unattended;
    std::string dialog;  // the user's session in the dialog engine's script
    std::optional<Throw> thrown;
};

struct Scenario {
    std::string hostData;  // the host data file's text
    std::string hostDataFile;
    long long interfaceVersion = 112;
    long long unattended = 0;
    std::vector<long long> hiddenExports;
    std::vector<int32_t> missingEntryAnswers;
    std::vector<std::pair<long long, long long>> recordSizes;
    std::vector<long long> missingTables;
    std::optional<int32_t> installForm;
    std::optional<std::string> installFlag;
    std::optional<ReportOptions> options;
    std::vector<Run> runs;
};

std::optional<std::string> ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Codes of the missing-entry box's buttons and of the week question's answers.
bool ButtonCode(const std::string& name, int32_t* code) {
    static const std::pair<const char*, int32_t> kButtons[] = {
        {"abort", IDABORT}, {"retry", IDRETRY}, {"ignore", IDIGNORE}};
    for (const auto& [n, c] : kButtons) {
        if (name == n) return *code = c, true;
    }
    return false;
}
bool WeekAnswerCode(const std::string& name, int32_t* code) {
    if (name == "yes") return *code = 20482, true;
    if (name == "no") return *code = 20483, true;  // the declined answer
    return false;
}

bool ReadOptions(Reader& r, const Json& o, const std::string& path, ReportOptions* out) {
    if (!r.Keys(o, path,
                {"dateFrom", "dateTo", "jbaNumber", "eanOnly", "warehouses", "groups", "salesLineCounter",
                 "inventoryLineCounter"})) {
        return false;
    }
    ReportOptions options = {};
    std::string dateFrom, dateTo, jba;
    long long eanOnly = 0, sales = 0, inventory = 0;
    std::vector<long long> warehouses, groups;
    if (!r.Text(o, path, "dateFrom", 8, &dateFrom) || !r.Text(o, path, "dateTo", 8, &dateTo) ||
        !r.Text(o, path, "jbaNumber", 20, &jba) || !r.Integer(o, path, "eanOnly", 0, 1, &eanOnly) ||
        !r.IntegerList(o, path, "warehouses", 0, kLastWarehouseNumber, &warehouses) ||
        !r.IntegerList(o, path, "groups", 0, kLastGroupNumber, &groups) ||
        !r.Integer(o, path, "salesLineCounter", 0, INT32_MAX, &sales) ||
        !r.Integer(o, path, "inventoryLineCounter", 0, INT32_MAX, &inventory)) {
        return false;
    }
    memcpy(options.DateFrom, dateFrom.data(), dateFrom.size());
    memcpy(options.DateTo, dateTo.data(), dateTo.size());
    memcpy(options.JbaNumber, jba.data(), jba.size());
    options.EanOnly = static_cast<int16_t>(eanOnly);
    for (long long w : warehouses) options.WarehouseSelected[w] = 1;
    for (long long g : groups) options.GroupSelected[g] = 1;
    options.SalesLineCounter = static_cast<int32_t>(sales);
    options.InventoryLineCounter = static_cast<int32_t>(inventory);
    *out = options;
    return true;
}

// The host service of an ordinal, or empty.
std::string ServiceName(uint32_t ordinal) {
    static const std::pair<uint32_t, const char*> kNames[] = {
#define HOST_ENTRY(ord, name, conv, result, params) {ord, #name},
#include "contracts/host_entry_list.h"
#undef HOST_ENTRY
    };
    for (const auto& [ord, name] : kNames) {
        if (ord == ordinal) return name;
    }
    return "";
}

// "throw": {"service": ORDINAL, "call": N, "code": "0xE06D7363"}.
bool ReadThrow(Reader& r, const Json& o, const std::string& path, Throw* out) {
    if (!r.Keys(o, path, {"service", "call", "code"})) return false;
    long long service = 0, call = 1;
    if (!o.contains("service")) return r.Fail(path + "/service", "missing");
    if (!r.Integer(o, path, "service", 1, 65535, &service) ||
        !r.Integer(o, path, "call", 1, INT32_MAX, &call)) {
        return false;
    }
    if (ServiceName(static_cast<uint32_t>(service)).empty())
        return r.Fail(path + "/service", "not the ordinal of a host service");
    std::string code;
    if (!o.contains("code")) return r.Fail(path + "/code", "missing");
    if (!r.Text(o, path, "code", 10, &code)) return false;
    const bool hex = code.size() > 2 && code.size() <= 10 && code[0] == '0' &&
                     (code[1] == 'x' || code[1] == 'X') &&
                     code.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
    if (!hex) return r.Fail(path + "/code", "expected an exception code in hexadecimal, \"0x...\"");
    out->service = static_cast<uint32_t>(service);
    out->call = static_cast<uint32_t>(call);
    out->code = static_cast<uint32_t>(strtoul(code.c_str() + 2, nullptr, 16));
    return true;
}

bool ReadRun(Reader& r, const Json& o, const std::string& path, Run* run) {
    if (!r.Keys(o, path, {"weekAnswers", "unattended", "dialog", "throw"})) return false;
    if (o.contains("throw")) {
        Throw thrown;
        if (!ReadThrow(r, o["throw"], path + "/throw", &thrown)) return false;
        run->thrown = thrown;
    }
    if (o.contains("weekAnswers")) {
        const Json& answers = o["weekAnswers"];
        if (!answers.is_array())
            return r.Fail(path + "/weekAnswers", "expected an array of \"yes\" or \"no\"");
        for (size_t i = 0; i < answers.size(); ++i) {
            int32_t code = 0;
            if (!answers[i].is_string() || !WeekAnswerCode(answers[i].get<std::string>(), &code)) {
                return r.Fail(path + "/weekAnswers/" + std::to_string(i), "expected \"yes\" or \"no\"");
            }
            run->weekAnswers.push_back(code);
        }
    }
    long long unattended = 0;
    if (o.contains("unattended")) {
        if (!r.Integer(o, path, "unattended", 0, 1, &unattended)) return false;
        run->unattended = static_cast<int32_t>(unattended);
    }
    if (o.contains("dialog")) {
        const Json& steps = o["dialog"];
        if (!steps.is_array()) return r.Fail(path + "/dialog", "expected an array of dialog steps");
        for (size_t i = 0; i < steps.size(); ++i) {
            if (!steps[i].is_string())
                return r.Fail(path + "/dialog/" + std::to_string(i), "expected a string");
            const std::string step = steps[i].get<std::string>();
            if (TarnokScriptDialog(step.c_str()) != 1) {
                return r.Fail(path + "/dialog/" + std::to_string(i), "not a dialog step: " + step);
            }
            run->dialog += step + "\n";
        }
    }
    return true;
}

// Reads and checks a whole scenario; on a fault `error` says where.
bool ReadScenario(const std::string& file, Scenario* s, std::optional<ScenarioError>* error) {
    Reader r(file, error);
    const std::optional<std::string> text = ReadText(file);
    if (!text) return r.Fail("", "cannot be read");
    Json top;
    try {
        top = Json::parse(*text);
    } catch (const Json::parse_error& e) {
        return r.Fail("", std::string("not valid JSON: ") + e.what());
    }
    if (!r.Keys(top, "", {"hostData", "host", "missingEntryAnswers", "options", "runs"})) return false;

    std::string dataName;
    if (!top.contains("hostData")) return r.Fail("/hostData", "missing");
    if (!r.Text(top, "", "hostData", 260, &dataName)) return false;
    s->hostDataFile = FolderOf(file) + dataName;
    const std::optional<std::string> data = ReadText(s->hostDataFile);
    if (!data) return r.Fail("/hostData", "cannot read " + s->hostDataFile);
    s->hostData = *data;

    if (top.contains("host")) {
        const Json& h = top["host"];
        if (!r.Keys(h, "/host",
                    {"interfaceVersion", "unattended", "hiddenExports", "recordSizes", "missingTables",
                     "installForm", "installFlag"}) ||
            !r.Integer(h, "/host", "interfaceVersion", INT32_MIN, INT32_MAX, &s->interfaceVersion) ||
            !r.Integer(h, "/host", "unattended", 0, 1, &s->unattended) ||
            !r.IntegerList(h, "/host", "hiddenExports", 1, 65535, &s->hiddenExports) ||
            !r.IntegerList(h, "/host", "missingTables", 44, 49, &s->missingTables)) {
            return false;
        }
        if (h.contains("recordSizes")) {
            const Json& sizes = h["recordSizes"];
            if (!sizes.is_object()) return r.Fail("/host/recordSizes", "expected an object of table: size");
            for (const auto& [table, size] : sizes.items()) {
                const std::string at = "/host/recordSizes/" + table;
                if (table != "44" && table != "45" && table != "49")
                    return r.Fail(at, "not one of the tables 44, 45, 49");
                if (!size.is_number_integer() || size.get<long long>() < 1 || size.get<long long>() > 32767) {
                    return r.Fail(at, "expected a record size 1..32767");
                }
                s->recordSizes.emplace_back(std::stoll(table), size.get<long long>());
            }
        }
        long long form = 0;
        if (h.contains("installForm")) {
            if (!r.Integer(h, "/host", "installForm", 0, 1, &form)) return false;
            s->installForm = static_cast<int32_t>(form);
        }
        std::string flag;
        if (h.contains("installFlag")) {
            if (!r.Text(h, "/host", "installFlag", 32, &flag)) return false;
            s->installFlag = flag;
        }
    }
    if (top.contains("missingEntryAnswers")) {
        const Json& answers = top["missingEntryAnswers"];
        if (!answers.is_array()) return r.Fail("/missingEntryAnswers", "expected an array");
        for (size_t i = 0; i < answers.size(); ++i) {
            int32_t code = 0;
            if (!answers[i].is_string() || !ButtonCode(answers[i].get<std::string>(), &code)) {
                return r.Fail("/missingEntryAnswers/" + std::to_string(i),
                              "expected \"abort\", \"retry\" or \"ignore\"");
            }
            s->missingEntryAnswers.push_back(code);
        }
    }
    if (top.contains("options")) {
        ReportOptions options = {};
        if (!ReadOptions(r, top["options"], "/options", &options)) return false;
        s->options = options;
    }
    if (top.contains("runs")) {
        const Json& runs = top["runs"];
        if (!runs.is_array()) return r.Fail("/runs", "expected an array");
        for (size_t i = 0; i < runs.size(); ++i) {
            Run run;
            if (!ReadRun(r, runs[i], "/runs/" + std::to_string(i), &run)) return false;
            s->runs.push_back(run);
        }
    }
    // The host data is checked by the host's own loader, which keeps its tables as they
    // were on a fault.
    char reason[512] = {};
    if (TarnokLoadHostData(s->hostData.c_str(), reason, sizeof(reason)) != 1) {
        std::string where = reason;
        const size_t colon = where.find(": ");
        if (colon == std::string::npos)
            *error = ScenarioError{s->hostDataFile, "/", where};
        else
            *error = ScenarioError{s->hostDataFile, where.substr(0, colon), where.substr(colon + 2)};
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------
// The session

struct ExportCounts {
    long lines = -1;  // data lines; -1 when the file is missing
    bool ended = false;
};

ExportCounts CountLines(const char* name) {
    ExportCounts counts;
    const std::optional<std::string> text = ReadText(name);
    if (!text) return counts;
    counts.lines = 0;
    for (char c : *text) counts.lines += c == '\n';
    counts.ended = text->size() >= 3 && text->compare(text->size() - 3, 3, "END") == 0;
    return counts;
}

void PrintCounters(const char* when) {
    const std::optional<std::string> bytes = ReadText("Velmora.dat");
    if (!bytes || bytes->size() < sizeof(ReportOptions)) {
        printf("  Velmora.dat %s: %s\n", when, bytes ? "damaged (too short)" : "not there");
        return;
    }
    ReportOptions options;
    memcpy(&options, bytes->data(), sizeof(options));
    printf("  Velmora.dat %s: sales line counter %ld, inventory line counter %ld\n", when,
           static_cast<long>(options.SalesLineCounter), static_cast<long>(options.InventoryLineCounter));
}

// When a file was last written, or 0 when it is not there.
uint64_t WriteTime(const char* name) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(name, GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
           data.ftLastWriteTime.dwLowDateTime;
}

// What a release call after a host exception gave back, in plain words.
std::string Released(const TarnokCall& call) {
    switch (call.ordinal) {
        case tarnok::kHostCursorClose:
            return "closed a cursor";
        case tarnok::kHostFileClose:
            return "closed a file";
        case tarnok::kHostCurrentWarehouse:
            return "put the host's current warehouse back";
        case tarnok::kHostCallbackDestroy:
            return "destroyed the callback holder";
        case tarnok::kWDialogBaseDestruct:
            return "destroyed the report object";
        default:
            return "called " + ServiceName(call.ordinal);
    }
}

// How a run with an armed throw ended: the exception, the module's clean-up, and
// what is left in the host.
void PrintThrow(const Throw& thrown, int result) {
    TarnokRunEnd end = {};
    TarnokLastRunEnd(&end);
    const std::string service = ServiceName(thrown.service) + " (" + std::to_string(thrown.service) + ")";
    if (end.raised == 0) {
        printf("  host: %s was called fewer than %u times; nothing was thrown\n", service.c_str(),
               thrown.call);
        return;
    }
    printf("  host: %s threw exception 0x%08X on its call %u\n", service.c_str(), thrown.code, thrown.call);
    if (result != kTarnokRunEndedByException) {
        printf("  host: the report's run returned %d all the same\n", result);
        return;
    }
    printf("  host: the menu caught exception 0x%08X (flags %u) and unwound the report's run\n", end.code,
           end.flags);
    std::string cleanUp;
    for (uint32_t i = end.callIndex + 1; i < TarnokCallCount(); ++i) {
        TarnokCall call = {};
        TarnokCallAt(i, &call);
        cleanUp += (cleanUp.empty() ? "" : ", ") + Released(call);
    }
    printf("  module, on the way out: %s\n", cleanUp.empty() ? "nothing to give back" : cleanUp.c_str());
    TarnokLive live = {};
    TarnokLiveObjects(&live);
    if (live.dialogObjects + live.holders + live.files + live.cursors == 0) {
        printf("  host: nothing of the module's is left open\n");
    } else {
        printf("  host: left open: %u dialog objects, %u callback holders, %u files, %u cursors\n",
               live.dialogObjects, live.holders, live.files, live.cursors);
    }
}

void PrintFile(const char* name, uint64_t writtenBefore) {
    const ExportCounts counts = CountLines(name);
    if (counts.lines < 0) {
        printf("  %s: not there\n", name);
    } else if (WriteTime(name) == writtenBefore) {
        printf("  %s: not written in this run\n", name);
    } else {
        printf("  %s: %ld data lines%s\n", name, counts.lines, counts.ended ? ", ends with END" : ", no END");
    }
}

int PlaySession(const Scenario& s, const std::string& modulePath) {
    TarnokSetInterfaceVersion(static_cast<int32_t>(s.interfaceVersion));
    TarnokSetUnattended(static_cast<int32_t>(s.unattended));
    for (const auto& [table, size] : s.recordSizes)
        TarnokSetTableRecordSize(static_cast<int32_t>(table), static_cast<int32_t>(size));
    for (long long table : s.missingTables) TarnokSetTableMissing(static_cast<int32_t>(table), 1);
    for (long long ordinal : s.hiddenExports) TarnokHideExport(static_cast<uint32_t>(ordinal));
    TarnokScriptAnswers(kTarnokPlatformBox, s.missingEntryAnswers.data(),
                        static_cast<uint32_t>(s.missingEntryAnswers.size()));
    if (s.installForm) TarnokScriptAnswers(kTarnokForm, &*s.installForm, 1);
    if (s.installFlag) TarnokProfileWrite("RaportVelmora", "Pytaj", s.installFlag->c_str());
    if (s.options) {
        std::ofstream file("Velmora.dat", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(&*s.options), sizeof(ReportOptions));
    }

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

    for (size_t i = 0; i < s.runs.size(); ++i) {
        const Run& run = s.runs[i];
        printf("\nuser: chooses the report from the menu (run %zu)\n", i + 1);
        PrintCounters("before");
        TarnokScriptAnswers(kTarnokHostBox, run.weekAnswers.data(),
                            static_cast<uint32_t>(run.weekAnswers.size()));
        if (run.unattended) TarnokSetUnattended(*run.unattended);
        TarnokScriptDialog(run.dialog.empty() ? "esc\n" : run.dialog.c_str());
        TarnokDialogRun before = {};
        const int hadRun = TarnokDialogLastRun(&before);
        const uint64_t salesBefore = WriteTime("VELMORA\\SALES.TXT");
        const uint64_t inventoryBefore = WriteTime("VELMORA\\INVENTORY.TXT");
        TarnokThrowAt(0, 0, 0);
        if (run.thrown) TarnokThrowAt(run.thrown->service, run.thrown->call, run.thrown->code);
        const tarnok::ChoiceSeen choice = session.Choose();
        TarnokThrowAt(0, 0, 0);
        PrintBoxes(choice);
        if (run.thrown) PrintThrow(*run.thrown, choice.result);
        TarnokDialogRun after = {};
        if (TarnokDialogLastRun(&after) == 1 &&
            (hadRun == 0 || memcmp(&before, &after, sizeof(after)) != 0) && after.shown == 1) {
            std::vector<char> screen(8192);
            TarnokDialogScreen(screen.data(), static_cast<uint32_t>(screen.size()));
            printf("  the options dialog, as the host drew it after the user's edits (closed with %ld):\n",
                   static_cast<long>(after.result));
            PrintIndented(screen.data());
        }
        PrintFile("VELMORA\\SALES.TXT", salesBefore);
        PrintFile("VELMORA\\INVENTORY.TXT", inventoryBefore);
        PrintCounters("after");
    }

    printf("\nhost: unloading the module\n");
    const tarnok::UnloadSeen unload = session.Unload();
    PrintBoxes(unload);
    printf("host: reports left on the menu: %u\n", unload.reportsLeft);
    return 0;
}

int RunCommand(int argc, char** argv) {
    std::string scenarioFile;
    std::string workdir;
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "--workdir") == 0 && i + 1 < argc) {
            workdir = argv[++i];
        } else if (scenarioFile.empty()) {
            scenarioFile = argv[i];
        } else {
            fprintf(stderr, "hostsim run: unexpected argument %s\n", argv[i]);
            return 2;
        }
    }
    if (scenarioFile.empty()) {
        fprintf(stderr, "usage: hostsim run SCENARIO.json [--workdir DIR]\n");
        return 2;
    }
    // The module sits beside this program.
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof(self));
    const std::string modulePath = FolderOf(self) + kModuleName;

    TarnokReset();
    Scenario scenario;
    std::optional<ScenarioError> error;
    if (!ReadScenario(scenarioFile, &scenario, &error)) {
        fprintf(stderr, "%s: %s: %s\n", error->file.c_str(), error->path.c_str(), error->reason.c_str());
        return 2;
    }
    if (!workdir.empty()) {
        CreateDirectoryA(workdir.c_str(), nullptr);
        if (!SetCurrentDirectoryA(workdir.c_str())) {
            fprintf(stderr, "hostsim run: cannot use %s as the working folder\n", workdir.c_str());
            return 2;
        }
    }
    char here[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof(here), here);
    TarnokSetProfileFile((std::string(here) + "\\TARNOK.PRF").c_str());
    printf("scenario %s, host data %s, working folder %s\n\n", scenarioFile.c_str(),
           scenario.hostDataFile.c_str(), here);
    return PlaySession(scenario, modulePath);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && strcmp(argv[1], "run") == 0) return RunCommand(argc, argv);
    // The export files are checked by velmora-check (scripts/velmora-check).
    fprintf(stderr, "usage: hostsim run SCENARIO.json [--workdir DIR]\n");
    return 2;
}
