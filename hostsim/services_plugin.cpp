// The host's plug-in services: registration and the interface version.
#include <cstring>

#include "tarnok_services.h"

namespace {
int g_interfaceVersion = 112;
}  // namespace

extern "C" {

int __attribute__((stdcall)) SimHostRegisterReport(const void* reportEntry) {
    tarnok::RecordCall(host::kHostRegisterReport, 0, reportEntry);
    return 0;
}

int __attribute__((stdcall)) SimHostUnregisterReport(int reportId) {
    tarnok::RecordCall(host::kHostUnregisterReport, 0, reportId);
    return 0;
}

int __attribute__((stdcall)) SimHostInterfaceVersion() {
    tarnok::RecordCall(host::kHostInterfaceVersion, 0);
    return g_interfaceVersion;
}

}  // extern "C"
