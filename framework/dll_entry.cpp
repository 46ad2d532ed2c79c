// The module's own DLL entry point.
//
// The attach hook must run before the C runtime initialises itself, and the start-up
// table of host entry probes after it. So the linker's entry point is this function:
// it calls the hook, then the runtime's own DLL start-up, which initialises the
// runtime and then calls DllMain below, which runs the start-up table. At detach the
// order is reversed: the runtime cleans up first, then the hook is told.
//
// Until DllMainCRTStartup has run, only Win32 calls and plain data may be touched.
#include <windows.h>

#include "asm_names.h"
#include "host_entries.h"

extern "C" BOOL WINAPI DllMainCRTStartup(HINSTANCE module, DWORD reason, LPVOID reserved);

// The runtime's support for thread storage, left out. Its DLL start-up asks for this
// one pointer; when the runtime's own definition answers it, that definition brings the
// image a thread storage directory with two callbacks: one that runs the initialisers
// of thread-local objects (the module has none) and one that keeps a list of
// destructors for thread keys (the module registers none), with a critical section
// around it. The start-up skips a null pointer, so the module's own definition keeps
// all of that, and the directory, out of the image: the module holds nothing per
// thread, and a load that sets up no thread storage finds nothing missing.
extern "C" const PIMAGE_TLS_CALLBACK __dyn_tls_init_callback = nullptr;
// The linker's entry point, by its C name: the build gives the linker the same name.
extern "C" BOOL WINAPI VelmoraDllEntry(HINSTANCE module, DWORD reason,
                                       LPVOID reserved) __asm__(VELMORA_ASM_NAME(VelmoraDllEntry));

extern "C" BOOL WINAPI VelmoraDllEntry(HINSTANCE module, DWORD reason, LPVOID reserved) {
    if (reason != DLL_PROCESS_DETACH) OnModuleAttach(module, reason, reserved);
    const BOOL result = DllMainCRTStartup(module, reason, reserved);
    if (reason == DLL_PROCESS_DETACH) OnModuleAttach(module, reason, reserved);
    return result;
}

// Called by the runtime once it is initialised: the start-up table, whose first
// non-zero result fails the attach.
extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID /*reserved*/) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    return host::RunStartupTable() == 0 ? TRUE : FALSE;
}
