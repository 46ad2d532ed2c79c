// The host program's interface: every service of module "TARNOK", as the module calls it.
//
// The host exports its services by ordinal only. The module reaches each one through
// the call thunk of its host entry (host_entries.h), so every declaration below names
// that thunk rather than the host's function. All arguments are 32-bit.
//
// clang-format off
// | ordinal        | service                | convention | signature |
// |----------------|------------------------|------------|-----------|
// | 52028          | HostMessageBox         | stdcall    | int (caption, text, flags) ; button code |
// | 52029          | HostMessageBoxF        | cdecl      | int (caption, format, flags, ...) |
// | 52158          | HostToWindowsText      | stdcall    | char* (dst, src, 1, 3) ; in place when dst == src |
// | 38417          | (none)                 | stdcall    | void () ; bound, never called |
// | 37974          | HostUnattendedFlag     | stdcall    | int32_t* () ; address of the host's flag word |
// | 52224          | HostProfileValue       | cdecl      | int (mode 1 read / 2 write, section, key, format, ...) ; 0 = done |
// | 30204          | HostToday              | stdcall    | char* (buffer of 256) ; today as a host date string |
// | 30520          | HostSplitDate          | stdcall    | int (date, int16_t* y, int16_t* m, int16_t* d, null) |
// | 30908          | HostDateDiff           | stdcall    | int (a, b) ; a minus b in days |
// | 52081          | HostRegisterReport     | stdcall    | int (const ReportEntry*) |
// | 52082          | HostUnregisterReport   | stdcall    | int (report id) |
// | 52023          | HostShowForm           | cdecl      | int (form 1668, int32_t* flag, 0, text) |
// | 52034          | HostRefresh            | stdcall    | int (0, 0x8000, 1) |
// | 52132          | HostDeleteFirstChar    | stdcall    | char* (text) |
// | 52161          | HostCopyString         | stdcall    | char* (dst, src, max) |
// | 52534          | HostFileOpen           | stdcall    | void* (name, mode, 64, 0, -1) ; null on failure |
// | 52305          | HostFileClose          | stdcall    | int (file) ; 0 on success |
// | 52307          | HostFileRead           | stdcall    | int (buffer, size, count, file) ; items read |
// | 52308          | HostFileWrite          | stdcall    | int (buffer, size, count, file) ; items written |
// | 20972          | HostCallbackCreate     | thiscall   | void* (ECX holder; object, dispatch) ; the holder |
// | 20973          | HostCallbackDestroy    | thiscall   | void (ECX holder) |
// | 20902          | WDialogBase ctor       | thiscall   | void* (ECX object) ; the object |
// | 20903          | WDialogBase dtor       | thiscall   | void (ECX object) |
// | 20936          | HostDialogDispatch     | host's     | only its address is handed to HostCallbackCreate |
// | 20937..20966,  | WDialogBase operations | thiscall   | host's; their call thunks stand in the report |
// | 24002..24004   |                        |            | object's virtual table |
// | 24007          | HostRunDialog          | cdecl      | int (object, template, 20008, data, handler) ; closing control id |
// | 51594          | HostInterfaceVersion   | stdcall    | int () |
// | 52256          | HostTable              | stdcall    | void* (table number) ; descriptor or null |
// | 52265          | HostCurrentWarehouse   | stdcall    | int16_t* () |
// | 52465          | HostTableSetup         | stdcall    | int (descriptor, 255) |
// | 51425          | HostCursorKey          | stdcall    | int (key number, 0, key record, key value) |
// | 52541          | HostFilePrintF         | cdecl      | int (file, format, ...) ; characters written, negative on failure |
// | 52278          | HostCursorOpen         | stdcall    | int (cursor, descriptor, key number, key record, 0, 0) ; nonzero = open |
// | 52279          | HostCursorNext         | stdcall    | int (cursor) ; 1 = a record was placed in the record buffer |
// | 52281          | HostCursorClose        | stdcall    | int (cursor) |
// | 52083          | HostSelectGroups       | stdcall    | int (int16_t* groupSelected, 17167, open) |
// | 52084          | HostSelectWarehouses   | stdcall    | int (17166, 0, int16_t* warehouseSelected, open, 0, 0, 0, 0) |
// clang-format on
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
