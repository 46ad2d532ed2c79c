// velmora-check across a shop's deliveries, judged in the order given once every
// delivery's own check is done: numbers that do not continue, documents sent again
// (within one shop's JBA number), periods that overlap, an inventory date that goes
// back, a JBA number that changes; what the shop announced becomes a note.
#pragma once

#include "tools/check/delivery_check.h"

namespace exportcheck {

// Adds the findings across the deliveries to result->history.
void CheckHistory(CheckResult* result, const Acceptance& acceptance);

}  // namespace exportcheck
