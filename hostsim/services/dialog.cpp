// The host's dialog base class WDialogBase, its callback holder, the dialog run and
// the selection services: the objects' lifetime and the host's side of a run. The
// scripted user that the run replays is in hostsim/dialog/user_session.h.
//
// While the host only records (TarnokSetRecordOnly) every service here records its
// call and returns 0, and builds, checks and writes nothing.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/control/tarnok_control_dialog.h"
#include "hostsim/dialog/dialog_engine.h"
#include "hostsim/dialog/user_session.h"
#include "hostsim/services/tarnok_services.h"

namespace {

using tarnok::dialog::Control;
using tarnok::dialog::Template;

// The host word of a WDialogBase: derived from the object's address so that a stray
// write into it shows.
constexpr uint32_t kHostWordSeed = 0x7A4E3C19u;
// What the host leaves in a destroyed holder.
constexpr uint32_t kDeadHolderWord = 0xDDDDDDDDu;
// Selection list sizes: warehouses 0..100, product groups 0..450.
constexpr uint32_t kWarehouseEntries = 101;
constexpr uint32_t kGroupEntries = 451;
// Virtual slots the engine calls on a dialog object: the handler, and the inherited
// operation it runs when the dialog opens.
constexpr int kHandlerSlot = 1;
constexpr int kOpeningSlot = 2;
// Number of slots in WDialogBase's virtual table.
constexpr int kDialogSlots = 35;

struct LiveObject {
    void* object;
    uint32_t hostWord;
};
std::vector<LiveObject> g_objects;

// A callback holder the host built; its address is the handler value.
struct Holder {
    void* holder;
    void* object;
    void* dispatch;
    bool hostDispatch;  // the dispatch address leads to HostDialogDispatch
};
std::vector<std::unique_ptr<Holder>> g_holders;

// The dialog runs' state, back to its defaults at every reset of the host.
struct DialogState {
    tarnok::dialog::Script script;
    std::vector<std::string> faults;
    bool ran = false;
    TarnokDialogRun lastRun = {};
    std::string screen;
    // The selection lists that the handler opened while the dialog ran: their arrays,
    // read again when the dialog is drawn.
    bool running = false;
    const int16_t* warehouseList = nullptr;
    const int16_t* groupList = nullptr;
};
DialogState g_state;

// Notes a fault for TarnokDialogFaultAt.
void Fault(const std::string& text) { g_state.faults.push_back(text); }

// An address for a fault's text.
std::string Hex(const void* address) {
    char text[16];
    snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(address)));
    return text;
}

// 32-bit words of the caller's storage, wherever they sit.
uint32_t ReadWord(const void* at) {
    uint32_t word = 0;
    memcpy(&word, at, sizeof(word));
    return word;
}
void WriteWord(void* at, uint32_t word) { memcpy(at, &word, sizeof(word)); }
void WriteWord(void* at, const void* pointer) { WriteWord(at, tarnok::Word(pointer)); }

// The live WDialogBase at an address, or null.
LiveObject* FindObject(const void* object) {
    for (LiveObject& live : g_objects) {
        if (live.object == object) return &live;
    }
    return nullptr;
}

// The live holder built in this storage, or null.
Holder* FindHolderAt(const void* holder) {
    for (auto& live : g_holders) {
        if (live->holder == holder) return live.get();
    }
    return nullptr;
}

// The live holder whose handler value this is, or null.
Holder* FindHandler(const void* handler) {
    for (auto& live : g_holders) {
        if (live.get() == handler) return live.get();
    }
    return nullptr;
}

// True when `size` bytes at the address can be read.
bool Readable(const void* address, size_t size) {
    MEMORY_BASIC_INFORMATION info = {};
    if (address == nullptr || VirtualQuery(address, &info, sizeof(info)) == 0) return false;
    if (info.State != MEM_COMMIT || (info.Protect & (PAGE_NOACCESS | PAGE_GUARD)) != 0) return false;
    const auto end = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
    return reinterpret_cast<uintptr_t>(address) + size <= end;
}

// True when the address is HostDialogDispatch or a chain of jmp *[slot] thunks that
// ends there (the caller hands over its own call thunk).
bool LeadsToDispatch(const void* address) {
    const auto host = reinterpret_cast<const void*>(&SimHostDialogDispatch);
    constexpr int kMostHops = 3;
    for (int hop = 0; hop <= kMostHops && address != nullptr; ++hop) {
        if (address == host) return true;
        const auto* code = static_cast<const unsigned char*>(address);
        if (!Readable(code, 6) || code[0] != 0xFF || code[1] != 0x25) return false;  // jmp *[disp32]
        const auto slot = reinterpret_cast<const void*>(static_cast<uintptr_t>(ReadWord(code + 2)));
        if (!Readable(slot, 4)) return false;
        address = reinterpret_cast<const void*>(static_cast<uintptr_t>(ReadWord(slot)));
    }
    return false;
}

// The base part's destruction, shared by the destructor service and the host's own
// virtual destructor.
void DestroyBase(void* object);

// WDialogBase's own virtual operations: the destructor and a handler that does nothing.
void* __attribute__((thiscall)) HostDialogVirtualDestructor(void* self, unsigned /*flags*/) {
    DestroyBase(self);
    return self;
}
int __attribute__((thiscall)) HostDialogDefaultHandler(void* /*self*/, int /*id*/, int /*code*/) { return 0; }

// WDialogBase's virtual table: the two above, then the inherited operations.
#define HOST_ENTRY(ord, name, conv, result, params)
#define HOST_VSLOT_ENTRY(ord, name) reinterpret_cast<void*>(&Sim##name),
void* const kHostDialogVtable[kDialogSlots] = {
    reinterpret_cast<void*>(&HostDialogVirtualDestructor),
    reinterpret_cast<void*>(&HostDialogDefaultHandler),
#include "contracts/host_entry_list.h"
};
#undef HOST_VSLOT_ENTRY
#undef HOST_ENTRY

void DestroyBase(void* object) {
    LiveObject* live = FindObject(object);
    if (live == nullptr) {
        Fault("WDialogBase destructor on " + Hex(object) + ", which is not a live WDialogBase");
        return;
    }
    if (ReadWord(static_cast<char*>(object) + 4) != live->hostWord) {
        Fault("WDialogBase " + Hex(object) + ": the host word was overwritten");
    }
    g_objects.erase(g_objects.begin() + (live - g_objects.data()));
    WriteWord(object, kHostDialogVtable);  // back to the base identity
}

// The holder's virtual operations: its destructor and the handler value.
void DestroyHolder(void* holder);
void* __attribute__((thiscall)) HolderVirtualDestructor(void* self, unsigned /*flags*/) {
    DestroyHolder(self);
    return self;
}
void* __attribute__((thiscall)) HolderHandlerValue(void* self) {
    Holder* holder = FindHolderAt(self);
    if (holder == nullptr) {
        Fault("handler value asked of " + Hex(self) + ", which is not a live callback holder");
        return nullptr;
    }
    return holder;
}
void* const kHolderVtable[2] = {reinterpret_cast<void*>(&HolderVirtualDestructor),
                                reinterpret_cast<void*>(&HolderHandlerValue)};

void DestroyHolder(void* holderAddress) {
    for (size_t i = 0; i < g_holders.size(); ++i) {
        if (g_holders[i]->holder != holderAddress) continue;
        g_holders.erase(g_holders.begin() + static_cast<ptrdiff_t>(i));
        WriteWord(holderAddress, kDeadHolderWord);
        WriteWord(static_cast<char*>(holderAddress) + 4, kDeadHolderWord);
        return;
    }
    Fault("callback holder " + Hex(holderAddress) + " destroyed but not live");
}

// A virtual slot of an object, read through the object's own table.
void* VirtualSlot(void* object, int slot) {
    const auto* table = reinterpret_cast<void* const*>(static_cast<uintptr_t>(ReadWord(object)));
    return table[slot];
}

// Sends one event to the dialog object's handler (its virtual slot 1) and logs it.
int32_t Deliver(const Holder& holder, int32_t id, int32_t code) {
    using HandlerSlot = int(__attribute__((thiscall))*)(void*, int, int);
    auto handler = reinterpret_cast<HandlerSlot>(VirtualSlot(holder.object, kHandlerSlot));
    const int32_t result = handler(holder.object, id, code);
    if (g_state.lastRun.eventCount < std::size(g_state.lastRun.events)) {
        g_state.lastRun.events[g_state.lastRun.eventCount++] = {id, code, result};
    }
    return result;
}

// Why the host will not run this dialog, or empty when it will.
std::string CheckRun(void* object, const void* dialogTemplate, int number, void* data, void* handler,
                     Template* parsed, Holder** holder) {
    if (FindObject(object) == nullptr) return "the object " + Hex(object) + " is not a live WDialogBase";
    if (ReadWord(object) == 0) return "the object has no virtual table";
    *holder = FindHandler(handler);
    if (*holder == nullptr) return "the handler value " + Hex(handler) + " is not a live callback holder's";
    if ((*holder)->object != object) return "the handler value belongs to another object's holder";
    if (ReadWord((*holder)->holder) != tarnok::Word(kHolderVtable) ||
        ReadWord(static_cast<char*>((*holder)->holder) + 4) != tarnok::Word(object)) {
        return "the callback holder's storage was overwritten";
    }
    if (!(*holder)->hostDispatch) return "the holder was not given HostDialogDispatch";
    if (data == nullptr) return "no data area";
    std::string reason;
    if (!tarnok::dialog::ParseTemplate(dialogTemplate, parsed, &reason)) return "template: " + reason;
    if (parsed->frame.id != static_cast<uint16_t>(number)) {
        return "template: frame is dialog " + std::to_string(parsed->frame.id) + ", the call asks for " +
               std::to_string(number);
    }
    return "";
}

// Copies text for a control function, cut to the buffer and NUL-terminated.
void CopyOut(char* out, uint32_t size, const std::string& text) {
    if (out == nullptr || size == 0) return;
    const size_t length = std::min<size_t>(text.size(), size - 1);
    memcpy(out, text.data(), length);
    out[length] = '\0';
}

// The user's choice in a selection list, as the script gives it.
void ChooseInList(int16_t* selected, uint32_t entries, const std::vector<int32_t>& chosen, const char* what) {
    if (!tarnok::dialog::FillSelection(selected, entries, chosen)) {
        Fault(std::string(what) + " selection into a null array");
    }
}

// A selection list's entries, as a line under the dialog: "warehouses selected: 1, 2".
std::string SelectionLine(const char* what, const int16_t* list, uint32_t entries) {
    std::string line = std::string(what) + " selected:";
    bool any = false;
    for (uint32_t i = 0; i < entries; ++i) {
        int16_t word = 0;
        memcpy(&word, list + i, sizeof(word));
        if (word == 0) continue;
        line += (any ? ", " : " ") + std::to_string(i);
        any = true;
    }
    return line + (any ? "\n" : " none\n");
}

}  // namespace

namespace tarnok {
// The live objects and holders stay known: they are the caller's storage, which a
// reset of the host's session does not touch.
uint32_t LiveDialogObjects() { return static_cast<uint32_t>(g_objects.size()); }
uint32_t LiveHolders() { return static_cast<uint32_t>(g_holders.size()); }

void ResetDialog() { g_state = {}; }
}  // namespace tarnok

extern "C" {

// Redraws the host's screen; here it is only recorded.
int __attribute__((stdcall)) SimHostRefresh(int a, int b, int c) {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostRefresh, 0, a, b, c);
    return 0;
}

// Builds the host's callback object in the caller's 8-byte holder: its table and the object.
void* __attribute__((thiscall)) SimHostCallbackCreate(void* holder, void* object, void* dispatch) {
    const tarnok::ServedCall served =
        tarnok::RecordCall(tarnok::kHostCallbackCreate, tarnok::Word(holder), object, dispatch);
    if (tarnok::RecordOnly()) return nullptr;
    if (holder == nullptr) {
        Fault("callback holder built in null storage");
        return holder;
    }
    if (FindHolderAt(holder) != nullptr) {
        Fault("callback holder " + Hex(holder) + " built twice");
        DestroyHolder(holder);
    }
    if (FindObject(object) == nullptr)
        Fault("callback holder for " + Hex(object) + ", not a live WDialogBase");
    const bool hostDispatch = LeadsToDispatch(dispatch);
    if (!hostDispatch) Fault("callback holder given " + Hex(dispatch) + " instead of HostDialogDispatch");
    g_holders.push_back(std::make_unique<Holder>(Holder{holder, object, dispatch, hostDispatch}));
    WriteWord(holder, kHolderVtable);
    WriteWord(static_cast<char*>(holder) + 4, object);
    return holder;
}

// Destroys a callback holder; its storage is left with the host's dead marker.
void __attribute__((thiscall)) SimHostCallbackDestroy(void* holder) {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostCallbackDestroy, tarnok::Word(holder));
    if (!tarnok::RecordOnly()) DestroyHolder(holder);
    tarnok::RaisePendingThrow();
}

// Builds the base part: the host's table and the host word; nothing past them.
void* __attribute__((thiscall)) SimWDialogBaseConstruct(void* object) {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kWDialogBaseConstruct, tarnok::Word(object));
    if (tarnok::RecordOnly()) return nullptr;
    if (object == nullptr) {
        Fault("WDialogBase constructed in null storage");
        return object;
    }
    if (FindObject(object) != nullptr) {
        Fault("WDialogBase " + Hex(object) + " constructed twice");
    } else {
        g_objects.push_back({object, 0});
    }
    const uint32_t hostWord = kHostWordSeed ^ tarnok::Word(object);
    FindObject(object)->hostWord = hostWord;
    WriteWord(object, kHostDialogVtable);
    WriteWord(static_cast<char*>(object) + 4, hostWord);
    return object;
}

// Releases the base part, after checking the object is a live one with its host word intact.
void __attribute__((thiscall)) SimWDialogBaseDestruct(void* object) {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kWDialogBaseDestruct, tarnok::Word(object));
    if (!tarnok::RecordOnly()) DestroyBase(object);
    tarnok::RaisePendingThrow();
}

// Only its address is handed over; the engine delivers events itself.
void* __attribute__((thiscall)) SimHostDialogDispatch(void* self) {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostDialogDispatch, tarnok::Word(self));
    return self;
}

// The inherited WDialogBase operations: each records its object and returns it.
#define HOST_ENTRY(ord, name, conv, result, params)
#define HOST_VSLOT_ENTRY(ord, name)                                                    \
    void* __attribute__((thiscall)) Sim##name(void* self) {                            \
        const tarnok::ServedCall served = tarnok::RecordCall(ord, tarnok::Word(self)); \
        return self;                                                                   \
    }
#include "contracts/host_entry_list.h"
#undef HOST_VSLOT_ENTRY
#undef HOST_ENTRY

// Runs a modal dialog: checks the objects and the template, then replays the user's session.
int __attribute__((cdecl))
SimHostRunDialog(void* object, const void* dialogTemplate, int number, void* data, void* handler) {
    const tarnok::ServedCall served =
        tarnok::RecordCall(tarnok::kHostRunDialog, 0, object, dialogTemplate, number, data, handler);
    if (tarnok::RecordOnly()) return 0;
    g_state.ran = true;
    g_state.lastRun = {};
    g_state.screen.clear();
    Template dialog;
    Holder* holder = nullptr;
    const std::string refusal = CheckRun(object, dialogTemplate, number, data, handler, &dialog, &holder);
    if (!refusal.empty()) {
        g_state.lastRun.result = kTarnokDialogRefused;
        CopyOut(g_state.lastRun.refusal, sizeof(g_state.lastRun.refusal), refusal);
        Fault("HostRunDialog refused: " + refusal);
        return kTarnokDialogRefused;
    }
    tarnok::dialog::AssignDataPlaces(&dialog);
    for (const Control& control : dialog.controls) {
        if (control.place < 0 || g_state.lastRun.placeCount >= std::size(g_state.lastRun.places)) continue;
        g_state.lastRun.places[g_state.lastRun.placeCount++] = {static_cast<uint32_t>(control.place),
                                                                control.placeSize, control.type};
    }
    g_state.lastRun.shown = 1;

    // Opening: the inherited operation of slot 2, through the object's own table.
    using OpeningSlot = void*(__attribute__((thiscall))*)(void*);
    void* opened = reinterpret_cast<OpeningSlot>(VirtualSlot(object, kOpeningSlot))(object);
    if (opened != object) Fault("slot 2 of " + Hex(object) + " answered " + Hex(opened));

    auto* bytes = static_cast<unsigned char*>(data);
    g_state.running = true;
    g_state.warehouseList = nullptr;
    g_state.groupList = nullptr;
    const tarnok::dialog::SessionHooks hooks = {
        [holder](int32_t id, int32_t code) { return Deliver(*holder, id, code); },
        [](const std::string& text) { Fault(text); },
    };
    const int32_t result = tarnok::dialog::ReplaySession(g_state.script, dialog, bytes, hooks);
    g_state.running = false;
    g_state.screen = tarnok::dialog::DrawScreen(dialog, bytes);
    if (g_state.warehouseList != nullptr)
        g_state.screen += SelectionLine("warehouses", g_state.warehouseList, kWarehouseEntries);
    if (g_state.groupList != nullptr)
        g_state.screen += SelectionLine("product groups", g_state.groupList, kGroupEntries);
    g_state.lastRun.result = result;
    return result;
}

// The product group list: with its own button's open flag the user's choice is written.
int __attribute__((stdcall)) SimHostSelectGroups(int16_t* groupSelected, int id, int open) {
    const tarnok::ServedCall served =
        tarnok::RecordCall(tarnok::kHostSelectGroups, 0, groupSelected, id, open);
    if (tarnok::RecordOnly()) return 0;
    if (open == 1 && g_state.script.hasGroups)
        ChooseInList(groupSelected, kGroupEntries, g_state.script.groups, "group");
    if (open == 1 && g_state.running && groupSelected != nullptr) g_state.groupList = groupSelected;
    return 0;
}

// The warehouse list: with its own button's open flag the user's choice is written.
int __attribute__((stdcall))
SimHostSelectWarehouses(int id, int zero, int16_t* warehouseSelected, int open, int a, int b, int c, int d) {
    const tarnok::ServedCall served =
        tarnok::RecordCall(tarnok::kHostSelectWarehouses, 0, id, zero, warehouseSelected, open, a, b, c, d);
    if (tarnok::RecordOnly()) return 0;
    if (open == 1 && g_state.script.hasWarehouses) {
        ChooseInList(warehouseSelected, kWarehouseEntries, g_state.script.warehouses, "warehouse");
    }
    if (open == 1 && g_state.running && warehouseSelected != nullptr)
        g_state.warehouseList = warehouseSelected;
    return 0;
}

// ---------------------------------------------------------------------------------
// Control interface.

void TarnokDialogReset() { tarnok::ResetDialog(); }

int TarnokScriptDialog(const char* script) {
    tarnok::dialog::Script parsed;
    std::string reason;
    if (!tarnok::dialog::ParseScript(script, &parsed, &reason)) {
        Fault("session script: " + reason);
        return 0;
    }
    g_state.script = parsed;
    return 1;
}

int TarnokDialogLastRun(TarnokDialogRun* out) {
    if (!g_state.ran || out == nullptr) return 0;
    *out = g_state.lastRun;
    return 1;
}

uint32_t TarnokDialogScreen(char* out, uint32_t size) {
    CopyOut(out, size, g_state.screen);
    return static_cast<uint32_t>(g_state.screen.size());
}

uint32_t TarnokDialogFaultCount() { return static_cast<uint32_t>(g_state.faults.size()); }

int TarnokDialogFaultAt(uint32_t index, char* out, uint32_t size) {
    if (index >= g_state.faults.size()) return 0;
    CopyOut(out, size, g_state.faults[index]);
    return 1;
}

}  // extern "C"
