// velmora-check's check of one export file: a pure function of the file's bytes and
// of what the delivery's Velmora.dat says (EanOnly, the JBA number), so that files can
// be checked on any thread; what only the deliveries together show is judged later,
// in order (history_check.h), from what each file's result keeps.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/check/findings.h"

namespace exportcheck {

// Line numbers listed in a note; the rest are counted.
inline constexpr size_t kMaxListedLines = 10;

// Totals of one document date.
struct DateTotal {
    int64_t lines = 0;
    int64_t quantity = 0;
    int64_t amount = 0;
};
// Totals of one EAN.
struct EanTotal {
    int64_t lines = 0;
    int64_t stock = 0;
};

// One run of consecutive lines of a sales document in a file.
struct DocumentPlace {
    std::string date;
    std::string number;
    std::string jbaNumber;  // of its lines, without the fill
    int64_t firstLine = 0;
    int64_t lastLine = 0;
    int64_t firstNumber = 0;
    int64_t lastNumber = 0;
};

// One export file of one delivery.
struct ExportFileResult {
    bool present = false;
    std::string name;  // below the folder: VELMORA/SALES.TXT or SALES.TXT
    uint64_t bytes = 0;
    int64_t dataLines = 0;
    std::optional<int64_t> firstNumber;  // of the first and last numbered lines
    std::optional<int64_t> lastNumber;
    std::optional<std::string> firstDate;  // sales: first and last document date; inventory: the run's date
    std::optional<std::string> lastDate;
    std::optional<std::string> jbaNumber;     // of the first data line that read, its fill removed
    std::vector<Finding> findings;            // every one, in line order
    std::map<std::string, DateTotal> byDate;  // sales
    DateTotal allDates;                       // sales
    std::map<std::string, EanTotal> byEan;    // inventory
    std::vector<DocumentPlace> documents;     // sales, in line order
    // The runs of consecutive numbers read, first to last, in line order.
    std::vector<std::pair<int64_t, int64_t>> runs;
    // Its first line reads with more than one number, and nothing in the delivery
    // tells which: the narrowest was taken.
    bool firstReadingOpen = false;

    int64_t Problems() const;  // its damage
    // Why the file cannot be read as an export (its finding `unreadable`); null where it can.
    const std::string* unreadable() const { return UnreadableReason(findings); }
};

// What the delivery's Velmora.dat tells the check of a file.
struct FileContext {
    std::optional<bool> eanOnly;         // none without a whole options record
    std::string jbaNumber;               // its JbaNumber; empty when not known
    std::string otherJbaNumber;          // that of the delivery's other export file; empty when not known
    std::optional<int64_t> firstNumber;  // the number that continues the shop's deliveries before
};

// Checks SALES.TXT or INVENTORY.TXT, read from `in` to its end, into `file` (whose
// name and presence the caller sets).
void CheckSalesFile(FILE* in, const FileContext& context, ExportFileResult* file);
void CheckInventoryFile(FILE* in, const FileContext& context, ExportFileResult* file);

// The EAN test (IsValidEan with the plain text services), quicker for a code of
// digits, which most are; the same verdict for every code.
bool EanPasses(const std::string& code);

// The number of damage findings among these (what cannot be read is counted apart).
int64_t DamageCount(const std::vector<Finding>& findings);

}  // namespace exportcheck
