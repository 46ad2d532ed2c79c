// The scripted user at the host's dialog: replays a session script's steps on a shown
// dialog and gives the user's choice in a selection list. The dialog services
// (hostsim/services/dialog.cpp) show the dialog, own its objects and hand the events on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hostsim/dialog/dialog_engine.h"

namespace tarnok::dialog {

// What the replay needs of the running dialog: the events go to the dialog object's
// handler (the result is the handler's answer), and a step that finds no control is a
// fault of the session.
struct SessionHooks {
    std::function<int32_t(int32_t id, int32_t code)> deliver;
    std::function<void(const std::string& text)> fault;
};

// Replays the script's steps on the dialog, whose data area is `data`; returns the
// closing control's id, or the host's escape result when the steps run out or leave.
int32_t ReplaySession(const Script& script, Template& dialog, unsigned char* data, const SessionHooks& hooks);

// Writes a selection list's outcome into its array of `entries` words: the chosen
// entries marked, every other cleared. False when there is no array.
bool FillSelection(int16_t* selected, uint32_t entries, const std::vector<int32_t>& chosen);

}  // namespace tarnok::dialog
