// velmora-check over deliveries: each folder's own check (the export files' lines,
// END, the running numbers, the EAN test, Velmora.dat's counters when the folder has
// it) and, over a shop's deliveries in the order they were sent, what only the whole
// history shows: numbers that do not continue, documents sent twice, periods that
// overlap, an inventory date that goes back, a JBA number that changes.
//
// The files are read as streams, one line at a time. What is kept grows with the
// number of documents (to find those sent again), dates and EANs (the totals), never
// with the number of lines: problems and line lists are kept up to a bound and counted
// beyond it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace exportcheck {

// Most problems listed per file, and most line numbers listed in a note; the rest
// are counted.
inline constexpr size_t kMaxListedProblems = 40;
inline constexpr size_t kMaxListedLines = 10;
// Longest line the checker reads: longer than any line the module can write (a
// 255-digit document number and an EAN code of a whole record stay far below it).
inline constexpr size_t kMaxLineChars = 4096;

// Damage found in a file: line 0 is the file as a whole.
struct Problem {
    int64_t line = 0;
    std::string text;
};

// What the check of one file found.
struct FileFindings {
    std::vector<Problem> problems;   // the first kMaxListedProblems, in line order
    int64_t problemCount = 0;        // all of them
    std::vector<std::string> notes;  // worth knowing, no damage

    void Add(int64_t line, std::string text);
};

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

// One export file of one delivery.
struct ExportFileResult {
    bool present = false;
    std::string name;                       // below the folder: VELMORA/SALES.TXT or SALES.TXT
    std::optional<std::string> unreadable;  // why the file cannot be read as an export
    uint64_t bytes = 0;
    int64_t dataLines = 0;
    std::optional<int64_t> firstNumber;  // of the first and last numbered lines
    std::optional<int64_t> lastNumber;
    std::optional<std::string> firstDate;  // sales: first and last document date; inventory: the run's date
    std::optional<std::string> lastDate;
    std::optional<std::string> jbaNumber;  // of the first data line, its fill removed
    FileFindings findings;
    std::map<std::string, DateTotal> byDate;  // sales
    DateTotal allDates;                       // sales
    std::map<std::string, EanTotal> byEan;    // inventory
};

// Velmora.dat of one delivery.
struct OptionsResult {
    bool present = false;
    std::optional<std::string> unreadable;
    uint64_t bytes = 0;
    bool complete = false;  // at least the whole record: its fields are known
    int32_t eanOnly = 0;
    int32_t salesLineCounter = 0;
    int32_t inventoryLineCounter = 0;
    std::string jbaNumber;
    FileFindings findings;
};

// One delivery: a folder with its export files.
struct DeliveryResult {
    int index = 0;                          // 1-based, in the order given
    std::string folder;                     // as given
    std::optional<std::string> unreadable;  // the folder itself cannot be checked
    std::vector<std::string> notes;         // about the delivery as a whole
    OptionsResult options;
    ExportFileResult sales;
    ExportFileResult inventory;

    int64_t Problems() const;  // damage in its own files
    bool Unreadable() const;
    int Status() const;  // kCheckClean, kCheckDamaged or kCheckUnreadable
};

// How much a finding across deliveries weighs.
enum class Severity {
    kDamage,   // data lost or sent twice: the status becomes 1
    kWarning,  // worth a look before the import; no damage by itself
    kNote,     // worth knowing
};

// A value of a finding's machine-readable fields.
using FieldValue = std::variant<int64_t, std::string>;

// One finding across deliveries.
struct HistoryFinding {
    std::string kind;  // gap, repeat, outOfOrder, resent, periodOverlap, inventoryDate, jbaNumber, ...
    Severity severity = Severity::kNote;
    std::string text;                                        // the sentence for the terminal
    std::vector<std::pair<std::string, FieldValue>> fields;  // the same, for the JSON report
};

// The whole check.
struct CheckResult {
    std::vector<DeliveryResult> deliveries;
    std::vector<HistoryFinding> history;

    int64_t Problems() const;  // damage in all files and across the deliveries
    int Status() const;
};

// Checks the folders as deliveries in the order given.
CheckResult CheckDeliveries(const std::vector<std::string>& folders);

}  // namespace exportcheck
