// The host's dialog base class WDialogBase, its callback holder, the dialog run and
// the selection services.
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
#include "hostsim/services/tarnok_services.h"

namespace {

using tarnok::dialog::Control;
using tarnok::dialog::Step;
using tarnok::dialog::Template;

// The host word of a WDialogBase: derived from the object's address so that a stray
// write into it shows.
constexpr uint32_t kHostWordSeed = 0x7A4E3C19u;
// What the host leaves in a destroyed holder.
constexpr uint32_t kDeadHolderWord = 0xDDDDDDDDu;
// Marks the host writes for a selected entry and a ticked check box: nonzero, with a
// zero low byte.
constexpr int16_t kSelectedMark = 0x0100;
constexpr int16_t kTickedMark = 0x0100;
// Selection list sizes: warehouses 0..100, product groups 0..450.
constexpr uint32_t kWarehouseEntries = 101;
constexpr uint32_t kGroupEntries = 451;
// Virtual slots the engine calls on a dialog object: the handler, and the inherited
// operation it runs when the dialog opens.
constexpr int kHandlerSlot = 1;
constexpr int kOpeningSlot = 2;
// The event code of a pressed push button.
constexpr int32_t kButtonPressed = 1;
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

tarnok::dialog::Script g_script;
std::vector<std::string> g_faults;
bool g_ran = false;
TarnokDialogRun g_lastRun = {};
std::string g_screen;
// The selection lists that the handler opened while the dialog ran: their arrays, read
// again when the dialog is drawn.
bool g_running = false;
const int16_t* g_warehouseList = nullptr;
const int16_t* g_groupList = nullptr;

// Notes a fault for TarnokDialogFaultAt.
void Fault(const std::string& text) { g_faults.push_back(text); }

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
    if (g_lastRun.eventCount < std::size(g_lastRun.events)) {
        g_lastRun.events[g_lastRun.eventCount++] = {id, code, result};
    }
    return result;
}

// The n-th control of a type, or null.
Control* NthControl(Template& dialog, uint16_t type, int32_t n) {
    for (Control& control : dialog.controls) {
        if (control.type == type && n-- == 0) return &control;
    }
    return nullptr;
}

// The control of a type whose key (or id) is the value, or null.
Control* FindControl(Template& dialog, uint16_t type, bool byKey, int32_t value) {
    for (Control& control : dialog.controls) {
        if (control.type == type && (byKey ? control.key : control.id) == static_cast<uint16_t>(value)) {
            return &control;
        }
    }
    return nullptr;
}

// A check box's word in the data area.
void WriteCheckBox(const Control& box, unsigned char* data, bool ticked) {
    if (box.place < 0) return;
    const int16_t word = ticked ? kTickedMark : 0;
    memcpy(data + box.place, &word, sizeof(word));
}

bool CheckBoxTicked(const Control& box, const unsigned char* data) {
    return box.place >= 0 && (data[box.place] | data[box.place + 1]) != 0;
}

// Presses a push button: its event, then its closing, unless the handler acted.
bool Press(const Holder& holder, const Control& button, int32_t* result) {
    const int32_t answer = Deliver(holder, button.id, kButtonPressed);
    if (answer == 0 && (button.flags & tarnok::dialog::kFlagClosesDialog) != 0) {
        *result = button.id;
        return true;
    }
    return false;
}

// Replays the user's session on the shown dialog; returns the closing control's id.
int32_t RunSession(Template& dialog, const Holder& holder, unsigned char* data) {
    for (const Step& step : g_script.steps) {
        int32_t result = kTarnokDialogEscape;
        switch (step.kind) {
            case Step::kType: {
                Control* field = NthControl(dialog, tarnok::dialog::kTypeInputField, step.index);
                if (field == nullptr || field->place < 0) {
                    Fault("session: no input field " + std::to_string(step.index));
                    break;
                }
                // The field takes at most its maximum length; the rest of its place is NUL.
                const size_t length = std::min<size_t>(step.text.size(), field->maxLength);
                memset(data + field->place, 0, field->placeSize);
                memcpy(data + field->place, step.text.data(), length);
                break;
            }
            case Step::kCheck: {
                Control* box = NthControl(dialog, tarnok::dialog::kTypeCheckBox, step.index);
                if (box == nullptr) {
                    Fault("session: no check box " + std::to_string(step.index));
                    break;
                }
                WriteCheckBox(*box, data, step.value != 0);
                break;
            }
            case Step::kKey:
                if (Control* button =
                        FindControl(dialog, tarnok::dialog::kTypePushButton, true, step.index)) {
                    if (Press(holder, *button, &result)) return result;
                } else if (Control* box =
                               FindControl(dialog, tarnok::dialog::kTypeCheckBox, false, step.index)) {
                    WriteCheckBox(*box, data, !CheckBoxTicked(*box, data));
                }
                break;
            case Step::kPress:
                if (Control* button =
                        FindControl(dialog, tarnok::dialog::kTypePushButton, false, step.index)) {
                    if (Press(holder, *button, &result)) return result;
                } else {
                    Fault("session: no push button " + std::to_string(step.index));
                }
                break;
            case Step::kEvent:
                Deliver(holder, step.index, step.value);
                break;
            case Step::kClose:
                return step.value;
            case Step::kEscape:
                return kTarnokDialogEscape;
        }
    }
    return kTarnokDialogEscape;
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

// Writes a selection list's outcome: the scripted entries marked, every other cleared.
void FillSelection(int16_t* selected, uint32_t entries, const std::vector<int32_t>& chosen,
                   const char* what) {
    if (selected == nullptr) {
        Fault(std::string(what) + " selection into a null array");
        return;
    }
    for (uint32_t i = 0; i < entries; ++i) {
        const bool on = std::find(chosen.begin(), chosen.end(), static_cast<int32_t>(i)) != chosen.end();
        const int16_t word = on ? kSelectedMark : 0;
        memcpy(selected + i, &word, sizeof(word));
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

void ResetDialog() {
    g_script = {};
    g_running = false;
    g_warehouseList = nullptr;
    g_groupList = nullptr;
    g_faults.clear();
    g_ran = false;
    g_lastRun = {};
    g_screen.clear();
}
}  // namespace tarnok

extern "C" {

// Redraws the host's screen; here it is only recorded.
int __attribute__((stdcall)) SimHostRefresh(int a, int b, int c) {
    tarnok::RecordCall(tarnok::kHostRefresh, 0, a, b, c);
    return 0;
}

// Builds the host's callback object in the caller's 8-byte holder: its table and the object.
void* __attribute__((thiscall)) SimHostCallbackCreate(void* holder, void* object, void* dispatch) {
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
    tarnok::RecordCall(tarnok::kHostCallbackDestroy, tarnok::Word(holder));
    if (!tarnok::RecordOnly()) DestroyHolder(holder);
    tarnok::RaisePendingThrow();
}

// Builds the base part: the host's table and the host word; nothing past them.
void* __attribute__((thiscall)) SimWDialogBaseConstruct(void* object) {
    tarnok::RecordCall(tarnok::kWDialogBaseConstruct, tarnok::Word(object));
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
    tarnok::RecordCall(tarnok::kWDialogBaseDestruct, tarnok::Word(object));
    if (!tarnok::RecordOnly()) DestroyBase(object);
    tarnok::RaisePendingThrow();
}

// Only its address is handed over; the engine delivers events itself.
void* __attribute__((thiscall)) SimHostDialogDispatch(void* self) {
    tarnok::RecordCall(tarnok::kHostDialogDispatch, tarnok::Word(self));
    return self;
}

// The inherited WDialogBase operations: each records its object and returns it.
#define HOST_ENTRY(ord, name, conv, result, params)
#define HOST_VSLOT_ENTRY(ord, name)                         \
    void* __attribute__((thiscall)) Sim##name(void* self) { \
        tarnok::RecordCall(ord, tarnok::Word(self));        \
        return self;                                        \
    }
#include "contracts/host_entry_list.h"
#undef HOST_VSLOT_ENTRY
#undef HOST_ENTRY

// Runs a modal dialog: checks the objects and the template, then replays the user's session.
int __attribute__((cdecl))
SimHostRunDialog(void* object, const void* dialogTemplate, int number, void* data, void* handler) {
    tarnok::RecordCall(tarnok::kHostRunDialog, 0, object, dialogTemplate, number, data, handler);
    if (tarnok::RecordOnly()) return 0;
    g_ran = true;
    g_lastRun = {};
    g_screen.clear();
    Template dialog;
    Holder* holder = nullptr;
    const std::string refusal = CheckRun(object, dialogTemplate, number, data, handler, &dialog, &holder);
    if (!refusal.empty()) {
        g_lastRun.result = kTarnokDialogRefused;
        CopyOut(g_lastRun.refusal, sizeof(g_lastRun.refusal), refusal);
        Fault("HostRunDialog refused: " + refusal);
        return kTarnokDialogRefused;
    }
    tarnok::dialog::AssignDataPlaces(&dialog);
    for (const Control& control : dialog.controls) {
        if (control.place < 0 || g_lastRun.placeCount >= std::size(g_lastRun.places)) continue;
        g_lastRun.places[g_lastRun.placeCount++] = {static_cast<uint32_t>(control.place), control.placeSize,
                                                    control.type};
    }
    g_lastRun.shown = 1;

    // Opening: the inherited operation of slot 2, through the object's own table.
    using OpeningSlot = void*(__attribute__((thiscall))*)(void*);
    void* opened = reinterpret_cast<OpeningSlot>(VirtualSlot(object, kOpeningSlot))(object);
    if (opened != object) Fault("slot 2 of " + Hex(object) + " answered " + Hex(opened));

    auto* bytes = static_cast<unsigned char*>(data);
    g_running = true;
    g_warehouseList = nullptr;
    g_groupList = nullptr;
    const int32_t result = RunSession(dialog, *holder, bytes);
    g_running = false;
    g_screen = tarnok::dialog::DrawScreen(dialog, bytes);
    if (g_warehouseList != nullptr)
        g_screen += SelectionLine("warehouses", g_warehouseList, kWarehouseEntries);
    if (g_groupList != nullptr) g_screen += SelectionLine("product groups", g_groupList, kGroupEntries);
    g_lastRun.result = result;
    return result;
}

// The product group list: with its own button's open flag the user's choice is written.
int __attribute__((stdcall)) SimHostSelectGroups(int16_t* groupSelected, int id, int open) {
    tarnok::RecordCall(tarnok::kHostSelectGroups, 0, groupSelected, id, open);
    if (tarnok::RecordOnly()) return 0;
    if (open == 1 && g_script.hasGroups)
        FillSelection(groupSelected, kGroupEntries, g_script.groups, "group");
    if (open == 1 && g_running && groupSelected != nullptr) g_groupList = groupSelected;
    return 0;
}

// The warehouse list: with its own button's open flag the user's choice is written.
int __attribute__((stdcall))
SimHostSelectWarehouses(int id, int zero, int16_t* warehouseSelected, int open, int a, int b, int c, int d) {
    tarnok::RecordCall(tarnok::kHostSelectWarehouses, 0, id, zero, warehouseSelected, open, a, b, c, d);
    if (tarnok::RecordOnly()) return 0;
    if (open == 1 && g_script.hasWarehouses) {
        FillSelection(warehouseSelected, kWarehouseEntries, g_script.warehouses, "warehouse");
    }
    if (open == 1 && g_running && warehouseSelected != nullptr) g_warehouseList = warehouseSelected;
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
    g_script = parsed;
    return 1;
}

int TarnokDialogLastRun(TarnokDialogRun* out) {
    if (!g_ran || out == nullptr) return 0;
    *out = g_lastRun;
    return 1;
}

uint32_t TarnokDialogScreen(char* out, uint32_t size) {
    CopyOut(out, size, g_screen);
    return static_cast<uint32_t>(g_screen.size());
}

uint32_t TarnokDialogFaultCount() { return static_cast<uint32_t>(g_faults.size()); }

int TarnokDialogFaultAt(uint32_t index, char* out, uint32_t size) {
    if (index >= g_faults.size()) return 0;
    CopyOut(out, size, g_faults[index]);
    return 1;
}

}  // extern "C"
