// The module's side of the host's plug-in conversation: handshake, load call, unload
// call, each handing the plug-in's own part to its descriptor.
#include "plugin.h"

#include "host_interface.h"

namespace {

// Results of the handshake.
constexpr int kAccept = 0;
constexpr int kRefuse = -1;
// What the load call and the reserved export answer.
constexpr int kDone = 0;

// The unload call: the plug-in withdraws from the host.
int Unload() {
    kPluginDescriptor.unload();
    return kAccept;
}

}  // namespace

extern "C" {

int __stdcall PluginHandshake(void* hostValue, char* nameBuffer) {
    if (hostValue == nullptr) return Unload();
    // Written before the checks: the host has the name also for a module it refuses.
    if (nameBuffer != nullptr) WriteDisplayName(nameBuffer);
    if (HostInterfaceVersion() != kPluginDescriptor.requiredInterfaceVersion) return kRefuse;
    return kPluginDescriptor.checkHost() == 0 ? kAccept : kRefuse;
}

int __stdcall PluginLoaded(int flag) {
    if (flag != 0) {
        kPluginDescriptor.explainRefusal();
    } else {
        kPluginDescriptor.load();
    }
    return kDone;
}

int __cdecl PluginReserved() { return kDone; }

}  // extern "C"
