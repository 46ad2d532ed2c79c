// Host services that the bench so far only records: dates, registration, the dialog
// base class and its engine, tables and cursors.
#include <cstring>

#include "tarnok_services.h"

namespace {
// Answers a wide set of host calls with fixed results after recording each one, so a module can
// run against it without real tables, dialogs or registration. Results are constants, the object
// passed in, or the address of the one shared variable, g_currentWarehouse. RecordCall's second
// argument carries the object for thiscall entries and 0 for the rest. No entry depends on an
// earlier one: a cursor can be stepped or closed without having been opened.
int g_interfaceVersion = 112;
// Handed out by address, so it needs static storage and code outside can change it; nothing here
// sets it back to 0.
int16_t g_currentWarehouse = 0;
}  // namespace

extern "C" {

char* __attribute__((stdcall)) SimHostToday(char* buffer) {
    tarnok::RecordCall(host::kHostToday, 0, buffer);
    // Copies nine bytes, terminator included. In record-only mode the buffer keeps its old
    // content, yet its pointer is still returned.
    if (!tarnok::RecordOnly() && buffer != nullptr) strcpy(buffer, "18122026");
    return buffer;
}

// The 0 comes back without year, month or day being written, so the caller's variables keep
// whatever they held before.
int __attribute__((stdcall))
SimHostSplitDate(const char* date, int16_t* year, int16_t* month, int16_t* day, void* reserved) {
    tarnok::RecordCall(host::kHostSplitDate, 0, date, year, month, day, reserved);
    return 0;
}

int __attribute__((stdcall)) SimHostDateDiff(const char* a, const char* b) {
    tarnok::RecordCall(host::kHostDateDiff, 0, a, b);
    return 0;
}

// Records the address of the entry alone; its fields are not read and no menu is touched here.
int __attribute__((stdcall)) SimHostRegisterReport(const void* reportEntry) {
    tarnok::RecordCall(host::kHostRegisterReport, 0, reportEntry);
    return 0;
}

int __attribute__((stdcall)) SimHostUnregisterReport(int reportId) {
    tarnok::RecordCall(host::kHostUnregisterReport, 0, reportId);
    return 0;
}

int __attribute__((stdcall)) SimHostRefresh(int a, int b, int c) {
    tarnok::RecordCall(host::kHostRefresh, 0, a, b, c);
    return 0;
}

// Returning holder matters: 32-bit Microsoft code takes a constructor's result as the object's
// address. The object and dispatch pointers are recorded but not stored in the holder.
void* __attribute__((thiscall)) SimHostCallbackCreate(void* holder, void* object, void* dispatch) {
    tarnok::RecordCall(host::kHostCallbackCreate, tarnok::Word(holder), object, dispatch);
    return holder;
}

void __attribute__((thiscall)) SimHostCallbackDestroy(void* holder) {
    tarnok::RecordCall(host::kHostCallbackDestroy, tarnok::Word(holder));
}

// Returns the object for the same reason as the callback holder; its memory, any virtual table
// pointer included, is left as the caller had it.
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
// Expands once per VSLOT entry in the list, with Sim pasted before the name. The generated
// functions take the object alone, so a slot with stack arguments would not fit this shape: under
// thiscall the callee removes them.
#define TARNOK_DEFINE_VSLOT(ord, name)                      \
    void* __attribute__((thiscall)) Sim##name(void* self) { \
        tarnok::RecordCall(ord, tarnok::Word(self));        \
        return self;                                        \
    }
// These expand to nothing, because entries of the other conventions need signatures of their own
// and are written by hand.
#define TARNOK_DEFINE_STDCALL(ord, name)
#define TARNOK_DEFINE_CDECL(ord, name)
#define TARNOK_DEFINE_THISCALL(ord, name)
#define TARNOK_DEFINE_OPAQUE(ord, name)
#include "../framework/host_entry_list.h"
#undef HOST_ENTRY

int __attribute__((cdecl))
SimHostRunDialog(void* object, const void* dialogTemplate, int number, void* data, void* handler) {
    tarnok::RecordCall(host::kHostRunDialog, 0, object, dialogTemplate, number, data, handler);
    return 0;
}

int __attribute__((stdcall)) SimHostInterfaceVersion() {
    tarnok::RecordCall(host::kHostInterfaceVersion, 0);
    return g_interfaceVersion;
}

// Null for every table number, so a caller has to cope with having no table.
void* __attribute__((stdcall)) SimHostTable(int tableNumber) {
    tarnok::RecordCall(host::kHostTable, 0, tableNumber);
    return nullptr;
}

// Each call returns the same address, so a value written through it is seen by the next caller.
int16_t* __attribute__((stdcall)) SimHostCurrentWarehouse() {
    tarnok::RecordCall(host::kHostCurrentWarehouse, 0);
    return &g_currentWarehouse;
}

int __attribute__((stdcall)) SimHostTableSetup(void* descriptor, int mode) {
    tarnok::RecordCall(host::kHostTableSetup, 0, descriptor, mode);
    return 0;
}

int __attribute__((stdcall)) SimHostCursorKey(int keyNumber, int zero, void* keyRecord, int32_t keyValue) {
    tarnok::RecordCall(host::kHostCursorKey, 0, keyNumber, zero, keyRecord, keyValue);
    return 0;
}

int __attribute__((stdcall))
SimHostCursorOpen(void* cursor, void* descriptor, int keyNumber, void* keyRecord, int a, int b) {
    tarnok::RecordCall(host::kHostCursorOpen, 0, cursor, descriptor, keyNumber, keyRecord, a, b);
    return 0;
}

// The answer is 2 from the first call on, and no record is delivered; the cursor is not looked at.
int __attribute__((stdcall)) SimHostCursorNext(void* cursor) {
    tarnok::RecordCall(host::kHostCursorNext, 0, cursor);
    return 2;
}

int __attribute__((stdcall)) SimHostCursorClose(void* cursor) {
    tarnok::RecordCall(host::kHostCursorClose, 0, cursor);
    return 0;
}

// The selection array is recorded by address and left unchanged.
int __attribute__((stdcall)) SimHostSelectGroups(int16_t* groupSelected, int id, int open) {
    tarnok::RecordCall(host::kHostSelectGroups, 0, groupSelected, id, open);
    return 0;
}

int __attribute__((stdcall))
SimHostSelectWarehouses(int id, int zero, int16_t* warehouseSelected, int open, int a, int b, int c, int d) {
    tarnok::RecordCall(host::kHostSelectWarehouses, 0, id, zero, warehouseSelected, open, a, b, c, d);
    return 0;
}

}  // extern "C"
