// The host session driver (host_session.h).
#include "hostsim/session/host_session.h"

namespace tarnok {
namespace {

// The module's exports by ordinal: handshake and unload, load or refusal, and the
// third, which does nothing.
constexpr int kHandshakeExport = 30001;
constexpr int kLoadedExport = 30008;
// Called with cdecl, unlike the other two exports; each function type must match its export or the
// stack is left unbalanced.
constexpr int kNoOpExport = 30009;
// The name buffer that the host hands to the handshake.
constexpr size_t kNameBufferSize = 32;
// 30008's flag: the handshake was accepted, or refused.
constexpr int kAccepted = 0;
constexpr int kRefused = 1;

using HandshakeCall = int(__stdcall*)(void* hostValue, char* nameBuffer);
using LoadedCall = int(__stdcall*)(int flag);
using NoOpCall = int(__cdecl*)();

// Entries whose title cannot be fetched are skipped, so a position in this list can differ from
// the menu index.
std::vector<std::string> MenuTitles() {
    std::vector<std::string> titles;
    for (uint32_t i = 0; i < TarnokMenuCount(); ++i) {
        char title[128] = {};
        if (TarnokMenuTitle(i, title, sizeof(title)) == 1) titles.emplace_back(title);
    }
    return titles;
}

// The boxes and forms shown from index `first` on.
std::vector<TarnokBox> BoxesFrom(uint32_t first) {
    std::vector<TarnokBox> boxes;
    // With first 3 and five boxes now recorded, this returns boxes 3 and 4.
    for (uint32_t i = first; i < TarnokBoxCount(); ++i) {
        TarnokBox box = {};
        TarnokBoxAt(i, &box);
        boxes.push_back(box);
    }
    return boxes;
}

}  // namespace

// Frees the module without the withdrawing call that Unload makes.
HostSession::~HostSession() {
    if (module_ != nullptr) FreeLibrary(module_);
}

void* HostSession::HostValue() {
    // Static, so the address outlives the call and is the same each time.
    static int hostValue = 0x7A4E;
    return &hostValue;
}

LoadSeen HostSession::Load() {
    // Counted before loading, so boxes raised by the attach hook inside LoadLibraryA belong to
    // this step.
    const uint32_t first = TarnokBoxCount();
    LoadSeen seen;
    module_ = LoadLibraryA(modulePath_.c_str());
    seen.loaded = module_ != nullptr;
    seen.boxes = BoxesFrom(first);
    return seen;
}

HandshakeSeen HostSession::Handshake() {
    const uint32_t first = TarnokBoxCount();
    HandshakeSeen seen;
    char name[kNameBufferSize] = {};
    seen.result = CallExport30001(HostValue(), name);
    // Bounds the string even if the module fills all 32 bytes; 31 characters remain at most.
    name[kNameBufferSize - 1] = '\0';
    seen.displayName = name;
    // A missing export answers -1 and so counts as a refusal, which makes Register pass flag 1.
    accepted_ = seen.result == 0;
    seen.boxes = BoxesFrom(first);
    return seen;
}

RegisterSeen HostSession::Register() {
    const uint32_t first = TarnokBoxCount();
    RegisterSeen seen;
    seen.flag = accepted_ ? kAccepted : kRefused;
    seen.result = CallExport30008(seen.flag);
    seen.menu = MenuTitles();
    seen.boxes = BoxesFrom(first);
    return seen;
}

ChoiceSeen HostSession::Choose(uint32_t menuIndex) {
    const uint32_t first = TarnokBoxCount();
    ChoiceSeen seen;
    // An index past the end calls nothing and leaves the result at -1.
    if (menuIndex < TarnokMenuCount()) seen.result = TarnokMenuChoose(menuIndex);
    seen.boxes = BoxesFrom(first);
    return seen;
}

UnloadSeen HostSession::Unload() {
    const uint32_t first = TarnokBoxCount();
    UnloadSeen seen;
    // Withdrawal has to come before FreeLibrary, while the export's code is still mapped.
    if (module_ != nullptr && accepted_) {
        seen.withdrawn = true;
        seen.result = CallExport30001(nullptr, nullptr);
    }
    // Taken before the module is freed, so it shows what the withdrawal itself left behind.
    seen.reportsLeft = TarnokMenuCount();
    if (module_ != nullptr) FreeLibrary(module_);
    // Clearing the handle keeps the destructor from freeing it a second time.
    module_ = nullptr;
    accepted_ = false;
    seen.boxes = BoxesFrom(first);
    return seen;
}

// Stops at the first failure: a refused handshake means Register is not called and the module
// stays loaded.
bool HostSession::Start() { return Load().loaded && Handshake().result == 0 && Register().result == 0; }

int HostSession::CallExport30001(void* hostValue, char* nameBuffer) const {
    const auto call = Export<HandshakeCall>(kHandshakeExport);
    // The export is looked up afresh per call, so no pointer survives an unload. The -1 can also
    // be the module's own answer.
    return call != nullptr ? call(hostValue, nameBuffer) : -1;
}

int HostSession::CallExport30008(int flag) const {
    const auto call = Export<LoadedCall>(kLoadedExport);
    return call != nullptr ? call(flag) : -1;
}

int HostSession::CallExport30009() const {
    const auto call = Export<NoOpCall>(kNoOpExport);
    return call != nullptr ? call() : -1;
}

}  // namespace tarnok
