// The host's date services (so far: recorded only).
#include <cstring>

#include "tarnok_services.h"

extern "C" {

// Each call is recorded first. Only SimHostToday yields data, a fixed text that keeps runs
// repeatable; the other two return 0, and the split leaves its output pointers unwritten.
char* __attribute__((stdcall)) SimHostToday(char* buffer) {
    tarnok::RecordCall(host::kHostToday, 0, buffer);
    // Needs room for nine bytes: eight digits and the terminator.
    if (!tarnok::RecordOnly() && buffer != nullptr) strcpy(buffer, "18122026");
    return buffer;
}

SimHostSplitDate(const char* date, int16_t* year, int16_t* month, int16_t* day, void* reserved) {
    tarnok::RecordCall(host::kHostSplitDate, 0, date, year, month, day, reserved);
    return 0;
}

int __attribute__((stdcall)) SimHostDateDiff(const char* a, const char* b) {
    tarnok::RecordCall(host::kHostDateDiff, 0, a, b);
    return 0;
}

}  // extern "C"
