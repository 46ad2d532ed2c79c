// The simulated host's bench: the call record, hiding exports, message boxes, and the
// throws and the process's end armed at a service's call.
#include <windows.h>

#include <cstring>
#include <deque>
#include <vector>

#include "hostsim/control/tarnok_control.h"
#include "hostsim/control/tarnok_control_dialog.h"
#include "hostsim/control/tarnok_control_files.h"
#include "hostsim/control/tarnok_control_tables.h"
#include "hostsim/control/tarnok_control_throw.h"
#include "hostsim/services/tarnok_services.h"

namespace {

struct HiddenExport {
    uint32_t ordinal;
    DWORD rva;
};
// The exports hidden from the module: each is put back by a reset
// (TarnokRestoreExport), as the entry it stands for is this DLL's own.
std::vector<HiddenExport> g_hidden;

// An armed throw: it fires on the call that brings `remaining` to zero.
struct ArmedThrow {
    uint32_t ordinal;  // 0: any service
    uint32_t remaining;
    uint32_t code;
};

// The bench's state, back to these defaults at every reset of the host.
struct BenchState {
    std::vector<TarnokCall> calls;
    std::vector<TarnokBox> boxes;
    std::deque<int32_t> answers[3];
    bool recordOnly = false;
    bool recording = true;
    std::vector<ArmedThrow> throws;
    // The fired throw of a release service, raised when the service has released.
    bool throwPending = false;
    uint32_t pendingOrdinal = 0;
    uint32_t pendingCode = 0;
    // The armed end of the process: the call that brings endRemaining to zero.
    uint32_t endRemaining = 0;
    int32_t endWhen = kTarnokEndBefore;
    // How the current or last menu run ended.
    TarnokRunEnd runEnd = {};
    bool menuRan = false;
};
BenchState g_state;

// The services that release an object: they release it, then raise.
bool ReleasesFirst(uint32_t ordinal) {
    return ordinal == tarnok::kHostFileClose || ordinal == tarnok::kHostCursorClose ||
           ordinal == tarnok::kHostCallbackDestroy || ordinal == tarnok::kWDialogBaseDestruct;
}

// Raises the host's exception as a C++ host's throw does: not continuable.
void RaiseHostException(uint32_t ordinal, uint32_t code) {
    const ULONG_PTR parameters[2] = {kTarnokThrowMark, ordinal};
    RaiseException(code, EXCEPTION_NONCONTINUABLE, 2, parameters);
}

// The export address entry of an ordinal of this DLL, or null.
DWORD* ExportEntry(uint32_t ordinal) {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ExportEntry), &self);
    auto* base = reinterpret_cast<unsigned char*>(self);
    const LONG ntOffset = reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew;
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + ntOffset);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto* exports = reinterpret_cast<IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    if (ordinal < exports->Base || ordinal - exports->Base >= exports->NumberOfFunctions) return nullptr;
    auto* functions = reinterpret_cast<DWORD*>(base + exports->AddressOfFunctions);
    return &functions[ordinal - exports->Base];
}

void WriteExportEntry(DWORD* entry, DWORD value) {
    DWORD old = 0;
    VirtualProtect(entry, sizeof(*entry), PAGE_READWRITE, &old);
    *entry = value;
    VirtualProtect(entry, sizeof(*entry), old, &old);
}

int32_t NextAnswer(int32_t kind, int32_t fallback) {
    std::deque<int32_t>& queue = g_state.answers[kind];
    if (queue.empty()) return fallback;
    const int32_t answer = queue.front();
    queue.pop_front();
    return answer;
}

void CopyText(char* dst, size_t size, const char* src) {
    if (src == nullptr) src = "";
    strncpy(dst, src, size - 1);
    dst[size - 1] = '\0';
}

// Platform message boxes: when a box is activated, note what it shows and press the
// scripted button, as a user at the screen would.
HHOOK g_hook = nullptr;

// The box's message: the longest text among its static controls.
BOOL CALLBACK CollectBoxText(HWND child, LPARAM data) {
    auto* record = reinterpret_cast<TarnokBox*>(data);
    char className[32] = {};
    GetClassNameA(child, className, sizeof(className));
    if (lstrcmpiA(className, "Static") != 0) return TRUE;
    char text[sizeof(record->text)] = {};
    GetWindowTextA(child, text, sizeof(text));
    if (strlen(text) > strlen(record->text)) strcpy(record->text, text);
    return TRUE;
}

// Reads the box once its dialog has initialised (a timer fires from the box's own
// message loop), then presses the scripted button.
void CALLBACK AnswerBox(HWND box, UINT, UINT_PTR timer, DWORD) {
    KillTimer(box, timer);
    TarnokBox record = {};
    record.kind = kTarnokPlatformBox;
    GetWindowTextA(box, record.caption, sizeof(record.caption));
    EnumChildWindows(box, CollectBoxText, reinterpret_cast<LPARAM>(&record));
    if (GetDlgItem(box, IDABORT)) record.buttons |= 1;
    if (GetDlgItem(box, IDRETRY)) record.buttons |= 2;
    if (GetDlgItem(box, IDIGNORE)) record.buttons |= 4;
    record.answer = NextAnswer(kTarnokPlatformBox, IDABORT);
    g_state.boxes.push_back(record);
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(record.answer, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, record.answer)));
}

LRESULT CALLBACK BoxHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        char className[32] = {};
        GetClassNameA(box, className, sizeof(className));
        if (strcmp(className, "#32770") == 0) SetTimer(box, 0x7A4E, 1, AnswerBox);
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

void InstallBoxHook() {
    if (g_hook == nullptr) g_hook = SetWindowsHookExA(WH_CBT, BoxHook, nullptr, GetCurrentThreadId());
}

}  // namespace

namespace tarnok {

// The process ends while this thread waits: no code of the process runs after it.
void EndHostProcess() {
    TerminateProcess(GetCurrentProcess(), kTarnokProcessEnded);
    for (;;) Sleep(INFINITE);
}

bool Record(uint32_t ordinal, uint32_t ecx, std::initializer_list<uint32_t> args) {
    if (g_state.recording) {
        TarnokCall call = {};
        call.ordinal = ordinal;
        call.ecx = ecx;
        for (uint32_t arg : args) {
            if (call.argc < 8) call.args[call.argc++] = arg;
        }
        g_state.calls.push_back(call);
    }
    bool endsAfter = false;
    if (g_state.endRemaining != 0 && --g_state.endRemaining == 0) {
        if (g_state.endWhen != kTarnokEndAfter) EndHostProcess();
        endsAfter = true;
    }
    uint32_t code = 0;
    bool fires = false;
    for (size_t i = 0; i < g_state.throws.size() && !fires; ++i) {
        ArmedThrow& armed = g_state.throws[i];
        if (armed.ordinal != 0 && armed.ordinal != ordinal) continue;
        if (--armed.remaining != 0) continue;
        fires = true;
        code = armed.code;
        g_state.throws.erase(g_state.throws.begin() + static_cast<ptrdiff_t>(i));
    }
    if (!fires) return endsAfter;
    // The run's end names the first throw; a later one is raised as well.
    if (g_state.runEnd.raised == 0) {
        g_state.runEnd.raised = 1;
        g_state.runEnd.ordinal = ordinal;
        g_state.runEnd.callIndex = static_cast<uint32_t>(g_state.calls.size()) - (g_state.recording ? 1 : 0);
    }
    if (ReleasesFirst(ordinal)) {
        g_state.throwPending = true;
        g_state.pendingOrdinal = ordinal;
        g_state.pendingCode = code;
        return endsAfter;
    }
    RaiseHostException(ordinal, code);
    return endsAfter;
}

void RaisePendingThrow() {
    if (!g_state.throwPending) return;
    g_state.throwPending = false;
    RaiseHostException(g_state.pendingOrdinal, g_state.pendingCode);
}

bool IsHostThrow(const EXCEPTION_RECORD* record) {
    return g_state.runEnd.raised != 0 && record->NumberParameters == 2 &&
           record->ExceptionInformation[0] == kTarnokThrowMark;
}

void NoteRunStart() {
    g_state.runEnd = {};
    g_state.menuRan = true;
}

void NoteCaught(const EXCEPTION_RECORD* record) {
    ++g_state.runEnd.caught;
    g_state.runEnd.code = record->ExceptionCode;
    g_state.runEnd.flags = record->ExceptionFlags;
    g_state.runEnd.parameterCount = record->NumberParameters;
    for (uint32_t i = 0; i < 2 && i < record->NumberParameters; ++i) {
        g_state.runEnd.parameters[i] = static_cast<uint32_t>(record->ExceptionInformation[i]);
    }
}

bool RecordOnly() { return g_state.recordOnly; }

bool TakeAnswer(int32_t kind, int32_t* answer) {
    std::deque<int32_t>& queue = g_state.answers[kind];
    if (queue.empty()) return false;
    *answer = queue.front();
    queue.pop_front();
    return true;
}

void RecordBox(int32_t kind, const char* caption, const char* text, uint32_t flags, int32_t answer) {
    TarnokBox record = {};
    record.kind = kind;
    record.flags = flags;
    CopyText(record.caption, sizeof(record.caption), caption);
    CopyText(record.text, sizeof(record.text), text);
    record.answer = answer;
    g_state.boxes.push_back(record);
}

int ShowHostBox(const char* caption, const char* text, uint32_t flags) {
    const int32_t answer = NextAnswer(kTarnokHostBox, 0);
    RecordBox(kTarnokHostBox, caption, text, flags, answer);
    return answer;
}

}  // namespace tarnok

extern "C" {

void TarnokReset() {
    g_state = {};
    tarnok::ResetMessages();
    TarnokClearFileFaults();
    TarnokResetTables();
    TarnokDialogReset();
    tarnok::ResetPlugin();
    while (!g_hidden.empty()) TarnokRestoreExport(g_hidden.back().ordinal);
    InstallBoxHook();
}

uint32_t TarnokCallCount() { return static_cast<uint32_t>(g_state.calls.size()); }

int TarnokCallAt(uint32_t index, TarnokCall* out) {
    if (index >= g_state.calls.size()) return 0;
    *out = g_state.calls[index];
    return 1;
}

void TarnokSetRecordOnly(int on) { g_state.recordOnly = on != 0; }

void TarnokSetRecording(int on) { g_state.recording = on != 0; }

int TarnokHideExport(uint32_t ordinal) {
    DWORD* entry = ExportEntry(ordinal);
    if (entry == nullptr || *entry == 0) return entry != nullptr;
    g_hidden.push_back({ordinal, *entry});
    WriteExportEntry(entry, 0);
    return 1;
}

int TarnokRestoreExport(uint32_t ordinal) {
    for (size_t i = 0; i < g_hidden.size(); ++i) {
        if (g_hidden[i].ordinal != ordinal) continue;
        WriteExportEntry(ExportEntry(ordinal), g_hidden[i].rva);
        g_hidden.erase(g_hidden.begin() + static_cast<ptrdiff_t>(i));
        return 1;
    }
    return ExportEntry(ordinal) != nullptr;
}

void TarnokScriptAnswers(int32_t kind, const int32_t* answers, uint32_t count) {
    if (kind < kTarnokPlatformBox || kind > kTarnokForm) return;
    InstallBoxHook();
    for (uint32_t i = 0; i < count; ++i) g_state.answers[kind].push_back(answers[i]);
}

void TarnokDropAnswers(int32_t kind) {
    if (kind >= kTarnokPlatformBox && kind <= kTarnokForm) g_state.answers[kind].clear();
}

void TarnokThrowAt(uint32_t ordinal, uint32_t nth, uint32_t code) {
    if (nth == 0) {
        g_state.throws.clear();
        g_state.throwPending = false;
        return;
    }
    g_state.throws.push_back({ordinal, nth, code});
}

void TarnokEndProcessAt(uint32_t nth, int32_t when) {
    g_state.endRemaining = nth;
    g_state.endWhen = when;
}

int TarnokLastRunEnd(TarnokRunEnd* out) {
    if (!g_state.menuRan || out == nullptr) return 0;
    *out = g_state.runEnd;
    return 1;
}

void TarnokLiveObjects(TarnokLive* out) {
    if (out == nullptr) return;
    out->dialogObjects = tarnok::LiveDialogObjects();
    out->holders = tarnok::LiveHolders();
    out->files = tarnok::OpenFileCount();
    out->cursors = tarnok::OpenCursorCount();
}

uint32_t TarnokBoxCount() { return static_cast<uint32_t>(g_state.boxes.size()); }

int TarnokBoxAt(uint32_t index, TarnokBox* out) {
    if (index >= g_state.boxes.size()) return 0;
    *out = g_state.boxes[index];
    return 1;
}

}  // extern "C"
