// The fallback stubs of missing entries: their table, the identifier rule and the
// choice of a stub for an entry (see host_entries.h).
#include <cstring>

#include "host_entries.h"

namespace {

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

}  // namespace

namespace host {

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

bool IsFallbackStub(const void* address) {
    for (void* stub : host::kFallbackStubs) {
        if (stub == address) return true;
    }
    return false;
}

}  // namespace host

extern "C" {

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
