// One host session with a plug-in module, step by step, as the host runs it: load the
// module (binding happens in its attach hook), hand-shake (export 30001), let it
// register or explain a refusal (export 30008), choose its report from the menu as
// often as the user does, and unload it (export 30001 with null arguments, then the
// module is freed). Each step reports what it saw, the boxes and forms shown during it
// included, so that the runner can print between steps, the bench can time one step
// and the tests can check each.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hostsim/control/tarnok_control.h"

namespace tarnok {

// What a step saw: the boxes and forms shown while it ran.
struct StepSeen {
    std::vector<TarnokBox> boxes;
};

struct LoadSeen : StepSeen {
    bool loaded = false;
};

struct HandshakeSeen : StepSeen {
    int result = 0;           // 0: the module accepts this host
    std::string displayName;  // what the module wrote into the host's name buffer
};

struct RegisterSeen : StepSeen {
    int flag = 0;                   // 0 after an accepted handshake, 1 after a refusal
    int result = 0;                 // export 30008's answer
    std::vector<std::string> menu;  // the titles on the host's menu afterwards
};

struct ChoiceSeen : StepSeen {
    int result = -1;  // the report's run function's answer; -1 when the menu is empty
};

struct UnloadSeen : StepSeen {
    bool withdrawn = false;    // export 30001 was called with null arguments
    int result = 0;            // its answer
    uint32_t reportsLeft = 0;  // reports on the menu when the module was freed
};

class HostSession {
  public:
    explicit HostSession(std::string modulePath) : modulePath_(std::move(modulePath)) {}
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // LoadLibrary: the module binds itself to the host's services in its attach hook
    // and reports a missing entry in a platform box.
    LoadSeen Load();
    // Export 30001 with the host's value and a name buffer of the host's (32 bytes).
    HandshakeSeen Handshake();
    // Export 30008: flag 0 after an accepted handshake (the module registers its report
    // and may show the install notice), flag 1 after a refusal (it explains it).
    RegisterSeen Register();
    // The user chooses a report from the host's menu (the first unless told).
    ChoiceSeen Choose(uint32_t menuIndex = 0);
    // After an accepted handshake the host withdraws the module (export 30001 with null
    // arguments); then it frees the module in any case.
    UnloadSeen Unload();

    // Load, an accepted handshake and registration; false (at the step that failed)
    // otherwise.
    bool Start();

    bool loaded() const { return module_ != nullptr; }
    HMODULE module() const { return module_; }

    // The module's exports as the host calls them, for arguments the host may pass
    // that the steps do not: 30001 (handshake with a host value and a name buffer,
    // either may be null), 30008 (flag) and 30009 (no arguments).
    int CallExport30001(void* hostValue, char* nameBuffer) const;
    int CallExport30008(int flag) const;
    int CallExport30009() const;

    // The host's value for a loaded module: any non-null address of the host's.
    static void* HostValue();

  private:
    // An export of the loaded module by ordinal; null when there is none.
    template <typename F>
    F Export(int ordinal) const {
        if (module_ == nullptr) return nullptr;
        return reinterpret_cast<F>(
            reinterpret_cast<void*>(GetProcAddress(module_, MAKEINTRESOURCEA(ordinal))));
    }

    std::string modulePath_;
    HMODULE module_ = nullptr;
    bool accepted_ = false;
};

}  // namespace tarnok
