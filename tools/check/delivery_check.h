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

// Reads again, with the number that continues the deliveries before it, each file whose
// first line its delivery alone could not read.
void ReadOpenFirstLines(CheckResult* result);

// The export files that a delivery's folder holds (0 to 2).
int ExportFilesIn(const std::string& folder);

// Frees what only the judging across deliveries needs (documents, number runs, stock
// by EAN), once a shop is judged and only its report is left to print.
void DropWhatWasJudged(CheckResult* result);

}  // namespace exportcheck
