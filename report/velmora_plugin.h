// The Velmora report as a plug-in: the record that puts it on the host's menu, the
// one-time install notice, and the descriptor through which the framework's exports
// reach them (framework/plugin.h).
#pragma once

#include <cstddef>
#include <cstdint>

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
