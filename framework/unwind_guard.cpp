// The unwind guard: an exception registration of the thread's chain at fs:[0].
#include "unwind_guard.h"

namespace {

// Flags of the exception record and the handler's answer, as the system defines them.
constexpr uint32_t kUnwinding = 0x2;   // the unwinding pass
constexpr uint32_t kExitUnwind = 0x4;  // the unwinding pass of an exit unwind
constexpr int kContinueSearch = 1;     // pass the exception on

// The start of the system's exception record: what the handler reads.
struct ExceptionRecordHead {
    uint32_t code;   // 0
    uint32_t flags;  // 4
};

// The chain's head in the thread's information block: fs:[0].
UnwindGuard* ReadChainHead() {
    UnwindGuard* head = nullptr;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(head) : : "memory");
    return head;
}
void WriteChainHead(UnwindGuard* head) { __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory"); }

void Link(UnwindGuard* guard, void (*cleanUp)(void* context), void* context);

// Called by the system for every exception that passes the guard's frame: on the
// search pass it does nothing, on the unwinding pass it runs the clean-up; it always
// passes the exception on. No runtime, no heap: only the guard's own callback.
//
// A clean-up step may raise again. The unwind of that exception goes past this
// handler's frame without calling it again (the system treats it as a collided
// unwind), so the clean-up runs inside a guard of its own, on this handler's stack:
// that unwind calls it, and it goes on with the steps not yet done.
extern "C" int __cdecl UnwindGuardHandler(const ExceptionRecordHead* record, UnwindGuard* frame,
                                          void* /*context*/, void* /*dispatcher*/) {
    if ((record->flags & (kUnwinding | kExitUnwind)) != 0 && frame->cleanUp != nullptr) {
        UnwindGuard inner;
        Link(&inner, frame->cleanUp, frame->context);
        frame->cleanUp(frame->context);
        WriteChainHead(inner.next);
    }
    return kContinueSearch;
}

void Link(UnwindGuard* guard, void (*cleanUp)(void* context), void* context) {
    guard->handler = reinterpret_cast<void*>(&UnwindGuardHandler);
    guard->cleanUp = cleanUp;
    guard->context = context;
    guard->next = ReadChainHead();
    WriteChainHead(guard);
}

}  // namespace

void LinkUnwindGuard(UnwindGuard* guard, void (*cleanUp)(void* context), void* context) {
    Link(guard, cleanUp, context);
}

void UnlinkUnwindGuard(UnwindGuard* guard) { WriteChainHead(guard->next); }

const void* UnwindChainHead() { return ReadChainHead(); }
