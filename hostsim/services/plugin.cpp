// The host's plug-in services: the menu that reports are registered on and the
// interface version. (A whole session with a module: session/host_session.h.)
#include <windows.h>

#include <cstring>
#include <vector>

#include "contracts/host_codes.h"
#include "hostsim/control/tarnok_control.h"
#include "hostsim/control/tarnok_control_throw.h"
#include "hostsim/services/tarnok_services.h"

namespace {

// The four fields of a report registration record that the host reads.
struct RegisteredReport {
    uint32_t hostValue;
    const char* title;
    uint32_t reportId;
    int(__cdecl* run)();
};

// The plug-in services' state, back to these defaults at every reset of the host.
struct PluginState {
    int32_t interfaceVersion = hostcode::kInterfaceVersion;
    std::vector<RegisteredReport> menu;
};
PluginState g_state;

constexpr uint32_t kRegistrationValue = 0x43080000u;

// The menu's catch around a run function: a registration of the thread's chain
// (fs:[0]) with the place to go on from.
struct MenuCatchFrame {
    MenuCatchFrame* next;  // 0: the record below
    void* handler;         // 4: MenuCatch
    void* resume[5];       // where the menu goes on (__builtin_setjmp's buffer)
};

MenuCatchFrame* ChainHead() {
    MenuCatchFrame* head = nullptr;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(head) : : "memory");
    return head;
}
void SetChainHead(MenuCatchFrame* head) { __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory"); }

// The catch, as a C++ host's: on the search pass it takes the host's own exception,
// notes what it received, unwinds every frame above its own (each registration there
// is called with the unwinding flag and unlinked) and goes on in the menu. Anything
// else, and the unwinding pass, it passes on.
extern "C" EXCEPTION_DISPOSITION __cdecl MenuCatch(EXCEPTION_RECORD* record, void* establisher, CONTEXT*,
                                                   void*) {
    if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0) {
        return ExceptionContinueSearch;
    }
    if (!tarnok::IsHostThrow(record)) return ExceptionContinueSearch;
    tarnok::NoteCaught(record);
    auto* frame = static_cast<MenuCatchFrame*>(establisher);
    RtlUnwind(frame, nullptr, record, nullptr);
    __builtin_longjmp(frame->resume, 1);
}

// Calls a run function inside the menu's catch; kTarnokRunEndedByException when a
// host exception ended it.
int RunCaught(int(__cdecl* run)()) {
    // The record is complete before the place to go on is taken: nothing of it changes
    // between __builtin_setjmp and the catch's jump back.
    MenuCatchFrame frame = {};
    frame.handler = reinterpret_cast<void*>(&MenuCatch);
    frame.next = ChainHead();
    if (__builtin_setjmp(frame.resume) != 0) {
        // Back from the catch: RtlUnwind has left this frame's record at the head.
        SetChainHead(frame.next);
        return kTarnokRunEndedByException;
    }
    SetChainHead(&frame);
    const int result = run();
    SetChainHead(frame.next);
    return result;
}

}  // namespace

namespace tarnok {
void ResetPlugin() { g_state = {}; }
}  // namespace tarnok

extern "C" {

int __attribute__((stdcall)) SimHostRegisterReport(const void* reportEntry) {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostRegisterReport, 0, reportEntry);
    if (tarnok::RecordOnly() || reportEntry == nullptr) return 0;
    RegisteredReport report;
    memcpy(&report, reportEntry, sizeof(report));
    if (report.hostValue != kRegistrationValue || report.title == nullptr || report.run == nullptr) return 0;
    g_state.menu.push_back(report);
    return 1;
}

int __attribute__((stdcall)) SimHostUnregisterReport(int reportId) {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostUnregisterReport, 0, reportId);
    if (tarnok::RecordOnly()) return 0;
    int removed = 0;
    for (size_t i = g_state.menu.size(); i-- > 0;) {
        if ((g_state.menu[i].reportId & 0xFFFF) == (static_cast<uint32_t>(reportId) & 0xFFFF)) {
            g_state.menu.erase(g_state.menu.begin() + static_cast<ptrdiff_t>(i));
            ++removed;
        }
    }
    return removed;
}

int __attribute__((stdcall)) SimHostInterfaceVersion() {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostInterfaceVersion, 0);
    return g_state.interfaceVersion;
}

void TarnokSetInterfaceVersion(int32_t version) { g_state.interfaceVersion = version; }

uint32_t TarnokMenuCount() { return static_cast<uint32_t>(g_state.menu.size()); }

int TarnokMenuTitle(uint32_t index, char* title, uint32_t size) {
    if (index >= g_state.menu.size() || size == 0) return 0;
    strncpy(title, g_state.menu[index].title, size - 1);
    title[size - 1] = '\0';
    return 1;
}

int TarnokMenuChoose(uint32_t index) {
    if (index >= g_state.menu.size()) return -1;
    tarnok::NoteRunStart();
    return RunCaught(g_state.menu[index].run);
}

}  // extern "C"
