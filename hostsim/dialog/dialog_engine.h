// The host's dialog engine inside the simulated host: the template reader, the scripted
// user's session and the character-cell drawing. The services that use it are in
// hostsim/services/dialog.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnok {

// Back to a fresh engine (TarnokDialogReset, which TarnokReset runs).
void ResetDialog();

namespace dialog {

// Record types of the host's template format.
inline constexpr uint16_t kTypeFrame = 0xFFFF;
inline constexpr uint16_t kTypePushButton = 0;
inline constexpr uint16_t kTypeCheckBox = 2;
inline constexpr uint16_t kTypeStaticText = 3;
inline constexpr uint16_t kTypeInputField = 5;
// Control flags the engine acts on.
inline constexpr uint16_t kFlagDataPlace = 0x0400;
inline constexpr uint16_t kFlagClosesDialog = 0x0004;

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
