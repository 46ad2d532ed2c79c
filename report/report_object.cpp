// The report object CExportVelmora: its virtual table, its construction and its
// destruction.
#include "framework/host_interface.h"
#include "report/options_dialog.h"

namespace {

// GCC's thiscall on a free function gives the member calling sequence (see
// host_interface.h); the host calls these two slots exactly so.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"

// Slot 0, the virtual destructor: runs the WDialogBase destructor and returns the
// object. Bit 0 of the flags asks for the storage to be freed; it is not honoured: the
// object only ever lives in RunReport's local storage, never on a heap, so freeing it
// would hand a stack address to the host's allocator.
void* __attribute__((thiscall)) DestructorSlot(CExportVelmora* self, unsigned /*flags*/) {
    self->Destroy();
    return self;
}

// Slot 1, HandleEvent: object in ECX, control id and event code on the stack.
int __attribute__((thiscall)) HandleEventSlot(CExportVelmora* self, int controlId, int eventCode) {
    return self->HandleEvent(controlId, eventCode);
}

#pragma GCC diagnostic pop

}  // namespace

// The two own operations, then the call thunks of the inherited WDialogBase operations
// in the order of their VSLOT rows in the host entry list.
#define HOST_ENTRY(ord, name, conv, result, params)
#define HOST_VSLOT_ENTRY(ord, name) reinterpret_cast<const void*>(&name),
const void* const kCExportVelmoraVtable[kVirtualSlotCount] = {
    reinterpret_cast<const void*>(&DestructorSlot),
    reinterpret_cast<const void*>(&HandleEventSlot),
#include "contracts/host_entry_list.h"
};
#undef HOST_VSLOT_ENTRY

// Exactly 33 VSLOT rows fill the table behind the two own slots.
#define HOST_VSLOT_ENTRY(ord, name) +1
constexpr int kInheritedSlotCount = 0
#include "contracts/host_entry_list.h"
    ;
#undef HOST_VSLOT_ENTRY
#undef HOST_ENTRY
static_assert(2 + kInheritedSlotCount == kVirtualSlotCount);

// Builds the host's base part on the storage, then installs this class's table.
CExportVelmora* CExportVelmora::Construct(void* storage) {
    WDialogBaseConstruct(storage);
    auto* self = static_cast<CExportVelmora*>(storage);
    self->vtable_ = kCExportVelmoraVtable;
    return self;
}

// Releases the host's base part; the object owns nothing else.
void CExportVelmora::Destroy() { WDialogBaseDestruct(this); }
