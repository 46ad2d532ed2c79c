// A frame's part in the unwinding of a foreign exception.
//
// The module throws and catches nothing. A host service may still raise a structured
// exception (a C++ host's throw is one) that a frame of the host below the module
// catches. Before that catch goes on, the system calls every exception registration
// above it with the unwinding flag, and then those frames are gone. An UnwindGuard is
// such a registration: while it is linked into the thread's chain (the list that
// fs:[0] heads), an unwind through its frame calls its clean-up. It never catches:
// both passes are answered "continue search", and the exception travels on unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

// One registration record. The system accepts only records inside the thread's
// stack, so a guard is always a local variable of the frame it guards, linked after
// what it cleans up exists and unlinked before the frame cleans up by itself.
struct UnwindGuard {
    UnwindGuard* next;               // 0: the record below this one in the chain
    void* handler;                   // 4: the system calls it on both passes
    void (*cleanUp)(void* context);  // 8: run on the unwinding pass
    void* context;                   // 12: handed to cleanUp
};
static_assert(sizeof(UnwindGuard) == 16);
static_assert(offsetof(UnwindGuard, next) == 0);
static_assert(offsetof(UnwindGuard, handler) == 4);
static_assert(offsetof(UnwindGuard, cleanUp) == 8);
static_assert(offsetof(UnwindGuard, context) == 12);

// Links the guard at the head of the thread's chain. cleanUp runs on every unwinding
// pass through the guard (it may run more than once when a clean-up raises again, so
// it must note what it has done before doing it).
void LinkUnwindGuard(UnwindGuard* guard, void (*cleanUp)(void* context), void* context);
// Unlinks the guard, which must be the head of the chain (every registration above
// it has been unlinked by its own frame).
void UnlinkUnwindGuard(UnwindGuard* guard);
// The head of the thread's chain; for tests.
const void* UnwindChainHead();
