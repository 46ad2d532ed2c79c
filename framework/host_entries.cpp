// Binding of the host entry table at load (see host_entries.h).
#include "host_entries.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../contracts/polish_letters.h"
#include "plugin.h"

extern "C" {
void* OwnModuleHandle = nullptr;
char OwnModulePath[300] = {};
void* HostModuleHandle = nullptr;
int32_t IgnoreMissingEntries = 0;
}

namespace {

// "W module %s / brak wpisu %s / Wywołano z wtyczki %s. / Błąd ten można zignorować
// lecz dalsza praca / programu w tych warunkach może być niebezpieczna. / Konieczna
// jest aktualizacja programu!" with the host's emphasis markers 2 ... 1.
constexpr char kMissingEntryFormat[] =
    "W module \x02%s\x01\nbrak wpisu \x02%s\x01\nWywo\x92"
    "ano z wtyczki \x02%s\x01.\n\nB\x92\x86"
    "d ten mo\xA7"
    "na zignorowa\x8D"
    " lecz dalsza praca\nprogramu w tych warunkach mo\xA7"
    "e by\x8D"
    " niebezpieczna.\n\nKonieczna jest aktualizacja programu!";

// "POWAŻNY BŁĄD WTYCZKI", 20 characters and the NUL.
constexpr char kMissingEntryCaption[21] =
    "POWA\xA1"
    "NY B\x9C\x8F"
    "D WTYCZKI";
static_assert(sizeof(kMissingEntryCaption) == 21);

constexpr char kUnknownModule[] = "<nieznany>";
constexpr UINT kMissingEntryStyle = MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_TASKMODAL;
static_assert(kMissingEntryStyle == 0x2012);

// Buffer sizes of the missing-entry report.
constexpr int kMessageSize = 504;
constexpr int kEntryTextSize = 104;
constexpr int kModulePathSize = 300;

// The entries' slots, resolve thunks and probes, from the host entry list.
#define HOST_ENTRY(ord, name, conv, result, params)                                   \
    extern "C" void* host_slot_##ord __asm__(HOST_ASM_SLOT(ord));                     \
    extern "C" void host_resolve_##ord() __asm__(HOST_ASM_RESOLVE(ord));              \
    /* Binder: the entry's identifier and slot to BindHostEntry. */                   \
    void Bind_##ord() { BindHostEntry(ord, &host_slot_##ord); }                       \
    /* Probe: binds the entry (again, if it was bound early) and tells whether the */ \
    /* slot holds anything. */                                                        \
    int Probe_##ord() {                                                               \
        Bind_##ord();                                                                 \
        return EntryAvailable(host_slot_##ord);                                       \
    }
#include "../contracts/host_entry_list.h"
#undef HOST_ENTRY

using StartupFunction = int (*)();
constexpr StartupFunction kStartupTable[] = {
#define HOST_ENTRY(ord, name, conv, result, params) &Probe_##ord,
#include "../contracts/host_entry_list.h"
#undef HOST_ENTRY
};
static_assert(sizeof(kStartupTable) / sizeof(kStartupTable[0]) == host::kEntryCount);

#define HOST_STUB_DECL(k) extern "C" void host_stub_##k() __asm__(HOST_ASM_STUB(k));
HOST_FALLBACK_STUBS(HOST_STUB_DECL)
#undef HOST_STUB_DECL

// The entry whose slot this is, or null for a slot outside the table.
const host::EntryInfo* EntryForSlot(void** slot) {
    for (const host::EntryInfo& entry : host::kEntries) {
        if (entry.slot == slot) return &entry;
    }
    return nullptr;
}

bool IsFallbackStub(const void* address) {
    for (void* stub : host::kFallbackStubs) {
        if (stub == address) return true;
    }
    return false;
}

// Converts a text of the report in place to the Windows code page: through the host's
// HostToWindowsText when the host has it, else with the module's own table. The host
// service is never called through an empty slot or a stub: while entry 52158 is
// unbound, it is looked up first and called (and so bound through its resolve thunk)
// only when present; when missing it is reported in its own turn of the pass.
void ConvertForBox(char* text) {
    void* const target = host_slot_52158;
    bool hostConverts = false;
    if (target == reinterpret_cast<void*>(&host_resolve_52158)) {
        hostConverts = GetProcAddress(static_cast<HMODULE>(HostModuleHandle),
                                      reinterpret_cast<LPCSTR>(host::kHostToWindowsText)) != nullptr;
    } else {
        hostConverts = target != nullptr && !IsFallbackStub(target);
    }
    if (hostConverts) {
        HostToWindowsText(text, text, 1, 3);
    } else {
        host::MazoviaToWindows(text);
    }
}

// Replaces every byte `marker` of text with a blank.
void BlankMarkers(char* text, char marker) {
    for (char* c = text; *c != '\0'; ++c) {
        if (*c == marker) *c = ' ';
    }
}

}  // namespace

namespace host {

const EntryInfo kEntries[kEntryCount] = {
#define HOST_ENTRY(ord, name, conv, result, params) \
    {ord,                                           \
     #name,                                         \
     &host_slot_##ord,                              \
     reinterpret_cast<void*>(&host_resolve_##ord),  \
     reinterpret_cast<void*>(&name),                \
     HOST_CONVENTION_##conv,                        \
     CalleeRemovesBytes<HOST_CONVENTION_##conv, result params>()},
#include "../contracts/host_entry_list.h"
#undef HOST_ENTRY
};

#define HOST_STUB_ADDRESS(k) reinterpret_cast<void*>(&host_stub_##k),
void* const kFallbackStubs[kStubCount] = {HOST_FALLBACK_STUBS(HOST_STUB_ADDRESS)};
#undef HOST_STUB_ADDRESS

int RuleStubFor(EntryId identifier) {
    if (identifier < 65536) {
        // The last two decimal digits: 99 is caller-cleans, a multiple of 4 up to 56
        // the number of argument bytes.
        const unsigned r = static_cast<unsigned>(identifier % 100);
        if (r == 99) return 0;
        if (r % 4 == 0 && r <= 56) return static_cast<int>(r / 4);
        return -1;
    }
    // A decorated export name: the number after the last at-sign is its argument size.
    const char* at = strrchr(reinterpret_cast<const char*>(identifier), '@');
    if (at == nullptr || at[1] < '0' || at[1] > '9') return 0;
    long bytes = 0;
    for (const char* c = at + 1; *c >= '0' && *c <= '9'; ++c) {
        bytes = bytes * 10 + (*c - '0');
        if (bytes > 4 * (kStubCount - 1) + 3) return -1;  // already past every stub
    }
    return bytes / 4 <= kStubCount - 1 ? static_cast<int>(bytes / 4) : -1;
}

char* MazoviaToWindows(char* text) {
    for (char* c = text; *c != '\0'; ++c) {
        if (const codepage::PolishLetter* letter = codepage::FromMazovia(static_cast<unsigned char>(*c))) {
            *c = static_cast<char>(letter->windows1250);
        }
    }
    return text;
}

int RunStartupTable() {
    for (StartupFunction probe : kStartupTable) {
        const int status = probe();
        if (status != 0) return status;
    }
    return 0;
}

void ResetEntriesToUnbound() {
    for (const EntryInfo& entry : kEntries) *entry.slot = entry.resolveThunk;
    IgnoreMissingEntries = 0;
}

}  // namespace host

extern "C" {

int __stdcall OnModuleAttach(void* module, uint32_t reason, void* /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) {
        OwnModuleHandle = module;
        GetModuleFileNameA(static_cast<HMODULE>(module), OwnModulePath, sizeof(OwnModulePath));
        OwnModulePath[sizeof(OwnModulePath) - 1] = '\0';
        // FindHostModule: the host is already loaded; nothing is loaded here.
        if (HostModuleHandle == nullptr) HostModuleHandle = GetModuleHandleA("TARNOK");
    }
    return 1;
}

char* WriteDisplayName(char* buffer) {
    memcpy(buffer, kPluginDescriptor.displayName, kDisplayNameSize);
    return buffer;
}

int __stdcall EntryAvailable(const void* address) { return address != nullptr ? 0 : -1; }

void __stdcall BindHostEntry(host::EntryId identifier, void** slot) {
    void* const target = reinterpret_cast<void*>(
        GetProcAddress(static_cast<HMODULE>(HostModuleHandle), reinterpret_cast<LPCSTR>(identifier)));
    *slot = target;
    if (target != nullptr) return;
    if (ReportMissingEntry(identifier) == 1) {
        ChooseFallbackStub(identifier, slot);
    } else {
        *slot = nullptr;
    }
}

void* __stdcall ResolveHostEntry(int index) {
    const host::EntryInfo& entry = host::kEntries[index];
    BindHostEntry(entry.ordinal, entry.slot);
    return *entry.slot;
}

int __stdcall ReportMissingEntry(host::EntryId identifier) {
    if (IgnoreMissingEntries != 0) return 1;

    char modulePath[kModulePathSize];
    if (GetModuleFileNameA(static_cast<HMODULE>(OwnModuleHandle), modulePath, sizeof(modulePath)) == 0) {
        lstrcpynA(modulePath, kUnknownModule, sizeof(modulePath));
    }
    char entryText[kEntryTextSize];
    if (identifier < 65536) {
        itoa(static_cast<int>(identifier), entryText, 10);
    } else {
        lstrcpynA(entryText, reinterpret_cast<const char*>(identifier), sizeof(entryText));
    }
    char displayName[kDisplayNameSize];
    WriteDisplayName(displayName);

    // Bounded: a long path or name is cut rather than overflowing the message.
    char message[kMessageSize];
    _snprintf(message, sizeof(message) - 1, kMissingEntryFormat, modulePath, entryText, displayName);
    message[sizeof(message) - 1] = '\0';
    BlankMarkers(message, '\x01');
    BlankMarkers(message, '\x02');
    char caption[sizeof(kMissingEntryCaption)];
    memcpy(caption, kMissingEntryCaption, sizeof(caption));
    ConvertForBox(message);
    ConvertForBox(caption);

    for (;;) {
        const int answer = MessageBoxA(nullptr, message, caption, kMissingEntryStyle);
        if (answer == IDRETRY) continue;  // the same box again; no new lookup
        if (answer == IDIGNORE) {
            IgnoreMissingEntries = 1;
            return 1;
        }
        return 0;  // Abort, or the box could not be shown
    }
}

void __stdcall ChooseFallbackStub(host::EntryId identifier, void** slot) {
    int stub = host::RuleStubFor(identifier);
    // A stub must remove exactly what the caller pushed: where the module knows the
    // entry's real argument size the stub is chosen by it, and where it cannot know it
    // no stub is installed.
    if (stub >= 0) {
        if (const host::EntryInfo* entry = EntryForSlot(slot)) {
            const int bytes = entry->calleeBytes;
            stub = (bytes >= 0 && bytes / 4 < host::kStubCount) ? bytes / 4 : -1;
        }
    }
    *slot = stub >= 0 ? host::kFallbackStubs[stub] : nullptr;
}

}  // extern "C"
