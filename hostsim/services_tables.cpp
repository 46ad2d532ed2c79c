// The host's tables and cursors (so far: recorded only).
#include <cstring>

#include "tarnok_services.h"

namespace {
// Records table and cursor calls and returns fixed answers, with no data behind them. Cursor calls
// keep no state, so their order does not affect the results. The one thing callers share is this
// variable, whose address SimHostCurrentWarehouse gives out.
int16_t g_currentWarehouse = 0;
}  // namespace

extern "C" {

// Null whatever the number, since no table exists here.
void* __attribute__((stdcall)) SimHostTable(int tableNumber) {
    tarnok::RecordCall(host::kHostTable, 0, tableNumber);
    return nullptr;
}

int16_t* __attribute__((stdcall)) SimHostCurrentWarehouse() {
    tarnok::RecordCall(host::kHostCurrentWarehouse, 0);
    return &g_currentWarehouse;
}

int __attribute__((stdcall)) SimHostTableSetup(void* descriptor, int mode) {
    tarnok::RecordCall(host::kHostTableSetup, 0, descriptor, mode);
    return 0;
}

// Returns 0 without building anything in keyRecord.
int __attribute__((stdcall)) SimHostCursorKey(int keyNumber, int zero, void* keyRecord, int32_t keyValue) {
    tarnok::RecordCall(host::kHostCursorKey, 0, keyNumber, zero, keyRecord, keyValue);
    return 0;
}

SimHostCursorOpen(void* cursor, void* descriptor, int keyNumber, void* keyRecord, int a, int b) {
    tarnok::RecordCall(host::kHostCursorOpen, 0, cursor, descriptor, keyNumber, keyRecord, a, b);
    return 0;
}

// Gives 2 on the first call as on later ones, so a loop that continues only on 0 ends before its
// first record.
int __attribute__((stdcall)) SimHostCursorNext(void* cursor) {
    tarnok::RecordCall(host::kHostCursorNext, 0, cursor);
    return 2;
}

int __attribute__((stdcall)) SimHostCursorClose(void* cursor) {
    tarnok::RecordCall(host::kHostCursorClose, 0, cursor);
    return 0;
}

}  // extern "C"
