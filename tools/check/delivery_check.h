// velmora-check over deliveries: each folder's own check (its export files, each
// checked on its own by file_check.h, and Velmora.dat's counters when the folder has
// it) and then, over a shop's deliveries in the order they were sent, what only the
// whole history shows (history_check.h).
//
// The files are read as streams, one line at a time. What is kept grows with the
// number of documents (to find those sent again), dates and EANs (the totals) and
// findings, not with the number of lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/check/exit_status.h"
#include "tools/check/file_check.h"
#include "tools/check/findings.h"

namespace exportcheck {

// Velmora.dat of one delivery.
struct OptionsResult {
    bool present = false;
    uint64_t bytes = 0;
    bool complete = false;  // at least the whole record: its fields are known
    int32_t eanOnly = 0;
    int32_t salesLineCounter = 0;
    int32_t inventoryLineCounter = 0;
    std::string jbaNumber;
    std::vector<Finding> findings;

    const std::string* unreadable() const { return UnreadableReason(findings); }
};

// One delivery: a folder with its export files.
struct DeliveryResult {
    int index = 0;                  // 1-based, in the order given
    std::string folder;             // as given
    bool folderFound = false;       // the folder is there and is a folder
    std::vector<Finding> findings;  // about the delivery as a whole
    OptionsResult options;
    ExportFileResult sales;
    ExportFileResult inventory;

    int64_t Problems() const;  // damage in its own files
    // Why the folder itself cannot be checked (its finding `unreadable`); null where it can.
    const std::string* unreadable() const { return UnreadableReason(findings); }
    bool Unreadable() const;  // the folder or one of its files
    int Status() const;  // kCheckUnreadable where anything cannot be read, else kCheckDamaged or kCheckClean
    // Every finding of the delivery and its files, with its place.
    std::vector<const Finding*> AllFindings() const;
};

// What the shop announced: gaps and documents sent again that are no damage, per JBA
// number (read from an --accept file, see docs/velmora-check.md).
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

// The whole check.
struct CheckResult {
    std::vector<DeliveryResult> deliveries;
    std::vector<Finding> history;  // across the deliveries
    std::vector<std::string> folders;

    int64_t Problems() const;  // damage in all files and across the deliveries
    int64_t Warnings() const;
    int Status() const;
};

// Checks one folder as the delivery at `index` (from 1) on its own: a pure function of
// its files, so that deliveries can be checked on any thread.
DeliveryResult CheckDelivery(int index, const std::string& folder);

// Judges a shop's deliveries, each checked on its own, in the order given: a folder
// given twice, then the findings across the deliveries.
void JudgeDeliveries(CheckResult* result, const Acceptance& acceptance);

// The export files that a delivery's folder holds (0 to 2).
int ExportFilesIn(const std::string& folder);

// Frees what only the judging across deliveries needs (documents, number runs, stock
// by EAN), once a shop is judged and only its report is left to print.
void DropWhatWasJudged(CheckResult* result);

// Checks the folders as deliveries in the order given, reading them on up to `jobs`
// threads (0: one per core); the result is the same for every number of jobs.
CheckResult CheckDeliveries(const std::vector<std::string>& folders, const Acceptance& acceptance = {},
                            unsigned jobs = 1);

}  // namespace exportcheck
