// What the attach hook records of the module and its host, and the plug-in's display
// name (see host_entries.h).
#include <windows.h>

#include <cstring>

#include "host_entries.h"
#include "plugin.h"

namespace {

// Plain data, written by the attach hook before the runtime is initialised.
constinit host::ModuleRecord g_module = {};

}  // namespace

constinit void* const& OwnModuleHandle = g_module.ownHandle;
constinit const char (&OwnModulePath)[host::kModulePathSize] = g_module.ownPath;
constinit void* const& HostModuleHandle = g_module.hostHandle;

namespace host {

ModuleRecord& ModuleRecordForTests() { return g_module; }

}  // namespace host

extern "C" {

int __stdcall OnModuleAttach(void* module, uint32_t reason, void* /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module.ownHandle = module;
        GetModuleFileNameA(static_cast<HMODULE>(module), g_module.ownPath, sizeof(g_module.ownPath));
        g_module.ownPath[sizeof(g_module.ownPath) - 1] = '\0';
        // FindHostModule: the host is already loaded; nothing is loaded here.
        if (g_module.hostHandle == nullptr) g_module.hostHandle = GetModuleHandleA("TARNOK");
    }
    return 1;
}

char* WriteDisplayName(char* buffer) {
    memcpy(buffer, kPluginDescriptor.displayName, kDisplayNameSize);
    return buffer;
}

}  // extern "C"
