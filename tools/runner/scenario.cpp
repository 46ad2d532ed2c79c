// The runner's scenario room: the tables of the scenario's keys, the table of file
// faults, and the reading of a scenario, its host data and a shop's Velmora.dat.
#include "tools/runner/scenario.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "contracts/host_codes.h"
#include "contracts/polish_letters.h"
#include "hostsim/control/tarnok_control_dialog.h"
#include "hostsim/control/tarnok_control_files.h"
#include "hostsim/control/tarnok_control_tables.h"
#include "hostsim/control/tarnok_control_throw.h"
#include "tools/runner/scenario_schema.h"

namespace runner {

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

const FileFault* ProcessEnd(const Run& run) {
    for (const FileFault& fault : run.faults) {
        if (fault.kind->endsProcess) return &fault;
    }
    return nullptr;
}

namespace {

// The most bytes read of a scenario or a host data file: far beyond any of them.
constexpr uint64_t kMostBytesRead = uint64_t{1} << 31;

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

// The file faults a run can ask for, by the word of "at". Each row arms its fault by
// the file's name, so that it hits that file only.
constexpr FaultKind kFaultKinds[] = {
    {.word = "open",
     .arm = [](const FileFault& f) { return TarnokFailOpenAt(f.file.c_str(), f.call); },
     .fires = "the open of %s gives no file",
     .counts = "opens of %s",
     .namesFile = true,
     .keepsBytes = false,
     .endsProcess = false,
     .refusal = nullptr,
     .followed = nullptr},
    {.word = "print",
     .arm = [](const FileFault& f) { return TarnokFailPrintFOfAt(f.file.c_str(), f.call); },
     .fires = "a print into %s writes nothing and fails",
     .counts = "prints into %s",
     .namesFile = true,
     .keepsBytes = false,
     .endsProcess = false,
     .refusal = nullptr,
     .followed = nullptr},
    {.word = "write",
     .arm = [](const FileFault& f) { return TarnokShortWriteOfAt(f.file.c_str(), f.call, 0); },
     .fires = "a write into %s writes none of its items",
     .counts = "writes into %s",
     .namesFile = true,
     .keepsBytes = false,
     .endsProcess = false,
     .refusal = nullptr,
     .followed = nullptr},
    {.word = "close",
     .arm = [](const FileFault& f) { return TarnokFailCloseOfAt(f.file.c_str(), f.call); },
     .fires = "the close of %s fails",
     .counts = "closes of %s",
     .namesFile = true,
     .keepsBytes = false,
     .endsProcess = false,
     .refusal = nullptr,
     .followed = "the failed close"},
    {.word = "lost",
     .arm = [](const FileFault& f) { return TarnokLoseWritesAt(f.file.c_str(), f.call, f.keptBytes); },
     .fires = "opens %s as a file that loses its bytes at the close",
     .counts = "opens of %s",
     .namesFile = true,
     .keepsBytes = true,
     .endsProcess = false,
     .refusal = "that open of %s is for reading, and a file opened only for reading has no bytes to lose",
     .followed = nullptr},
    // The host's process ends at the run's nth host call, of any service: the host has
    // nothing to report of it afterwards, for nothing of that process is left.
    {.word = "end",
     .arm =
         [](const FileFault& f) {
             TarnokEndProcessAt(f.call, *f.when);
             return uint32_t{0};
         },
     .fires = "will end its process",
     .counts = "host calls",
     .namesFile = false,
     .keepsBytes = false,
     .endsProcess = true,
     .refusal = nullptr,
     .followed = nullptr},
};

// When an "end" fault ends the process: before the service's work or after it.
constexpr Word kEndWords[] = {{"before", kTarnokEndBefore}, {"after", kTarnokEndAfter}};

// "fail": [{"file": NAME, "at": WORD, "call": N, "keptBytes": N}].
constexpr Key<FileFault> kFaultKeys[] = {
    {"file", Kind::kText, 1, 260, false,
     [](FileFault& f, const Value& v, std::string*) {
         f.typed = v.text;
         std::string reason;
         return ToMazovia(v.text, &f.file, &reason) ? std::string() : reason;
     }},
    {"at", Kind::kText, 1, 16, true,
     [](FileFault& f, const Value& v, std::string*) {
         for (const FaultKind& kind : kFaultKinds) f.kind = v.text == kind.word ? &kind : f.kind;
         if (f.kind != nullptr) return std::string();
         std::string expected = "expected ";
         for (size_t k = 0; k < std::size(kFaultKinds); ++k)
             expected += std::string(k == 0                            ? "\""
                                     : k + 1 == std::size(kFaultKinds) ? " or \""
                                                                       : ", \"") +
                         kFaultKinds[k].word + "\"";
         return expected;
     }},
    {"call", Kind::kInteger, 1, INT32_MAX, false, IntegerInto<FileFault, &FileFault::call>},
    {"keptBytes", Kind::kInteger, 0, INT32_MAX, false,
     [](FileFault& f, const Value& v, std::string*) {
         if (!f.kind->keepsBytes) return std::string("only a \"lost\" fault keeps bytes");
         f.keptBytes = static_cast<int32_t>(v.integer);
         return std::string();
     }},
    {"when", Kind::kText, 0, 16, false,
     [](FileFault& f, const Value& v, std::string*) {
         if (!f.kind->endsProcess) return std::string("only an \"end\" fault takes \"when\"");
         std::vector<int32_t> when;
         std::string at;
         const std::string reason = Words({v.text}, kEndWords, &when, &at);
         if (reason.empty()) f.when = when.front();
         return reason;
     }},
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
             fault.path = v.path + "/" + std::to_string(i);
             if (!v.reader->Walk<FileFault>(kFaultKeys, (*v.json)[i], fault.path, &fault)) break;
             if (fault.kind->namesFile && fault.typed.empty()) {
                 v.reader->Fail(fault.path + "/file", "missing");
                 break;
             }
             if (!fault.kind->namesFile && !fault.typed.empty()) {
                 v.reader->Fail(fault.path + "/file",
                                std::string("an \"") + fault.kind->word +
                                    "\" fault counts every host call and names no file");
                 break;
             }
             if (fault.kind->endsProcess && !fault.when) {
                 v.reader->Fail(fault.path + "/when", "missing: \"before\" or \"after\" the service's work");
                 break;
             }
             if (fault.kind->endsProcess && ProcessEnd(r) != nullptr) {
                 v.reader->Fail(fault.path, "the process can end only once: " + ProcessEnd(r)->path +
                                                " already ends it in this run");
                 break;
             }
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
    {"optionsFile", Kind::kText, 1, 1024, false, TextInto<Scenario, &Scenario::optionsFile>},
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
             // A process that the host ends plays no run after that one: the next
             // session, in the same working folder, does.
             const FileFault* end = s.runs.empty() ? nullptr : ProcessEnd(s.runs.back());
             if (end != nullptr) {
                 v.reader->Fail(run.path, "run " + std::to_string(i + 1) + " cannot be played: " + end->path +
                                              " ends the host's process in run " + std::to_string(i) +
                                              "; play it by a second session with the same --workdir");
                 break;
             }
             s.runs.push_back(run);
         }
         return std::string();
     }},
};

// The first key that an object gives twice, as a scenario error of that file.
bool FailOnDuplicateKey(Reader& r, const std::string& text) {
    const std::string twice = FirstDuplicateKey(text);
    return twice.empty() || r.Fail(twice, "given twice");
}

// The most bytes of a shop's Velmora.dat that a scenario can start from: far more than
// its record.
constexpr uint64_t kMostOptionsFileBytes = uint64_t{1} << 20;

// A shop's Velmora.dat that the session is to start from: a file on the disk, read now,
// while its path is still taken from the folder the user is in.
bool ReadOptionsFile(Reader& r, Scenario* s) {
    const std::string& path = s->optionsFile;
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return r.Fail("/optionsFile", "cannot read " + path + ": " + LastErrorText());
    LARGE_INTEGER size{};
    const bool disk = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size);
    CloseHandle(file);
    if (!disk) return r.Fail("/optionsFile", path + " is not a file on the disk");
    if (static_cast<uint64_t>(size.QuadPart) > kMostOptionsFileBytes)
        return r.Fail("/optionsFile", path + " holds " + std::to_string(size.QuadPart) +
                                          " bytes, more than the " + std::to_string(kMostOptionsFileBytes) +
                                          " that are replayed");
    std::string why;
    const std::optional<std::string> bytes = ReadFileBytes(path, kMostOptionsFileBytes, &why);
    if (!bytes) return r.Fail("/optionsFile", "cannot read " + path + ": " + why);
    s->optionsFileBytes = *bytes;
    return true;
}

}  // namespace

std::string FirstDuplicateKey(const std::string& text) {
    // One frame per open object or array: its name in the path, and for an object the
    // keys seen, for an array the index of the next element.
    struct Frame {
        std::string name;
        bool array = false;
        size_t next = 0;
        std::vector<std::string> keys;
    };
    std::vector<Frame> frames;
    std::string found;
    const auto path = [&frames] {
        std::string p;
        for (size_t i = 1; i < frames.size(); ++i) p += "/" + frames[i].name;
        return p;
    };
    [[maybe_unused]] const Json parsedText =
        Json::parse(text, [&](int, Json::parse_event_t event, Json& parsed) {
            using Event = Json::parse_event_t;
            if (event == Event::object_start || event == Event::array_start) {
                std::string name;
                if (!frames.empty()) {
                    Frame& parent = frames.back();
                    name = parent.array ? std::to_string(parent.next) : parent.keys.back();
                }
                frames.push_back({name, event == Event::array_start, 0, {}});
            } else if (event == Event::object_end || event == Event::array_end) {
                frames.pop_back();
                if (!frames.empty() && frames.back().array) ++frames.back().next;
            } else if (event == Event::value && !frames.empty() && frames.back().array) {
                ++frames.back().next;
            } else if (event == Event::key) {
                const std::string key = parsed.get<std::string>();
                std::vector<std::string>& keys = frames.back().keys;
                if (found.empty() && std::find(keys.begin(), keys.end(), key) != keys.end())
                    found = path() + "/" + key;
                keys.push_back(key);
            }
            return true;
        });
    return found;
}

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
    if (!FailOnDuplicateKey(r, *text) || !r.Walk<Scenario>(kScenarioKeys, top, "", s)) return false;
    if (s->options && !s->optionsFile.empty())
        return r.Fail("/optionsFile", "give the options or a Velmora.dat to start from, not both");
    if (!s->optionsFile.empty()) {
        s->optionsFile = BesideScenario(file, s->optionsFile);
        if (!ReadOptionsFile(r, s)) return false;
    }
    *hostDataFile = BesideScenario(file, s->hostDataName);
    const std::optional<std::string> data = ReadFileBytes(*hostDataFile, kMostBytesRead, &why);
    if (!data) return r.Fail("/hostData", "cannot read " + *hostDataFile + ": " + why);
    // The host data is checked by the host's own loader, which keeps its tables as they
    // were on a fault; a key given twice, which its JSON reader lets pass, first.
    Reader dataReader(*hostDataFile, error);
    try {
        if (!FailOnDuplicateKey(dataReader, *data)) return false;
    } catch (const Json::exception&) {
        // Not valid JSON: the host's loader says where.
    }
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

}  // namespace runner
