// The host's dialog engine inside the simulated host: the template reader, the session
// script's reader and the character-cell drawing; the scripted user's replay is in
// user_session.h. The services that use them, and the objects' lifetime, are in
// hostsim/services/dialog.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnok {

// Back to a fresh engine (TarnokDialogReset, which TarnokReset runs).
void ResetDialog();

namespace dialog {

// Record types of the host's template format, and the control flags the engine acts
// on, as the host reads them. The module writes the same numbers (its template,
// report/dialog_template.cpp) under names of its own; they are not shared through
// contracts/: the engine stands for the host, and its own reading of the bytes is what
// catches a template that the module builds wrong. A number in one header for both
// would let a wrong one pass on both sides.
inline constexpr uint16_t kTypeFrame = 0xFFFF;
inline constexpr uint16_t kTypePushButton = 0;
inline constexpr uint16_t kTypeCheckBox = 2;
inline constexpr uint16_t kTypeStaticText = 3;
inline constexpr uint16_t kTypeInputField = 5;
inline constexpr uint16_t kFlagDataPlace = 0x0400;     // the control edits a place of the data area
inline constexpr uint16_t kFlagClosesDialog = 0x0004;  // a push button that ends the dialog

// One record of a template, as the engine read it.
struct Control {
    uint16_t type = 0;
    uint16_t id = 0;
    uint16_t flags = 0;
    uint16_t key = 0;
    uint16_t column = 0;
    uint16_t row = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    std::string text;        // raw bytes, markup included
    uint16_t maxLength = 0;  // input fields
    uint16_t kind = 0;       // input fields
    int32_t place = -1;      // offset of the data place, -1 for none
    uint32_t placeSize = 0;
};

struct Template {
    Control frame;
    std::vector<Control> controls;
};

// Reads a template block; false with the reason when it is malformed.
bool ParseTemplate(const void* block, Template* out, std::string* reason);

// Gives every control with a data place its offset and size, in template order.
void AssignDataPlaces(Template* dialogTemplate);

// One step of the user's session.
struct Step {
    enum Kind { kType, kCheck, kKey, kPress, kEvent, kClose, kEscape } kind = kEscape;
    int32_t index = 0;  // field or check box number; key code; control id
    int32_t value = 0;  // check: 1 on, 0 off; event: the code; close: the result
    std::string text;   // type: the bytes to type
};

// The user's session and choices in the selection lists.
struct Script {
    std::vector<Step> steps;
    bool hasWarehouses = false;
    std::vector<int32_t> warehouses;
    bool hasGroups = false;
    std::vector<int32_t> groups;
};

// Reads a session script (format in control/tarnok_control_dialog.h); false with the reason.
bool ParseScript(const char* text, Script* out, std::string* reason);

// The dialog drawn as character cells, UTF-8 lines ending in \n.
std::string DrawScreen(const Template& dialogTemplate, const unsigned char* data);

}  // namespace dialog
}  // namespace tarnok
