// The runner's transcript room: the host's texts decoded for the terminal, and the
// printing of what the user saw: the boxes and forms with their answers named, the
// dialog steps and the dialog as the host drew it, the export files and Velmora.dat as
// the disk holds them, and a host exception with the module's clean-up.
#include "tools/runner/transcript.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "contracts/export_columns.h"
#include "contracts/host_codes.h"
#include "contracts/polish_letters.h"
#include "contracts/report_options.h"
#include "hostsim/control/tarnok_control_dialog.h"
#include "hostsim/control/tarnok_control_files.h"
#include "hostsim/control/tarnok_control_throw.h"
#include "hostsim/services/service_ordinals.h"

namespace runner {

namespace {

// The most bytes read of an export file or Velmora.dat: far beyond any of them, and an
// end for a device that never ends.
constexpr uint64_t kMostBytesRead = uint64_t{1} << 31;
constexpr const char* kSalesFile = exportfile::kSalesFileName;
constexpr const char* kInventoryFile = exportfile::kInventoryFileName;

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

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
    size_t bytes = 0;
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
    counts.bytes = text->size();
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

// A text field of the record as UTF-8, never past the field.
template <int N>
std::string FieldText(const char (&field)[N]) {
    return Decode(std::string(field, static_cast<size_t>(FieldLength(field))), false);
}

}  // namespace

void PrintOptionsFile(const char* when, const char* indent) {
    const std::optional<std::string> bytes = ReadFileBytes(kOptionsFile, kMostBytesRead, nullptr);
    if (!bytes) {
        printf("%sVelmora.dat %s: missing\n", indent, when);
        return;
    }
    const size_t size = bytes->size();
    if (size < sizeof(ReportOptions)) {
        printf("%sVelmora.dat %s: %zu bytes, shorter than the options record (%zu bytes)\n", indent, when,
               size, sizeof(ReportOptions));
        return;
    }
    std::string outer = indent;
    if (size > sizeof(ReportOptions)) {
        printf(
            "%sVelmora.dat %s: %zu bytes, longer than the options record (%zu bytes); its first %zu hold:\n",
            indent, when, size, sizeof(ReportOptions), sizeof(ReportOptions));
        outer += "  ";
        when = "record";
    }
    indent = outer.c_str();
    const std::string inner = outer + "  ";
    ReportOptions options;
    memcpy(&options, bytes->data(), sizeof(options));
    printf("%sVelmora.dat %s: sales line counter %ld, inventory line counter %ld; warehouses %s; groups %s\n",
           indent, when, static_cast<long>(options.SalesLineCounter),
           static_cast<long>(options.InventoryLineCounter),
           Selected(options.WarehouseSelected, kLastWarehouseNumber + 1).c_str(),
           Selected(options.GroupSelected, kLastGroupNumber + 1).c_str());
    // The module takes any EanOnly but 0 as set.
    printf("%speriod \"%s\" to \"%s\", JBA number \"%s\", EanOnly %d (%s)\n", inner.c_str(),
           FieldText(options.DateFrom).c_str(), FieldText(options.DateTo).c_str(),
           FieldText(options.JbaNumber).c_str(), options.EanOnly, options.EanOnly != 0 ? "on" : "off");
}

// When a file was last written, or 0 when it is not there.
uint64_t WriteTime(const char* name) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(name, GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
           data.ftLastWriteTime.dwLowDateTime;
}

namespace {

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

}  // namespace

// How a run whose armed throw fired ended: the menu's catch, the module's clean-up, and
// what is left in the host.
void PrintCatch(const TarnokRunEnd& end, int result) {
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
        printf("    %s: %ld data lines%s, %zu bytes\n", name, counts.lines,
               counts.ended ? ", ends with END" : ", no END", counts.bytes);
    }
}

// An export file at the host's close of it, as the disk holds it then (the module
// judges the file by the disk right after the close); other files are not shown.
void PrintClosedExportFile(uint32_t callIndex, uint32_t runCall, ClosedExportFiles& closed) {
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
    printf("  host: closed %s at host call %u of the run\n", file, runCall);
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

}  // namespace runner
