// hostsim: the simulated host as a tool.
//
//   hostsim run SCENARIO.json [--workdir DIR]   plays one whole host session against the
//                                               real velmora.dll and prints what the
//                                               user would see, in the order it happened
//
// A scenario is checked completely before anything runs: a scenario or host data file
// with an error is reported with its file, the path inside it and the reason, and no
// file is written. The scenario's keys are one table per object (name, kind, range and
// where the value goes), walked by one reader.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "contracts/export_columns.h"
#include "contracts/host_codes.h"
#include "contracts/polish_letters.h"
#include "contracts/report_options.h"
#include "hostsim/control/tarnok_control.h"
#include "hostsim/control/tarnok_control_dialog.h"
#include "hostsim/control/tarnok_control_files.h"
#include "hostsim/control/tarnok_control_tables.h"
#include "hostsim/control/tarnok_control_throw.h"
#include "hostsim/services/service_ordinals.h"
#include "hostsim/session/host_session.h"

namespace {

using Json = nlohmann::json;

constexpr char kModuleName[] = "velmora.dll";
constexpr char kUsage[] = "usage: hostsim run SCENARIO.json [--workdir DIR]\n";
constexpr const char* kOptionsFile = kOptionsFileName;
constexpr const char* kSalesFile = exportfile::kSalesFileName;
constexpr const char* kInventoryFile = exportfile::kInventoryFileName;
// The most bytes read of a scenario, a host data file or an export file for the
// transcript: far beyond any of them, and an end for a device that never ends.
constexpr uint64_t kMostBytesRead = uint64_t{1} << 31;
// The exit status of a scenario or command-line error.
constexpr int kScenarioFault = 2;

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

// UTF-8 text as the host's Mazovia bytes: ASCII as it is, the Polish letters by the
// shared table; false with the reason for any other character.
bool ToMazovia(const std::string& utf8, std::string* out, std::string* reason) {
    out->clear();
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out->push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        const std::string character = utf8.substr(i, length);
        bool found = false;
        for (const codepage::PolishLetter& letter : codepage::kPolishLetters) {
            if (character == letter.utf8) {
                out->push_back(static_cast<char>(letter.mazovia));
                found = true;
            }
        }
        if (!found) {
            uint32_t code = c & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
            for (size_t k = 1; k < character.size(); ++k) code = (code << 6) | (character[k] & 0x3F);
            char name[16];
            snprintf(name, sizeof(name), "U+%04X", static_cast<unsigned>(code));
            *reason = "\"" + character + "\" (" + name + ") has no byte in the host's code page (Mazovia)";
            return false;
        }
        i += length;
    }
    return true;
}

void PrintIndented(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        printf("    | %s\n", text.substr(start, end - start).c_str());
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

// The names of the codes that the host's boxes and dialog answer with.
std::string HostAnswerName(int32_t code) {
    switch (code & 0xFFFF) {
        case hostcode::kAnswerYes:
            return "20482, Tak";
        case hostcode::kAnswerNo:
            return "20483, Nie";
        case 0:
            return "0, no answer";
        default:
            return std::to_string(code);
    }
}
std::string DialogCloseName(int32_t code) {
    switch (code) {
        case hostcode::kOkButton:
            return "20481, OK";
        case hostcode::kDialogEscape:
            return "20507, Esc";
        case kTarnokDialogRefused:
            return std::to_string(code) + ", refused by the host";
        default:
            return std::to_string(code) + ", the control of that id";
    }
}
std::string PlatformAnswerName(int32_t code) {
    switch (code) {
        case hostcode::kAbortButton:
            return "3, Przerwij";
        case hostcode::kRetryButton:
            return "4, Pon\xC3\xB3w";
        case hostcode::kIgnoreButton:
            return "5, Ignoruj";
        default:
            return std::to_string(code);
    }
}

// Prints one box or form as the user saw it, with the answer named.
void PrintBox(const TarnokBox& box) {
    const bool platform = box.kind == kTarnokPlatformBox;
    const char* kind = platform ? "message box" : box.kind == kTarnokForm ? "host" : "host message";
    // A host message that asks nothing has one button, and its answer means nothing.
    const bool asks = box.flags == static_cast<uint32_t>(hostcode::kQuestionFlags);
    std::string answer = platform ? "answered " + PlatformAnswerName(box.answer)
                         : asks   ? "answered " + HostAnswerName(box.answer)
                                  : "";
    if (box.kind == kTarnokForm)
        answer = box.answer < 0 ? "flag left as it was" : "flag set to " + std::to_string(box.answer);
    const std::string caption = box.kind == kTarnokForm ? "form " + std::to_string(box.flags)
                                                        : "\"" + Decode(box.caption, platform) + "\"";
    printf("  %s %s%s:\n", kind, caption.c_str(), answer.empty() ? "" : (" (" + answer + ")").c_str());
    PrintIndented(Decode(box.text, platform));
}

void PrintBoxes(const tarnok::StepSeen& step) {
    for (const TarnokBox& box : step.boxes) PrintBox(box);
}

// ---------------------------------------------------------------------------------
// Files

// A file's bytes, at most `most` of them; empty with the reason when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::string& path, uint64_t most, std::string* reason) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        char text[256] = {};
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                       sizeof(text), nullptr);
        std::string why = text;
        while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == '.'))
            why.pop_back();
        if (reason != nullptr) *reason = why.empty() ? "error " + std::to_string(error) : why;
        return std::nullopt;
    }
    // A device (a link to /dev/full, say) reads for ever: only what a file on the disk
    // says it holds is read.
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) size.QuadPart = 0;
    std::string bytes;
    uint64_t left = std::min<uint64_t>(static_cast<uint64_t>(size.QuadPart), most);
    char buffer[65536];
    DWORD got = 0;
    while (
        left > 0 &&
        ReadFile(file, buffer, static_cast<DWORD>(std::min<uint64_t>(left, sizeof(buffer))), &got, nullptr) &&
        got > 0) {
        bytes.append(buffer, got);
        left -= got;
    }
    CloseHandle(file);
    return bytes;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// ---------------------------------------------------------------------------------
// Scenario files

// Where a check failed: the file, the path inside it and the reason.
struct ScenarioError {
    std::string file;
    std::string path;
    std::string reason;
};

// The kinds of a scenario key's value.
enum class Kind {
    kInteger,   // a whole number within low..high
    kText,      // a string of at most `high` bytes
    kIntegers,  // an array of whole numbers within low..high
    kTexts,     // an array of strings of at most `high` bytes each
    kObject,    // an object, read by its own table
    kObjects,   // an array of objects, each read by its own table
};

class Reader;

// A key's value as its store receives it.
struct Value {
    long long integer = 0;
    std::string text;
    std::vector<long long> integers;
    std::vector<std::string> texts;
    const Json* json = nullptr;  // objects: the object, or the array of them
    std::string path;            // the key's path
    Reader* reader = nullptr;
};

// Where a value that passed its kind and range goes: empty when taken, else the
// reason, with `at` the place below the key's path (an array's index, say).
template <typename T>
using Store = std::string (*)(T& target, const Value& value, std::string* at);

// One key of a scenario object.
template <typename T>
struct Key {
    const char* name;
    Kind kind;
    long long low;
    long long high;
    bool required;
    Store<T> store;
};

// The stores of values that go into a member as they are.
template <typename T, auto Field>
std::string IntegerInto(T& target, const Value& value, std::string*) {
    using Member = std::remove_reference_t<decltype(target.*Field)>;
    target.*Field = static_cast<Member>(value.integer);
    return "";
}
template <typename T, auto Field>
std::string TextInto(T& target, const Value& value, std::string*) {
    target.*Field = value.text;
    return "";
}
template <typename T, auto Field>
std::string IntegersInto(T& target, const Value& value, std::string*) {
    target.*Field = value.integers;
    return "";
}

// Walks scenario objects by their key tables, remembering the first fault.
class Reader {
  public:
    Reader(std::string file, std::optional<ScenarioError>* error) : file_(std::move(file)), error_(error) {}

    bool Fail(const std::string& path, const std::string& reason) {
        if (!*error_) *error_ = ScenarioError{file_, path.empty() ? "/" : path, reason};
        return false;
    }

    // Every member of `object` is a key of the table and has the key's kind and range;
    // each present value is handed to its key's store.
    template <typename T>
    bool Walk(std::span<const Key<T>> keys, const Json& object, const std::string& path, T* target) {
        if (!object.is_object()) return Fail(path, "expected an object");
        for (const auto& [name, value] : object.items()) {
            bool known = false;
            for (const Key<T>& key : keys) known = known || name == key.name;
            if (!known) return Fail(path + "/" + name, "unknown key");
        }
        for (const Key<T>& key : keys) {
            const std::string at = path + "/" + key.name;
            if (!object.contains(key.name)) {
                if (key.required) return Fail(at, "missing");
                continue;
            }
            Value value;
            value.path = at;
            value.reader = this;
            if (!Take(key, object[key.name], at, &value)) return false;
            std::string below;
            const std::string reason = key.store(*target, value, &below);
            if (!reason.empty()) return Fail(at + below, reason);
            if (*error_) return false;  // a nested walk failed
        }
        return true;
    }

  private:
    template <typename T>
    bool Take(const Key<T>& key, const Json& v, const std::string& at, Value* value) {
        const std::string range = std::to_string(key.low) + ".." + std::to_string(key.high);
        switch (key.kind) {
            case Kind::kInteger:
                if (!v.is_number_integer()) return Fail(at, "expected an integer");
                value->integer = v.get<long long>();
                if (value->integer < key.low || value->integer > key.high)
                    return Fail(at, "out of range " + range);
                return true;
            case Kind::kText:
                if (!v.is_string()) return Fail(at, "expected a string");
                value->text = v.get<std::string>();
                if (static_cast<long long>(value->text.size()) > key.high)
                    return Fail(at, "longer than " + std::to_string(key.high) + " bytes");
                return true;
            case Kind::kIntegers:
                if (!v.is_array()) return Fail(at, "expected an array of integers");
                for (size_t i = 0; i < v.size(); ++i) {
                    const std::string item = at + "/" + std::to_string(i);
                    if (!v[i].is_number_integer()) return Fail(item, "expected an integer");
                    const long long n = v[i].get<long long>();
                    if (n < key.low || n > key.high) return Fail(item, "out of range " + range);
                    value->integers.push_back(n);
                }
                return true;
            case Kind::kTexts:
                if (!v.is_array()) return Fail(at, "expected an array of strings");
                for (size_t i = 0; i < v.size(); ++i) {
                    const std::string item = at + "/" + std::to_string(i);
                    if (!v[i].is_string()) return Fail(item, "expected a string");
                    value->texts.push_back(v[i].get<std::string>());
                    if (static_cast<long long>(value->texts.back().size()) > key.high)
                        return Fail(item, "longer than " + std::to_string(key.high) + " bytes");
                }
                return true;
            case Kind::kObject:
                value->json = &v;
                return true;
            case Kind::kObjects:
                if (!v.is_array()) return Fail(at, "expected an array of objects");
                value->json = &v;
                return true;
        }
        return false;
    }

    std::string file_;
    std::optional<ScenarioError>* error_;
};

// A word of a scenario and the host's code for it.
struct Word {
    const char* name;
    int32_t code;
};
constexpr Word kWeekAnswerWords[] = {{"yes", hostcode::kAnswerYes}, {"no", hostcode::kAnswerNo}};
constexpr Word kMissingEntryWords[] = {{"abort", hostcode::kAbortButton},
                                       {"retry", hostcode::kRetryButton},
                                       {"ignore", hostcode::kIgnoreButton}};

// The words' codes in order; the reason and the index at the first other word.
template <size_t N>
std::string Words(const std::vector<std::string>& texts, const Word (&words)[N], std::vector<int32_t>* out,
                  std::string* at) {
    for (size_t i = 0; i < texts.size(); ++i) {
        const Word* found = nullptr;
        for (const Word& word : words) found = texts[i] == word.name ? &word : found;
        if (found == nullptr) {
            *at = "/" + std::to_string(i);
            std::string expected = "expected ";
            for (size_t k = 0; k < N; ++k)
                expected += (k == 0       ? "\""
                             : k + 1 == N ? " or \""
                                          : ", \"") +
                            std::string(words[k].name) + "\"";
            return expected;
        }
        out->push_back(found->code);
    }
    return "";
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

// True when the host has a table of this number. (Marking a table present is the
// state of a fresh host, which the session sets up from the scenario afterwards.)
bool HostHasTable(long long table) {
    return table >= INT32_MIN && table <= INT32_MAX &&
           TarnokSetTableMissing(static_cast<int32_t>(table), 0) == 1;
}

// Table numbers, each one of the host's.
template <typename T, auto Field>
std::string TablesInto(T& target, const Value& value, std::string* at) {
    for (size_t i = 0; i < value.integers.size(); ++i) {
        *at = "/" + std::to_string(i);
        if (!HostHasTable(value.integers[i])) return "not one of the host's tables";
    }
    target.*Field = value.integers;
    return "";
}

// A host service that throws during a run: its nth call raises the code.
struct Throw {
    uint32_t service = 0;
    uint32_t call = 1;
    uint32_t code = 0;
};

// A host file fault during a run.
enum class FaultAt { kOpen, kPrint, kWrite, kClose, kLost };
struct FileFault {
    std::string file;
    FaultAt at = FaultAt::kOpen;
    uint32_t call = 1;
    int32_t keptBytes = 0;  // lost: the first bytes that stay on the disk
};
constexpr Word kFaultWords[] = {{"open", static_cast<int32_t>(FaultAt::kOpen)},
                                {"print", static_cast<int32_t>(FaultAt::kPrint)},
                                {"write", static_cast<int32_t>(FaultAt::kWrite)},
                                {"close", static_cast<int32_t>(FaultAt::kClose)},
                                {"lost", static_cast<int32_t>(FaultAt::kLost)}};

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
    std::optional<ReportOptions> options;
    std::vector<Run> runs;
};

// Copies text into a fixed field of the options record, as Mazovia.
std::string MazoviaInto(char* field, const std::string& utf8) {
    std::string bytes;
    std::string reason;
    if (!ToMazovia(utf8, &bytes, &reason)) return reason;
    memcpy(field, bytes.data(), bytes.size());
    return "";
}

// The keys of each scenario object. Text fields of the options record take as many
// bytes as they have room for before their NUL.
constexpr Key<ReportOptions> kOptionsKeys[] = {
    {"dateFrom", Kind::kText, 0, 8, false,
     [](ReportOptions& o, const Value& v, std::string*) { return MazoviaInto(o.DateFrom, v.text); }},
    {"dateTo", Kind::kText, 0, 8, false,
     [](ReportOptions& o, const Value& v, std::string*) { return MazoviaInto(o.DateTo, v.text); }},
    {"jbaNumber", Kind::kText, 0, 20, false,
     [](ReportOptions& o, const Value& v, std::string*) { return MazoviaInto(o.JbaNumber, v.text); }},
    {"eanOnly", Kind::kInteger, 0, 1, false, IntegerInto<ReportOptions, &ReportOptions::EanOnly>},
    {"warehouses", Kind::kIntegers, 0, kLastWarehouseNumber, false,
     [](ReportOptions& o, const Value& v, std::string*) {
         for (long long w : v.integers) o.WarehouseSelected[w] = 1;
         return std::string();
     }},
    {"groups", Kind::kIntegers, 0, kLastGroupNumber, false,
     [](ReportOptions& o, const Value& v, std::string*) {
         for (long long g : v.integers) o.GroupSelected[g] = 1;
         return std::string();
     }},
    {"salesLineCounter", Kind::kInteger, 0, INT32_MAX, false,
     IntegerInto<ReportOptions, &ReportOptions::SalesLineCounter>},
    {"inventoryLineCounter", Kind::kInteger, 0, INT32_MAX, false,
     IntegerInto<ReportOptions, &ReportOptions::InventoryLineCounter>},
};

// "throw": {"service": ORDINAL, "call": N, "code": "0xE06D7363"}.
constexpr Key<Throw> kThrowKeys[] = {
    {"service", Kind::kInteger, 1, 65535, true,
     [](Throw& t, const Value& v, std::string*) {
         t.service = static_cast<uint32_t>(v.integer);
         return ServiceName(t.service).empty() ? std::string("not the ordinal of a host service") : "";
     }},
    {"call", Kind::kInteger, 1, INT32_MAX, false, IntegerInto<Throw, &Throw::call>},
    {"code", Kind::kText, 0, 10, true,
     [](Throw& t, const Value& v, std::string*) {
         const std::string& code = v.text;
         const bool hex = code.size() > 2 && code[0] == '0' && (code[1] == 'x' || code[1] == 'X') &&
                          code.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
         if (!hex) return std::string("expected an exception code in hexadecimal, \"0x...\"");
         t.code = static_cast<uint32_t>(strtoul(code.c_str() + 2, nullptr, 16));
         return std::string();
     }},
};

// "fail": [{"file": NAME, "at": "open" | "print" | "write" | "close" | "lost", "call": N,
// "keptBytes": N}].
constexpr Key<FileFault> kFaultKeys[] = {
    {"file", Kind::kText, 1, 260, true,
     [](FileFault& f, const Value& v, std::string*) {
         std::string reason;
         return ToMazovia(v.text, &f.file, &reason) ? std::string() : reason;
     }},
    {"at", Kind::kText, 1, 8, true,
     [](FileFault& f, const Value& v, std::string*) {
         std::vector<int32_t> code;
         std::string index;
         const std::string reason = Words({v.text}, kFaultWords, &code, &index);
         if (reason.empty()) f.at = static_cast<FaultAt>(code[0]);
         return reason;
     }},
    {"call", Kind::kInteger, 1, INT32_MAX, false, IntegerInto<FileFault, &FileFault::call>},
    {"keptBytes", Kind::kInteger, 0, INT32_MAX, false, IntegerInto<FileFault, &FileFault::keptBytes>},
};

// The dialog steps: each one UTF-8, typed as Mazovia; a selection must be followed by
// a step that can open its list (a key, a press or an event), else it would choose
// nothing.
std::string ReadDialogSteps(Run& run, const Value& v, std::string* at) {
    size_t selection = SIZE_MAX;
    for (size_t i = 0; i < v.texts.size(); ++i) {
        const std::string& step = v.texts[i];
        *at = "/" + std::to_string(i);
        DialogStep parsed{step, ""};
        std::string reason;
        if (!ToMazovia(step, &parsed.script, &reason)) return reason;
        if (TarnokScriptDialog(parsed.script.c_str()) != 1) return "not a dialog step: " + step;
        const std::string word = step.substr(0, step.find(' '));
        if (word == "warehouses" || word == "groups") selection = selection == SIZE_MAX ? i : selection;
        if (word == "key" || word == "press" || word == "event") selection = SIZE_MAX;
        run.dialog.push_back(parsed);
    }
    if (selection != SIZE_MAX) {
        *at = "/" + std::to_string(selection);
        // Runs and steps are counted from 1 here, as the transcript counts runs.
        return "run " + std::to_string(std::stoul(run.path.substr(run.path.rfind('/') + 1)) + 1) + ", step " +
               std::to_string(selection + 1) + ": \"" + v.texts[selection] +
               "\" chooses in a selection list, but no later step (key, press or event) opens the list";
    }
    return "";
}

constexpr Key<Run> kRunKeys[] = {
    {"weekAnswers", Kind::kTexts, 0, 8, false,
     [](Run& r, const Value& v, std::string* at) {
         return Words(v.texts, kWeekAnswerWords, &r.weekAnswers, at);
     }},
    {"unattended", Kind::kInteger, 0, 1, false, IntegerInto<Run, &Run::unattended>},
    {"dialog", Kind::kTexts, 0, 512, false, ReadDialogSteps},
    {"throw", Kind::kObject, 0, 0, false,
     [](Run& r, const Value& v, std::string*) {
         Throw thrown;
         if (v.reader->Walk<Throw>(kThrowKeys, *v.json, v.path, &thrown)) r.thrown = thrown;
         return std::string();
     }},
    {"fail", Kind::kObjects, 0, 0, false,
     [](Run& r, const Value& v, std::string*) {
         for (size_t i = 0; i < v.json->size(); ++i) {
             FileFault fault;
             if (!v.reader->Walk<FileFault>(kFaultKeys, (*v.json)[i], v.path + "/" + std::to_string(i),
                                            &fault))
                 break;
             r.faults.push_back(fault);
         }
         return std::string();
     }},
    {"missingTablesAtRun", Kind::kIntegers, INT32_MIN, INT32_MAX, false,
     TablesInto<Run, &Run::missingTablesAtRun>},
};

constexpr Key<Host> kHostKeys[] = {
    {"interfaceVersion", Kind::kInteger, INT32_MIN, INT32_MAX, false,
     IntegerInto<Host, &Host::interfaceVersion>},
    {"unattended", Kind::kInteger, 0, 1, false, IntegerInto<Host, &Host::unattended>},
    {"hiddenExports", Kind::kIntegers, 1, 65535, false, IntegersInto<Host, &Host::hiddenExports>},
    {"recordSizes", Kind::kObject, 0, 0, false,
     [](Host& h, const Value& v, std::string* at) {
         if (!v.json->is_object()) return std::string("expected an object of table: size");
         for (const auto& [table, size] : v.json->items()) {
             *at = "/" + table;
             const bool number = !table.empty() && table.size() <= 9 &&
                                 table.find_first_not_of("0123456789") == std::string::npos;
             if (!number || !HostHasTable(std::stoll(table)))
                 return std::string("not one of the host's tables");
             if (!size.is_number_integer() || size.get<long long>() < 1 || size.get<long long>() > 32767)
                 return std::string("expected a record size 1..32767");
             h.recordSizes.emplace_back(std::stoll(table), size.get<long long>());
         }
         return std::string();
     }},
    {"missingTables", Kind::kIntegers, INT32_MIN, INT32_MAX, false, TablesInto<Host, &Host::missingTables>},
    {"installForm", Kind::kInteger, 0, 1, false, IntegerInto<Host, &Host::installForm>},
    {"installFlag", Kind::kText, 0, 32, false, TextInto<Host, &Host::installFlag>},
};

constexpr Key<Scenario> kScenarioKeys[] = {
    {"hostData", Kind::kText, 1, 260, true, TextInto<Scenario, &Scenario::hostDataName>},
    {"host", Kind::kObject, 0, 0, false,
     [](Scenario& s, const Value& v, std::string*) {
         v.reader->Walk<Host>(kHostKeys, *v.json, v.path, &s.host);
         return std::string();
     }},
    {"missingEntryAnswers", Kind::kTexts, 0, 8, false,
     [](Scenario& s, const Value& v, std::string* at) {
         return Words(v.texts, kMissingEntryWords, &s.missingEntryAnswers, at);
     }},
    {"options", Kind::kObject, 0, 0, false,
     [](Scenario& s, const Value& v, std::string*) {
         ReportOptions options = {};
         if (v.reader->Walk<ReportOptions>(kOptionsKeys, *v.json, v.path, &options)) s.options = options;
         return std::string();
     }},
    {"runs", Kind::kObjects, 0, 0, false,
     [](Scenario& s, const Value& v, std::string*) {
         for (size_t i = 0; i < v.json->size(); ++i) {
             Run run;
             run.path = v.path + "/" + std::to_string(i);
             if (!v.reader->Walk<Run>(kRunKeys, (*v.json)[i], run.path, &run)) break;
             s.runs.push_back(run);
         }
         return std::string();
     }},
};

// Reads and checks a whole scenario and loads its host data into the host; on a fault
// `error` says where.
bool ReadScenario(const std::string& file, Scenario* s, std::string* hostDataFile,
                  std::optional<ScenarioError>* error) {
    Reader r(file, error);
    std::string why;
    const std::optional<std::string> text = ReadFileBytes(file, kMostBytesRead, &why);
    if (!text) return r.Fail("", "cannot be read: " + why);
    Json top;
    try {
        top = Json::parse(*text);
    } catch (const Json::parse_error& e) {
        return r.Fail("", std::string("not valid JSON: ") + e.what());
    }
    if (!r.Walk<Scenario>(kScenarioKeys, top, "", s)) return false;
    *hostDataFile = FolderOf(file) + s->hostDataName;
    const std::optional<std::string> data = ReadFileBytes(*hostDataFile, kMostBytesRead, &why);
    if (!data) return r.Fail("/hostData", "cannot read " + *hostDataFile + ": " + why);
    // The host data is checked by the host's own loader, which keeps its tables as they
    // were on a fault.
    char reason[512] = {};
    if (TarnokLoadHostData(data->c_str(), reason, sizeof(reason)) != 1) {
        std::string where = reason;
        const size_t colon = where.find(": ");
        if (colon == std::string::npos)
            *error = ScenarioError{*hostDataFile, "/", where};
        else
            *error = ScenarioError{*hostDataFile, where.substr(0, colon), where.substr(colon + 2)};
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------
// The session

// What the user did in a dialog step, in words.
std::string StepAction(const std::string& step) {
    const size_t space = step.find(' ');
    const std::string word = step.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : step.substr(space + 1);
    if (word == "type") {
        const size_t after = rest.find(' ');
        const std::string field = rest.substr(0, after);
        const std::string typed = after == std::string::npos ? "" : rest.substr(after + 1);
        return "types \"" + typed + "\" into input field " + field;
    }
    if (word == "check") {
        const size_t after = rest.find(' ');
        return (rest.substr(after + 1) == "on" ? "ticks check box " : "clears check box ") +
               rest.substr(0, after);
    }
    if (word == "key") return "presses " + rest;
    if (word == "press") return "presses the button " + rest;
    if (word == "event") return "sends the dialog the event " + rest;
    if (word == "warehouses") return "chooses the warehouses " + rest + " in the warehouse list";
    if (word == "groups") return "chooses the product groups " + rest + " in the group list";
    if (word == "close") return "closes the dialog with " + DialogCloseName(atoi(rest.c_str()));
    if (word == "esc") return "leaves the dialog with Esc";
    return step;
}

struct ExportCounts {
    long lines = -1;  // data lines; -1 when the file is missing
    bool ended = false;
    bool device = false;  // not a file on the disk
};

ExportCounts CountLines(const char* name) {
    ExportCounts counts;
    const HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return counts;
    counts.device = GetFileType(file) != FILE_TYPE_DISK;
    CloseHandle(file);
    const std::optional<std::string> text = ReadFileBytes(name, kMostBytesRead, nullptr);
    if (!text) return counts;
    counts.lines = 0;
    for (char c : *text) counts.lines += c == '\n';
    counts.ended = text->size() >= 3 && text->compare(text->size() - 3, 3, "END") == 0;
    return counts;
}

// The entries of a selection array that are set, as "1, 2, 3" or "none".
std::string Selected(const int16_t* entries, int count) {
    std::string list;
    for (int i = 0; i < count; ++i) {
        if (entries[i] != 0) list += (list.empty() ? "" : ", ") + std::to_string(i);
    }
    return list.empty() ? "none" : list;
}

void PrintCounters(const char* when, const char* indent) {
    const std::optional<std::string> bytes = ReadFileBytes(kOptionsFile, sizeof(ReportOptions), nullptr);
    if (!bytes || bytes->size() < sizeof(ReportOptions)) {
        printf("%sVelmora.dat %s: %s\n", indent, when, bytes ? "damaged (too short)" : "not there");
        return;
    }
    ReportOptions options;
    memcpy(&options, bytes->data(), sizeof(options));
    printf("%sVelmora.dat %s: sales line counter %ld, inventory line counter %ld; warehouses %s; groups %s\n",
           indent, when, static_cast<long>(options.SalesLineCounter),
           static_cast<long>(options.InventoryLineCounter),
           Selected(options.WarehouseSelected, kLastWarehouseNumber + 1).c_str(),
           Selected(options.GroupSelected, kLastGroupNumber + 1).c_str());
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

// How a run with an armed throw ended: the menu's catch, the module's clean-up, and
// what is left in the host.
void PrintCatch(const Throw& thrown, const TarnokRunEnd& end, int result) {
    if (end.raised == 0) {
        printf("  host: %s (%u) was called fewer than %u times; nothing was thrown\n",
               ServiceName(thrown.service).c_str(), thrown.service, thrown.call);
        return;
    }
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
        printf("    %s: not there\n", name);
    } else if (counts.device) {
        printf("    %s: not a file on the disk (a device); nothing of it is read\n", name);
    } else if (WriteTime(name) == writtenBefore) {
        printf("    %s: not written in this run\n", name);
    } else {
        printf("    %s: %ld data lines%s\n", name, counts.lines,
               counts.ended ? ", ends with END" : ", no END");
    }
}

// Which export files a run has already shown at their close.
struct ClosedExportFiles {
    bool sales = false;
    bool inventory = false;
};

// An export file at the host's close of it, as the disk holds it then (the module
// judges the file by the disk right after the close); other files are not shown.
void PrintClosedExportFile(uint32_t callIndex, ClosedExportFiles& closed) {
    char name[MAX_PATH] = {};
    if (TarnokClosedFileNameAt(callIndex, name, sizeof(name)) == 0) return;
    bool* shown = nullptr;
    const char* file = nullptr;
    if (_stricmp(name, kSalesFile) == 0) {
        shown = &closed.sales;
        file = kSalesFile;
    } else if (_stricmp(name, kInventoryFile) == 0) {
        shown = &closed.inventory;
        file = kInventoryFile;
    }
    if (shown == nullptr) return;
    *shown = true;
    printf("  host: closed %s\n", file);
    PrintFile(file, 0);
}

// The dialog as the user left it: the scripted steps as the user's actions, then the
// host's picture with the selection lists' outcome.
void PrintDialog(const Run& run) {
    TarnokDialogRun after = {};
    if (TarnokDialogLastRun(&after) != 1) return;
    if (after.shown != 1) {
        printf("  host: the options dialog was refused: %s\n", after.refusal);
        return;
    }
    for (const DialogStep& step : run.dialog) printf("  user: %s\n", StepAction(step.written).c_str());
    if (run.dialog.empty()) printf("  user: leaves the dialog with Esc (no dialog steps in the scenario)\n");
    std::vector<char> screen(16384);
    TarnokDialogScreen(screen.data(), static_cast<uint32_t>(screen.size()));
    printf("  the options dialog, as the host drew it when it closed (%s):\n",
           DialogCloseName(after.result).c_str());
    PrintIndented(screen.data());
}

// Arms the run's file faults and missing tables; the host forgets them after the run.
void ArmRunFaults(const Run& run) {
    for (const FileFault& f : run.faults) {
        switch (f.at) {
            case FaultAt::kOpen:
                TarnokFailOpenAt(f.file.c_str(), f.call);
                break;
            case FaultAt::kPrint:
                TarnokFailPrintFOfAt(f.file.c_str(), f.call);
                break;
            case FaultAt::kWrite:
                TarnokShortWriteOfAt(f.file.c_str(), f.call, 0);
                break;
            case FaultAt::kClose:
                TarnokFailCloseOfAt(f.file.c_str(), f.call);
                break;
            case FaultAt::kLost:
                TarnokLoseWritesAt(f.file.c_str(), f.call, f.keptBytes);
                break;
        }
    }
    for (long long table : run.missingTablesAtRun) TarnokSetTableMissing(static_cast<int32_t>(table), 1);
}

void DisarmRunFaults(const Run& run, const Host& host) {
    TarnokClearFileFaults();
    for (long long table : run.missingTablesAtRun) {
        bool missingForGood = false;
        for (long long t : host.missingTables) missingForGood = missingForGood || t == table;
        TarnokSetTableMissing(static_cast<int32_t>(table), missingForGood ? 1 : 0);
    }
}

// One choice of the report from the menu, printed in the order it happened: each box
// at its call, the dialog at its close, the host's exception at the call that threw;
// then the files and counters. False when the run met a question that the scenario
// gave no answer for.
bool PlayRun(tarnok::HostSession& session, const Run& run, const Host& host, size_t number) {
    printf("\nuser: chooses the report from the menu (run %zu)\n", number);
    PrintCounters("before", "  ");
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
    const uint64_t salesBefore = WriteTime(kSalesFile);
    const uint64_t inventoryBefore = WriteTime(kInventoryFile);
    ArmRunFaults(run);
    TarnokThrowAt(0, 0, 0);
    if (run.thrown) TarnokThrowAt(run.thrown->service, run.thrown->call, run.thrown->code);
    const uint32_t firstCall = TarnokCallCount();
    const tarnok::ChoiceSeen choice = session.Choose();
    TarnokThrowAt(0, 0, 0);
    DisarmRunFaults(run, host);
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
        if (call.ordinal == tarnok::kHostFileClose) PrintClosedExportFile(i, closed);
        if (run.thrown && end.raised != 0 && i == end.callIndex) {
            printf("  host: %s (%u) threw exception 0x%08X on its call %u\n",
                   ServiceName(run.thrown->service).c_str(), run.thrown->service, run.thrown->code,
                   run.thrown->call);
        }
    }
    for (; box < choice.boxes.size(); ++box) PrintBox(choice.boxes[box]);
    if (run.thrown) PrintCatch(*run.thrown, end, choice.result);
    printf("  on the disk after the run:\n");
    if (!closed.sales) PrintFile(kSalesFile, salesBefore);
    if (!closed.inventory) PrintFile(kInventoryFile, inventoryBefore);
    PrintCounters("after", "    ");
    if (unanswered) {
        fprintf(stderr,
                "scenario: %s/weekAnswers: run %zu asked the week question with no scripted answer left; "
                "it was declined, and the session stops here (give \"yes\" or \"no\")\n",
                run.path.c_str(), number);
        return false;
    }
    return true;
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
    if (s.options) {
        FILE* file = fopen(kOptionsFile, "wb");
        if (file != nullptr) {
            fwrite(&*s.options, sizeof(ReportOptions), 1, file);
            fclose(file);
        }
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

    int status = 0;
    for (size_t i = 0; i < s.runs.size() && status == 0; ++i) {
        if (!PlayRun(session, s.runs[i], host, i + 1)) status = kScenarioFault;
    }

    printf("\nhost: unloading the module\n");
    const tarnok::UnloadSeen unload = session.Unload();
    PrintBoxes(unload);
    printf("host: reports left on the menu: %u\n", unload.reportsLeft);
    return status;
}

// A fresh folder of its own for a call without --workdir.
std::string FreshFolder() {
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof(temp), temp);
    for (unsigned attempt = 0;; ++attempt) {
        const std::string folder = std::string(temp) + "hostsim-" + std::to_string(GetCurrentProcessId()) +
                                   "-" + std::to_string(GetTickCount() + attempt);
        if (CreateDirectoryA(folder.c_str(), nullptr)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return "";
    }
}

int RunCommand(int argc, char** argv) {
    std::string scenarioFile;
    std::string workdir;
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "--workdir") == 0 && i + 1 < argc) {
            workdir = argv[++i];
        } else if (scenarioFile.empty() && argv[i][0] != '-') {
            scenarioFile = argv[i];
        } else {
            fprintf(stderr, "hostsim run: unexpected argument %s\n%s", argv[i], kUsage);
            return kScenarioFault;
        }
    }
    if (scenarioFile.empty()) {
        fputs(kUsage, stderr);
        return kScenarioFault;
    }
    // The module sits beside this program.
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof(self));
    const std::string modulePath = FolderOf(self) + kModuleName;

    TarnokReset();
    Scenario scenario;
    std::string hostDataFile;
    std::optional<ScenarioError> error;
    if (!ReadScenario(scenarioFile, &scenario, &hostDataFile, &error)) {
        fprintf(stderr, "%s: %s: %s\n", error->file.c_str(), error->path.c_str(), error->reason.c_str());
        return kScenarioFault;
    }
    if (workdir.empty()) workdir = FreshFolder();
    CreateDirectoryA(workdir.c_str(), nullptr);
    if (workdir.empty() || !SetCurrentDirectoryA(workdir.c_str())) {
        fprintf(stderr, "hostsim run: cannot use %s as the working folder\n", workdir.c_str());
        return kScenarioFault;
    }
    char here[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof(here), here);
    TarnokSetProfileFile((std::string(here) + "\\TARNOK.PRF").c_str());
    printf("scenario %s, host data %s, working folder %s\n\n", scenarioFile.c_str(), hostDataFile.c_str(),
           here);
    return PlaySession(scenario, modulePath);
}

}  // namespace

int main(int argc, char** argv) {
    // The transcript's lines end in LF alone.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    if (argc >= 2 && strcmp(argv[1], "run") == 0) return RunCommand(argc, argv);
    if (argc >= 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        fputs(kUsage, stdout);
        return 0;
    }
    // The export files are checked by velmora-check (scripts/velmora-check).
    fputs(kUsage, stderr);
    return kScenarioFault;
}
