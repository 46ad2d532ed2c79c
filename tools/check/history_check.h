// velmora-check across a shop's deliveries, judged in the order given once every
// delivery's own check is done: numbers that do not continue, documents sent again
// (within one shop's JBA number), periods that overlap, an inventory date that goes
// back, a JBA number that changes; what the shop announced becomes a note.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/check/delivery_check.h"

namespace exportcheck {

// What the shop announced: gaps and documents sent again that are no damage, per JBA
// number (read from an --accept file, as docs/velmora-check.md describes it).
struct Acceptance {
    struct Gap {
        std::string jbaNumber;
        std::string file;  // SALES.TXT or INVENTORY.TXT
        int64_t first = 0;
        int64_t last = 0;
        std::string source;  // file:line
    };
    struct Resent {
        std::string jbaNumber;
        std::string date;
        std::string document;
        std::string source;
    };
    std::vector<Gap> gaps;
    std::vector<Resent> resent;
};

// Reads an acceptance file; false with `error` (its line named) when it does not read.
bool ReadAcceptance(const std::string& path, Acceptance* acceptance, std::string* error);

// Judges a shop's deliveries, each checked on its own, in the order given: a folder
// given twice, then the findings across the deliveries.
void JudgeDeliveries(CheckResult* result, const Acceptance& acceptance);

// Adds the findings across the deliveries to result->history.
void CheckHistory(CheckResult* result, const Acceptance& acceptance);

}  // namespace exportcheck
