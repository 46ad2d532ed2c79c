// The simulated host's control interface for tests and the runner: exported by name
// from TARNOK.DLL, beside the host services that it exports by ordinal.
#pragma once

#include <cstdint>

extern "C" {

// One recorded call of a host service.
struct TarnokCall {
    uint32_t ordinal;
    uint32_t ecx;   // the object of a member service, else 0
    uint32_t argc;  // number of recorded 32-bit arguments
    uint32_t args[8];
};

// What a message box showed: platform boxes (the module's missing-entry report) and
// the host's own message services alike.
enum TarnokBoxKind : int32_t {
    kTarnokPlatformBox = 0,  // MessageBoxA, answered through a CBT hook
    kTarnokHostBox = 1,      // HostMessageBox / HostMessageBoxF
};
struct TarnokBox {
    int32_t kind;
    uint32_t flags;     // host boxes: the flags argument; platform boxes: 0
    uint32_t buttons;   // platform boxes: bit per button found (1 Abort, 2 Retry, 4 Ignore)
    int32_t answer;     // what the simulated user pressed
    char caption[128];  // bytes as shown, NUL-terminated
    char text[4096];
};

// Back to a fresh host: no calls, no boxes, no answers, every export visible.
void TarnokReset();

// Calls recorded since the last reset.
uint32_t TarnokCallCount();
int TarnokCallAt(uint32_t index, TarnokCall* out);  // 1 when the index exists

// With the flag set every service only records its call and returns 0.
void TarnokSetRecordOnly(int on);

// Hides an export from GetProcAddress (its export address entry reads 0) or shows it
// again; 1 when the ordinal is one of the host's.
int TarnokHideExport(uint32_t ordinal);
int TarnokRestoreExport(uint32_t ordinal);

// Answers for the next boxes of a kind, in order; when they run out, platform boxes
// are answered with Abort (3) and host boxes with 0.
void TarnokScriptAnswers(int32_t kind, const int32_t* answers, uint32_t count);
uint32_t TarnokBoxCount();
int TarnokBoxAt(uint32_t index, TarnokBox* out);  // 1 when the index exists
}
