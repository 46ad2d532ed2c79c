// The module's exports, by ordinal only: 30001 handshake and unload, 30008 load call,
// 30009. Until the report can be registered they answer the handshake minimally.
#include "plugin.h"

#include "host_entries.h"
#include "host_interface.h"

namespace {
constexpr int kRequiredInterfaceVersion = 112;
constexpr int kAccept = 0;
constexpr int kRefuse = -1;
}  // namespace

extern "C" {

int __stdcall Export30001(void* hostValue, char* nameBuffer) {
    if (hostValue == nullptr) return kAccept;  // unload: nothing registered yet
    if (nameBuffer != nullptr) WriteDisplayName(nameBuffer);
    return HostInterfaceVersion() == kRequiredInterfaceVersion ? kAccept : kRefuse;
}

int __stdcall Export30008(int /*flag*/) { return 0; }

int __cdecl Export30009() { return 0; }

}  // extern "C"
