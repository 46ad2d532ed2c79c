// The host's dialog base class, callback holder and dialog engine (so far: recorded only).
#include <cstring>

#include "tarnok_services.h"

extern "C" {

// Records each call and answers with a constant 0 or with the object it was given, so no dialog
// runs and no selection changes. Entries that act on an object pass it through Word as
// RecordCall's second argument, where the others pass 0. Further entries are generated from the
// shared host entry list.
int __attribute__((stdcall)) SimHostRefresh(int a, int b, int c) {
    tarnok::RecordCall(host::kHostRefresh, 0, a, b, c);
    return 0;
}

// Hands holder back, as a constructor does under the 32-bit Microsoft convention, so the caller
// can go on using the result as its object. The holder's memory is not written.
void* __attribute__((thiscall)) SimHostCallbackCreate(void* holder, void* object, void* dispatch) {
    tarnok::RecordCall(host::kHostCallbackCreate, tarnok::Word(holder), object, dispatch);
    return holder;
}

void __attribute__((thiscall)) SimHostCallbackDestroy(void* holder) {
    tarnok::RecordCall(host::kHostCallbackDestroy, tarnok::Word(holder));
}

void* __attribute__((thiscall)) SimWDialogBaseConstruct(void* object) {
    tarnok::RecordCall(host::kWDialogBaseConstruct, tarnok::Word(object));
    return object;
}

void __attribute__((thiscall)) SimWDialogBaseDestruct(void* object) {
    tarnok::RecordCall(host::kWDialogBaseDestruct, tarnok::Word(object));
}

void* __attribute__((thiscall)) SimHostDialogDispatch(void* self) {
    tarnok::RecordCall(host::kHostDialogDispatch, tarnok::Word(self));
    return self;
}

// The inherited WDialogBase operations: each records its object and returns it.
#define HOST_ENTRY(ord, name, conv, result, params) TARNOK_DEFINE_##conv(ord, name)
// The convention word in a list entry picks the macro: HOST_ENTRY(5, Foo, VSLOT, ...) becomes a
// function SimFoo that records ordinal 5.
#define TARNOK_DEFINE_VSLOT(ord, name)                      \
    void* __attribute__((thiscall)) Sim##name(void* self) { \
        tarnok::RecordCall(ord, tarnok::Word(self));        \
        return self;                                        \
    }
// The empty variants make entries of other conventions vanish; without them the pasted macro name
// would stay in the source and not compile.
#define TARNOK_DEFINE_STDCALL(ord, name)
#define TARNOK_DEFINE_CDECL(ord, name)
#define TARNOK_DEFINE_THISCALL(ord, name)
#define TARNOK_DEFINE_OPAQUE(ord, name)
#include "../framework/host_entry_list.h"
#undef HOST_ENTRY

// Returns 0 at once; handler is recorded but not called.
SimHostRunDialog(void* object, const void* dialogTemplate, int number, void* data, void* handler) {
    tarnok::RecordCall(host::kHostRunDialog, 0, object, dialogTemplate, number, data, handler);
    return 0;
}

int __attribute__((stdcall)) SimHostSelectGroups(int16_t* groupSelected, int id, int open) {
    tarnok::RecordCall(host::kHostSelectGroups, 0, groupSelected, id, open);
    return 0;
}

SimHostSelectWarehouses(int id, int zero, int16_t* warehouseSelected, int open, int a, int b, int c, int d) {
    tarnok::RecordCall(host::kHostSelectWarehouses, 0, id, zero, warehouseSelected, open, a, b, c, d);
    return 0;
}

}  // extern "C"
