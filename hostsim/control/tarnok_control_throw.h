// The simulated host's exceptions and the end of its process, for tests and the
// runner: exported by name from TARNOK.DLL.
//
// A host service can be made to raise a structured exception, the way a C++ host's
// throw does (RaiseException, not continuable, with the code given), on its n-th
// call. The call is recorded first. A service that releases an object (HostFileClose,
// HostCursorClose, HostCallbackDestroy, the WDialogBase destructor) releases it and
// then raises, as the host's own close gives the handle back even when it fails.
//
// The menu (TarnokMenuChoose) catches such an exception around the report's run
// function as a C++ host's catch does: its own registration in the thread's chain,
// RtlUnwind of every frame above it, then it goes on and returns
// kTarnokRunEndedByException. It catches only the exceptions this control raised;
// anything else goes on to the process's own handlers.
#pragma once

#include <cstdint>

extern "C" {

// What TarnokMenuChoose returns when the run ended by a host exception.
enum : int32_t { kTarnokRunEndedByException = -2 };

// The exception parameters the host raises with: this mark, then the service's ordinal.
enum : uint32_t { kTarnokThrowMark = 0x7A4E7E00u };

// Arms a throw: the nth call from now (1 = the next) of the service with this
// ordinal, or of any host service when the ordinal is 0, raises `code`, once. Throws
// armed one after the other each count their own calls (a second one can fire while
// the first one's unwind runs); nth 0 disarms them all, and so does a reset.
void TarnokThrowAt(uint32_t ordinal, uint32_t nth, uint32_t code);

// How the last menu run ended.
struct TarnokRunEnd {
    int32_t raised;           // 1 when an armed throw fired during the run
    uint32_t ordinal;         // the service that raised first
    uint32_t callIndex;       // its place in the call record (TarnokCallAt), when recording
    int32_t caught;           // how often the menu caught (2: once more during the unwind)
    uint32_t code;            // what the menu's handler received last: the exception code,
    uint32_t flags;           // its flags on the search pass,
    uint32_t parameterCount;  // the number of parameters and the first two of them
    uint32_t parameters[2];
};
// 1 when there has been a menu run since the reset.
int TarnokLastRunEnd(TarnokRunEnd* out);

// The host process ends in the middle of a service, as a killed process or a power cut
// ends it: the nth host service call from now (1 = the next, of any service, nested
// calls such as a dialog's events counted in the order they begin) ends the process
// with TerminateProcess and the exit code kTarnokProcessEnded, either before the
// service does anything (its call is recorded first) or once it has done its work,
// just before it returns. Nothing is flushed or closed on the way: whatever the host's
// C runtime still holds in its file buffers is lost, and what reached the platform's
// files stays. nth 0 disarms it, and so does a reset; armed again, the new count
// replaces the old.
enum : int32_t {
    kTarnokEndBefore = 0,  // before the service's work
    kTarnokEndAfter = 1,   // after it, before the service returns
};
enum : uint32_t { kTarnokProcessEnded = 0x7A4E0E0Du };
void TarnokEndProcessAt(uint32_t nth, int32_t when);

// What the host has alive that a module built or opened: WDialogBase objects,
// callback holders, open files (HostFileOpen), open cursors (HostCursorOpen).
struct TarnokLive {
    uint32_t dialogObjects;
    uint32_t holders;
    uint32_t files;
    uint32_t cursors;
};
void TarnokLiveObjects(TarnokLive* out);
}
