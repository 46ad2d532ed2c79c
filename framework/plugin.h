// The module's exports (see velmora.def for their ordinals), the record that puts the
// report on the host's menu, and the one-time install notice.
#pragma once

#include <cstddef>
#include <cstdint>

#define VELMORA_ASM_EXPORT(ord) "_velmora_export_" #ord

#pragma pack(push, 1)
struct ReportEntryRecord {
    uint32_t hostValue;     // 0: 0x43080000, passed to the host as it is
    const char* menuTitle;  // 4: "Raport ~V~elmora", Mazovia, hotkey V
    uint32_t reportId;      // 8: 31004; only its low 16 bits are read back
    int(__cdecl* run)();    // 12: RunReport
    uint32_t reserved;      // 16: 0; the host may read past the four fields
};
#pragma pack(pop)
static_assert(sizeof(ReportEntryRecord) == 20);
static_assert(offsetof(ReportEntryRecord, hostValue) == 0);
static_assert(offsetof(ReportEntryRecord, menuTitle) == 4);
static_assert(offsetof(ReportEntryRecord, reportId) == 8);
static_assert(offsetof(ReportEntryRecord, run) == 12);
static_assert(offsetof(ReportEntryRecord, reserved) == 16);

extern const ReportEntryRecord ReportEntry;

// Reads the install notice's flag and shows the notice while it is zero.
void ShowInstallNotice();

extern "C" {
// Handshake (hostValue not null) and unload call (hostValue null); 0 accept, -1 refuse.
int __stdcall Export30001(void* hostValue, char* nameBuffer) __asm__(VELMORA_ASM_EXPORT(30001));
// Load call: flag 0 after acceptance, non-zero after a refusal. Always 0.
int __stdcall Export30008(int flag) __asm__(VELMORA_ASM_EXPORT(30008));
// Returns 0.
int __cdecl Export30009() __asm__(VELMORA_ASM_EXPORT(30009));
}
