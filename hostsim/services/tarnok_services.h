// Declarations of the simulated host's services, expanded from the host entry list
// alone, so that every implementation must match the signature the module calls with.
// Each service is exported by its ordinal under the assembly name _tarnok_<ordinal>.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "hostsim/services/service_ordinals.h"

// The member services are free functions with GCC's thiscall: on a free function it
// gives exactly the member calling sequence (object in ECX, callee removes the rest).
#pragma GCC diagnostic ignored "-Wattributes"

#define TARNOK_ASM(ord) "_tarnok_" #ord

#define TARNOK_DECLARE_STDCALL(ord, name, result, params) \
    extern "C" result __attribute__((stdcall)) Sim##name params __asm__(TARNOK_ASM(ord));
#define TARNOK_DECLARE_CDECL(ord, name, result, params) \
    extern "C" result __attribute__((cdecl)) Sim##name params __asm__(TARNOK_ASM(ord));
#define TARNOK_DECLARE_THISCALL(ord, name, result, params) \
    extern "C" result __attribute__((thiscall)) Sim##name params __asm__(TARNOK_ASM(ord));
// Host-defined signatures: the simulated host gives them the form of a member
// function without stack arguments that returns its object.
#define TARNOK_DECLARE_OPAQUE(ord, name, result, params) \
    extern "C" void* __attribute__((thiscall)) Sim##name(void* self) __asm__(TARNOK_ASM(ord));
#define TARNOK_DECLARE_VSLOT TARNOK_DECLARE_OPAQUE

#define HOST_ENTRY(ord, name, conv, result, params) TARNOK_DECLARE_##conv(ord, name, result, params)
#include "contracts/host_entry_list.h"
#undef HOST_ENTRY

struct _EXCEPTION_RECORD;

namespace tarnok {

template <typename T>
uint32_t Word(T value) {
    if constexpr (std::is_pointer_v<T>) {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
    } else {
        return static_cast<uint32_t>(value);
    }
}

// Ends the host process at once, as a kill or a power cut does: what the C runtime
// holds in its buffers is lost (TarnokEndProcessAt).
[[noreturn]] void EndHostProcess();

// One call of a service, from its record to its return: a service keeps it for its
// whole body, so that an end of the process armed for after this call comes once
// the service has done its work.
class [[nodiscard]] ServedCall {
  public:
    explicit ServedCall(bool endsAfter) : endsAfter_(endsAfter) {}
    ~ServedCall() {
        if (endsAfter_) EndHostProcess();
    }
    ServedCall(const ServedCall&) = delete;
    ServedCall& operator=(const ServedCall&) = delete;

  private:
    bool endsAfter_;
};

// Records one call; the object of a member service goes in ecx. True when the process
// is to end once this call has done its work; an end armed for before it ends the
// process here.
bool Record(uint32_t ordinal, uint32_t ecx, std::initializer_list<uint32_t> args);
template <typename... A>
ServedCall RecordCall(uint32_t ordinal, uint32_t ecx, A... args) {
    return ServedCall(Record(ordinal, ecx, {Word(args)...}));
}
// True while every service only records (TarnokSetRecordOnly).
bool RecordOnly();

// Records a host message box and returns the scripted answer.
int ShowHostBox(const char* caption, const char* text, uint32_t flags);
// Records what a box or form showed, with the answer given.
void RecordBox(int32_t kind, const char* caption, const char* text, uint32_t flags, int32_t answer);
// The next scripted answer of a kind, when there is one.
bool TakeAnswer(int32_t kind, int32_t* answer);

// A service that releases an object raises its fired throw here, after releasing.
void RaisePendingThrow();
// Whether an exception is the one the armed throw raised; what the menu's catch saw.
bool IsHostThrow(const _EXCEPTION_RECORD* record);
void NoteRunStart();
void NoteCaught(const _EXCEPTION_RECORD* record);

// What is alive in the host for a module: dialog objects, holders, files, cursors.
uint32_t LiveDialogObjects();
uint32_t LiveHolders();
uint32_t OpenFileCount();
uint32_t OpenCursorCount();

// Back to the state of a freshly started host, per service area.
void ResetMessages();
void ResetPlugin();

}  // namespace tarnok
