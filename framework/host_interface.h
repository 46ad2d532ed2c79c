// The host program's interface: every service of module "TARNOK", as the module calls it.
//
// The host exports its services by ordinal only. The module reaches each one through
// the call thunk of its host entry (host_entries.h), so every declaration below names
// that thunk rather than the host's function. All arguments are 32-bit.
//
// The services, their conventions, parameters and what they answer are the rows of
// contracts/host_entry_list.h, and nowhere else.
//
// Codes that the host returns from its message and dialog services are compared as
// 16-bit values.
#pragma once

#include <cstdint>

#include "asm_names.h"

// Assembly names of an entry's pieces.
#define HOST_ASM_CALL(ord) VELMORA_ASM_NAME(host_call_##ord)
#define HOST_ASM_SLOT(ord) VELMORA_ASM_NAME(host_slot_##ord)
#define HOST_ASM_RESOLVE(ord) VELMORA_ASM_NAME(host_resolve_##ord)

// The attribute that gives each convention its calling sequence.
#define HOST_CONV_ATTR_STDCALL __attribute__((stdcall))
#define HOST_CONV_ATTR_CDECL __attribute__((cdecl))
#define HOST_CONV_ATTR_THISCALL __attribute__((thiscall))
#define HOST_CONV_ATTR_OPAQUE
#define HOST_CONV_ATTR_VSLOT

// The typed call paths. Each name is the call thunk of that host entry. GCC warns that
// thiscall is meant for class members; on a free function it gives exactly the member
// calling sequence (object in ECX, callee removes the rest), which is what is wanted.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#define HOST_ENTRY(ord, name, conv, result, params) \
    extern "C" result HOST_CONV_ATTR_##conv name params __asm__(HOST_ASM_CALL(ord));
#include "../contracts/host_entry_list.h"
#undef HOST_ENTRY
#pragma GCC diagnostic pop

namespace host {

// Host entry identifiers: an ordinal below 65536, any other value the address of an
// export name (the platform's convention for GetProcAddress).
using EntryId = uintptr_t;

// Ordinals by service name, for messages, tests and the simulated host.
enum Ordinal : uint32_t {
#define HOST_ENTRY(ord, name, conv, result, params) k##name = ord,
#include "../contracts/host_entry_list.h"
#undef HOST_ENTRY
};

// Number of rows in the host entry table.
inline constexpr int kEntryCount = 0
#define HOST_ENTRY(ord, name, conv, result, params) +1
#include "../contracts/host_entry_list.h"
#undef HOST_ENTRY
    ;
static_assert(kEntryCount == 69);

// Bytes of arguments that a callee-cleans function of this parameter list removes.
template <typename Signature>
struct StackBytes;
template <typename R, typename... A>
struct StackBytes<R(A...)> {
    static_assert(((sizeof(A) == 4) && ...), "host arguments are 32-bit");
    static constexpr int value = static_cast<int>(4 * sizeof...(A));
};
template <typename R, typename... A>
struct StackBytes<R(A..., ...)> {
    static constexpr int value = -1;  // variadic: never callee-cleans
};

// Bytes that an entry's callee removes, from its convention and parameter list;
// -1 where the module cannot know them (host-defined signatures).
enum class Convention { kStdcall, kCdecl, kThiscall, kOpaque, kVslot };
template <Convention C, typename Signature>
constexpr int CalleeRemovesBytes() {
    if constexpr (C == Convention::kStdcall) {
        return StackBytes<Signature>::value;
    } else if constexpr (C == Convention::kThiscall) {
        return StackBytes<Signature>::value - 4;  // the object travels in ECX
    } else if constexpr (C == Convention::kCdecl) {
        return 0;
    } else {
        return -1;
    }
}
#define HOST_CONVENTION_STDCALL ::host::Convention::kStdcall
#define HOST_CONVENTION_CDECL ::host::Convention::kCdecl
#define HOST_CONVENTION_THISCALL ::host::Convention::kThiscall
#define HOST_CONVENTION_OPAQUE ::host::Convention::kOpaque
#define HOST_CONVENTION_VSLOT ::host::Convention::kVslot

}  // namespace host
