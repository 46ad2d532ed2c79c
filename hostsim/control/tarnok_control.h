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
    kTarnokForm = 2,         // HostShowForm: the answer is the flag the form leaves
};
struct TarnokBox {
    int32_t kind;
    uint32_t flags;     // host boxes: the flags argument; platform boxes: 0
    uint32_t buttons;   // platform boxes: bit per button found (1 Abort, 2 Retry, 4 Ignore)
    int32_t answer;     // what the simulated user pressed
    char caption[128];  // bytes as shown, NUL-terminated
    char text[4096];
};

// Back to a fresh host: no calls, no boxes, no answers, no throw armed, every export
// visible.
void TarnokReset();

// Calls recorded since the last reset.
uint32_t TarnokCallCount();
int TarnokCallAt(uint32_t index, TarnokCall* out);  // 1 when the index exists

// With the flag set every service only records its call and returns 0.
void TarnokSetRecordOnly(int on);
// With the flag clear no call is recorded (benchmarks); a reset sets it again.
void TarnokSetRecording(int on);

// Hides an export from GetProcAddress (its export address entry reads 0) or shows it
// again; 1 when the ordinal is one of the host's.
int TarnokHideExport(uint32_t ordinal);
int TarnokRestoreExport(uint32_t ordinal);

// Answers for the next boxes of a kind, in order; when they run out, platform boxes
// are answered with Abort (3), host boxes with 0, and a form leaves its flag alone.
void TarnokScriptAnswers(int32_t kind, const int32_t* answers, uint32_t count);
// Drops the answers of a kind that no box has taken yet.
void TarnokDropAnswers(int32_t kind);
uint32_t TarnokBoxCount();
int TarnokBoxAt(uint32_t index, TarnokBox* out);  // 1 when the index exists

// The host's interface version (112 unless set).
void TarnokSetInterfaceVersion(int32_t version);

// The host's unattended flag word (0 unless set).
void TarnokSetUnattended(int32_t flag);

// The host's profile store: a text file of the host's own, one "section.key=value" line
// per value. Reset empties it.
void TarnokSetProfileFile(const char* path);
int TarnokProfileRead(const char* section, const char* key, char* value, uint32_t size);  // 1 when found
void TarnokProfileWrite(const char* section, const char* key, const char* value);
// The upper 16 bits that HostProfileValue's result carries above its 16-bit answer
// (0 unless set; a reset clears them).
void TarnokSetProfileResultUpperBits(uint32_t bits);

// The host's menu: reports registered with HostRegisterReport.
uint32_t TarnokMenuCount();
int TarnokMenuTitle(uint32_t index, char* title, uint32_t size);  // 1 when the index exists
// Chooses a report from the menu: calls its run function; returns its result, or
// kTarnokRunEndedByException (tarnok_control_throw.h) when a host exception ended it.
int TarnokMenuChoose(uint32_t index);
}
