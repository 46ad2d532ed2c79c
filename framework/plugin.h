// The module's side of the host's plug-in conversation, and what the framework needs to
// know of the plug-in that it carries: the plug-in's descriptor.
//
// The framework answers the host's three exports (velmora.def gives their ordinals)
// and shows its own messages under the plug-in's display name; everything the plug-in
// itself does at handshake and at load it names in its descriptor.
#pragma once

#include "asm_names.h"
#include "host_entries.h"

// The plug-in's identity and its part of the conversation.
struct PluginDescriptor {
    // The name written into the host's buffer at the handshake and shown in every
    // message of the framework: exactly kDisplayNameSize bytes, the NUL included.
    char displayName[kDisplayNameSize];
    // The host's plug-in interface version that the plug-in is built for; the handshake
    // refuses every other one.
    int requiredInterfaceVersion;
    // At the handshake, once the version is accepted: the number of things that keep
    // the plug-in from working with this host; 0 accepts it.
    int (*checkHost)();
    // At the load call after an accepted handshake: register with the host.
    void (*load)();
    // At the load call after a refusal: explain it to the user.
    void (*explainRefusal)();
    // At the unload call: withdraw from the host.
    void (*unload)();
};

// The descriptor of the plug-in that this module carries; defined by the plug-in.
extern const PluginDescriptor kPluginDescriptor;

// The exports' names for velmora.def, which gives them their ordinals.
#define VELMORA_ASM_EXPORT(role) VELMORA_ASM_NAME(velmora_##role)

extern "C" {
// The handshake (hostValue not null): 0 accept, -1 refuse. With a null hostValue the
// host is about to unload the module: the unload call, which answers 0.
int __stdcall PluginHandshake(void* hostValue, char* nameBuffer) __asm__(VELMORA_ASM_EXPORT(handshake));
// The load call: flag 0 after an accepted handshake, not 0 after a refusal. Always 0.
int __stdcall PluginLoaded(int flag) __asm__(VELMORA_ASM_EXPORT(loaded));
// An export without a role of its own: reads nothing and answers 0.
int __cdecl PluginReserved() __asm__(VELMORA_ASM_EXPORT(reserved));
}
