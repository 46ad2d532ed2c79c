// Host entries: binding the host's services at load (host_entries.cpp), the fallback
// stubs (host_stubs.cpp), the missing-entry report (missing_entry.cpp), and the
// module-wide data that the attach hook records (module_state.cpp).
#pragma once

#include <cstdint>

#include "host_interface.h"

// Assembly names of the resolve thunks' shared body, of what it calls, and of the
// fallback stubs (the entry pieces are named in host_interface.h).
#define HOST_ASM_RESOLVE_BODY VELMORA_ASM_NAME(host_resolve_body)
#define HOST_ASM_RESOLVER VELMORA_ASM_NAME(ResolveHostEntry)
#define HOST_ASM_STUB(k) VELMORA_ASM_NAME(host_stub_##k)

// The fallback stubs, one row each: HOST_STUB(k), stub k removing 4 * k bytes of
// arguments. Expanded into the stubs' code (host_thunks.cpp) and their table.
// clang-format off
#define HOST_FALLBACK_STUBS(HOST_STUB)                                           \
    HOST_STUB(0)  HOST_STUB(1)  HOST_STUB(2)  HOST_STUB(3)  HOST_STUB(4)         \
    HOST_STUB(5)  HOST_STUB(6)  HOST_STUB(7)  HOST_STUB(8)  HOST_STUB(9)         \
    HOST_STUB(10) HOST_STUB(11) HOST_STUB(12) HOST_STUB(13) HOST_STUB(14)
// clang-format on

namespace host {

// One row of the host entry table, as the binding code sees it.
struct EntryInfo {
    uint32_t ordinal;
    const char* name;    // the service's name in the module's sources
    void** slot;         // the entry's slot
    void* resolveThunk;  // what the slot holds while the entry is unbound
    void* callThunk;     // what the module calls
    Convention convention;
    int calleeBytes;  // bytes the host's function removes; -1 when unknown
};

// The 69 entries in binding order.
extern const EntryInfo kEntries[kEntryCount];

// Number of fallback stubs; stub k removes 4 * k bytes.
#define HOST_COUNT_STUB(k) +1
inline constexpr int kStubCount = 0 HOST_FALLBACK_STUBS(HOST_COUNT_STUB);
#undef HOST_COUNT_STUB
static_assert(kStubCount == 15);
extern void* const kFallbackStubs[kStubCount];
// Whether the address is one of the fallback stubs.
bool IsFallbackStub(const void* address);

// Stub index that the identifier rule alone selects, or -1 for none.
int RuleStubFor(EntryId identifier);

// The module's own Mazovia to Windows-1250 conversion of the Polish letters, in place.
char* MazoviaToWindows(char* text);

// Runs the start-up table: every probe in binding order; the first non-zero result
// ends it and is returned.
int RunStartupTable();

// Puts every slot back to its resolve thunk and clears the ignore flag: the state of a
// freshly loaded module. For the in-process binding tests only.
void ResetEntriesToUnbound();
// Clears the ignore flag that the Ignore button of the missing-entry box sets.
void ResetMissingEntryAnswers();

// Bytes of the module's path as the attach hook records it.
inline constexpr int kModulePathSize = 300;
// What the attach hook records: the own handle and path, and the host module.
struct ModuleRecord {
    void* ownHandle;
    char ownPath[kModulePathSize];
    void* hostHandle;
};
// The record, writable: for the in-process tests and the bench only, which stand in
// for an attach.
ModuleRecord& ModuleRecordForTests();

}  // namespace host

// Bytes of the plug-in's display name, the NUL included: the host's name buffer holds
// at least this many.
inline constexpr int kDisplayNameSize = 15;

// Module-wide data recorded by the attach hook, read-only outside it.
extern void* const& OwnModuleHandle;
extern const char (&OwnModulePath)[host::kModulePathSize];
extern void* const& HostModuleHandle;

extern "C" {

// Attach hook: on process attach records the own handle and path and finds the host.
int __stdcall OnModuleAttach(void* module, uint32_t reason, void* reserved);

// Writes the plug-in's display name (kDisplayNameSize bytes) and returns buffer.
char* WriteDisplayName(char* buffer);

// 0 when the address is not null, -1 when it is.
int __stdcall EntryAvailable(const void* address);
// Looks the entry up in the host and fills its slot (see host_entries.cpp).
void __stdcall BindHostEntry(host::EntryId identifier, void** slot);
// What the resolve thunks' shared body calls with an entry's row in the table: binds
// the entry and returns what its slot then holds.
void* __stdcall ResolveHostEntry(int index) __asm__(HOST_ASM_RESOLVER);
// Shows the missing-entry box; 1 = go on, 0 = abort.
int __stdcall ReportMissingEntry(host::EntryId identifier);
// Writes the chosen fallback stub, or null, into the slot.
void __stdcall ChooseFallbackStub(host::EntryId identifier, void** slot);
}
