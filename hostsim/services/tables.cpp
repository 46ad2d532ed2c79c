// The host's tables and cursors: table descriptors, the current warehouse number and
// cursors over the sample records (tables/table_store.cpp).
#include "hostsim/services/tarnok_services.h"
#include "hostsim/tables/host_tables.h"

extern "C" {

void* __attribute__((stdcall)) SimHostTable(int tableNumber) {
    // The guard has to stay a named local at the top of the body. Its destructor runs after the
    // return expression is evaluated, so an end of the process armed for after this call comes
    // once the descriptor has been looked up.
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostTable, 0, tableNumber);
    if (tarnok::RecordOnly()) return nullptr;
    return tarnok::TableDescriptor(tableNumber);
}

// The address stays valid for the life of the host, in record-only mode too.
int16_t* __attribute__((stdcall)) SimHostCurrentWarehouse() {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostCurrentWarehouse, 0);
    return tarnok::CurrentWarehouse();
}

int __attribute__((stdcall)) SimHostTableSetup(void* descriptor, int mode) {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostTableSetup, 0, descriptor, mode);
    if (tarnok::RecordOnly()) return 0;
    return tarnok::SetUpTable(descriptor, mode);
}

int __attribute__((stdcall)) SimHostCursorKey(int keyNumber, int zero, void* keyRecord, int32_t keyValue) {
    const tarnok::ServedCall served =
        tarnok::RecordCall(tarnok::kHostCursorKey, 0, keyNumber, zero, keyRecord, keyValue);
    if (tarnok::RecordOnly()) return 0;
    // The argument zero goes into the call record only; the cursor code never receives it.
    return tarnok::PrepareCursorKey(keyNumber, keyRecord, keyValue);
}

int __attribute__((stdcall))
SimHostCursorOpen(void* cursor, void* descriptor, int keyNumber, void* keyRecord, int a, int b) {
    const tarnok::ServedCall served =
        tarnok::RecordCall(tarnok::kHostCursorOpen, 0, cursor, descriptor, keyNumber, keyRecord, a, b);
    if (tarnok::RecordOnly()) return 0;
    // Likewise a and b are recorded but not passed on, so their values cannot change how the
    // cursor opens.
    return tarnok::OpenCursor(cursor, descriptor, keyNumber, keyRecord);
}

int __attribute__((stdcall)) SimHostCursorNext(void* cursor) {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostCursorNext, 0, cursor);
    if (tarnok::RecordOnly()) return 0;
    return tarnok::NextRecord(cursor);
}

int __attribute__((stdcall)) SimHostCursorClose(void* cursor) {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostCursorClose, 0, cursor);
    // Record-only mode skips the close but not the step below, so this service has no early return
    // as its neighbours do.
    const int result = tarnok::RecordOnly() ? 0 : tarnok::CloseCursor(cursor);
    // Comes after the close, so that a throw raised here leaves the cursor already released; the
    // result is then never returned.
    tarnok::RaisePendingThrow();
    return result;
}

}  // extern "C"
