// The scripted user's replay: typing into fields, ticking boxes, keys, presses, raw
// events and the closing, step by step as the session script gives them.
#include "hostsim/dialog/user_session.h"

#include <algorithm>
#include <cstring>

#include "hostsim/control/tarnok_control_dialog.h"

namespace tarnok::dialog {

namespace {

// Marks the host writes for a selected entry and a ticked check box: nonzero, with a
// zero low byte.
constexpr int16_t kSelectedMark = 0x0100;
constexpr int16_t kTickedMark = 0x0100;
// The event code of a pressed push button.
constexpr int32_t kButtonPressed = 1;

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
bool Press(const SessionHooks& hooks, const Control& button, int32_t* result) {
    const int32_t answer = hooks.deliver(button.id, kButtonPressed);
    if (answer == 0 && (button.flags & kFlagClosesDialog) != 0) {
        *result = button.id;
        return true;
    }
    return false;
}

}  // namespace

int32_t ReplaySession(const Script& script, Template& dialog, unsigned char* data,
                      const SessionHooks& hooks) {
    for (const Step& step : script.steps) {
        int32_t result = kTarnokDialogEscape;
        switch (step.kind) {
            case Step::kType: {
                Control* field = NthControl(dialog, kTypeInputField, step.index);
                if (field == nullptr || field->place < 0) {
                    hooks.fault("session: no input field " + std::to_string(step.index));
                    break;
                }
                // The field takes at most its maximum length; the rest of its place is NUL.
                const size_t length = std::min<size_t>(step.text.size(), field->maxLength);
                memset(data + field->place, 0, field->placeSize);
                memcpy(data + field->place, step.text.data(), length);
                break;
            }
            case Step::kCheck: {
                Control* box = NthControl(dialog, kTypeCheckBox, step.index);
                if (box == nullptr) {
                    hooks.fault("session: no check box " + std::to_string(step.index));
                    break;
                }
                WriteCheckBox(*box, data, step.value != 0);
                break;
            }
            case Step::kKey:
                if (Control* button = FindControl(dialog, kTypePushButton, true, step.index)) {
                    if (Press(hooks, *button, &result)) return result;
                } else if (Control* box = FindControl(dialog, kTypeCheckBox, false, step.index)) {
                    WriteCheckBox(*box, data, !CheckBoxTicked(*box, data));
                }
                break;
            case Step::kPress:
                if (Control* button = FindControl(dialog, kTypePushButton, false, step.index)) {
                    if (Press(hooks, *button, &result)) return result;
                } else {
                    hooks.fault("session: no push button " + std::to_string(step.index));
                }
                break;
            case Step::kEvent:
                hooks.deliver(step.index, step.value);
                break;
            case Step::kClose:
                return step.value;
            case Step::kEscape:
                return kTarnokDialogEscape;
        }
    }
    return kTarnokDialogEscape;
}

bool FillSelection(int16_t* selected, uint32_t entries, const std::vector<int32_t>& chosen) {
    if (selected == nullptr) return false;
    for (uint32_t i = 0; i < entries; ++i) {
        const bool on = std::find(chosen.begin(), chosen.end(), static_cast<int32_t>(i)) != chosen.end();
        const int16_t word = on ? kSelectedMark : 0;
        memcpy(selected + i, &word, sizeof(word));
    }
    return true;
}

}  // namespace tarnok::dialog
