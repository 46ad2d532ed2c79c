// Binding of the host entry table: the entries' slots and probes, the start-up table,
// the entry descriptions, and the lookup that fills a slot (see host_entries.h).
#include "host_entries.h"

#include <windows.h>

namespace {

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

int RunStartupTable() {
    for (StartupFunction probe : kStartupTable) {
        const int status = probe();
        if (status != 0) return status;
    }
    return 0;
}

void ResetEntriesToUnbound() {
    for (const EntryInfo& entry : kEntries) *entry.slot = entry.resolveThunk;
    ResetMissingEntryAnswers();
}

}  // namespace host

extern "C" {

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

}  // extern "C"
