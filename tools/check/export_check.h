// velmora-check: the export line parsers.
//
// A data line is read from the ends that never move: its fixed prefix ("R   " and,
// in a sales line, the document date) and its fixed suffix (a sales line ends with
// its year and line number; an inventory line with its date, after the JBA number).
// Every column between them may be wider than its nominal width when its value is
// longer, so the columns there are found by trying the widths that the writers can
// produce and keeping the split on which every column reads back exactly as printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/ean.h"
#include "tools/check/findings.h"

namespace exportcheck {

// The EAN test's two string services in plain C++, doing what the host's do: a
// terminated copy of at most max characters, and the first character removed.
extern const EanTextServices kPlainTextServices;

// One sales line, its columns as values.
struct SalesLine {
    std::string date;            // YYYYMMDD
    std::string documentNumber;  // digits, at least five
    std::string ean;             // without its left fill
    char sign = '+';
    int32_t quantity = 0;   // units
    int64_t amount = 0;     // whole currency units
    std::string jbaNumber;  // the 20 columns, fill included
    int32_t year = 0;       // year column: document year minus 2000
    int32_t lineNumber = 0;
};

// One inventory line, its columns as values.
struct InventoryLine {
    std::string ean;  // without its left fill
    int32_t stock = 0;
    int32_t year = 0;  // year column: the run's year minus 2000
    int32_t lineNumber = 0;
    std::string jbaNumber;  // the column, fill included
    std::string date;       // YYYYMMDD, the day of the run
};

// The line number is printed with "%08d": eight digits, or nine or ten without a
// leading zero from 100000000 on, never beyond 2147483647. Where the line reads with
// more than one width of it, the reading of `expectedNumber` (the number that
// continues the line before; none for a first line) wins, else the narrowest.
//
// A line that does not read gives its fault: the finding's kind, fields and column
// (from 1, 0 where no one column is wrong); its file and line are the caller's. With
// `readings`, a line is not read into `line` but every line number at which it reads
// is collected (true when there is one): what a file's first lines are judged by.

// Parses a sales data line given without its line end.
bool ParseSalesLine(const std::string& text, std::optional<int64_t> expectedNumber, SalesLine* line,
                    Finding* fault, std::vector<int64_t>* readings = nullptr);
// The same, every split of the columns tried; and the common line of nominal widths
// alone, read at fixed places (false for any other line: it is then read in full).
// ParseSalesLine takes the second where it reads and reads the same as the first.
bool ParseSalesLineInFull(const std::string& text, std::optional<int64_t> expectedNumber, SalesLine* line,
                          Finding* fault, std::vector<int64_t>* readings = nullptr);
// `line` is fresh or holds the last line that these parsers read into it: a line of
// the same date takes its year column from there.
bool ReadNominalSalesLine(std::string_view text, SalesLine* line);
inline bool ParseSalesLine(const std::string& text, SalesLine* line, Finding* fault) {
    return ParseSalesLine(text, std::nullopt, line, fault);
}

// Parses an inventory data line given without its line end. Where the JBA number's
// width is ambiguous, the split whose JBA column reads `preferredJba` (the options
// file's JbaNumber, may be empty) wins, after the number's continuation.
bool ParseInventoryLine(const std::string& text, const std::string& preferredJba,
                        std::optional<int64_t> expectedNumber, InventoryLine* line, Finding* fault,
                        std::vector<int64_t>* readings = nullptr);
// The same, every split tried; and the common line of nominal widths alone, as with
// the sales lines.
bool ParseInventoryLineInFull(const std::string& text, const std::string& preferredJba,
                              std::optional<int64_t> expectedNumber, InventoryLine* line, Finding* fault,
                              std::vector<int64_t>* readings = nullptr);
bool ReadNominalInventoryLine(std::string_view text, InventoryLine* line);
inline bool ParseInventoryLine(const std::string& text, const std::string& preferredJba, InventoryLine* line,
                               Finding* fault) {
    return ParseInventoryLine(text, preferredJba, std::nullopt, line, fault);
}

// The same with the fault as its sentence, for callers that only show it.
bool ParseSalesLine(const std::string& text, SalesLine* line, std::string* fault);
bool ParseInventoryLine(const std::string& text, const std::string& preferredJba, InventoryLine* line,
                        std::string* fault);

// Leap years of the Gregorian calendar, and whether eight digits YYYYMMDD name a day
// that exists.
bool IsLeapYear(int year);
bool IsDate(const std::string& text);

// A non-empty text of digits only ('0' to '9', whatever the code page).
bool AllDigits(const std::string& text);

}  // namespace exportcheck
