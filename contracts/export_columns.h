// The export files as the module writes them and the checker reads them: the files'
// names, the record type and END, the line formats, the columns of a data line and its length. Shared by
// the module's writers (through report/export_lines.h) and the velmora-check tool, so
// it holds constants only and builds with any C++20 compiler.
#pragma once

namespace exportfile {

// Names of the export files, below the current directory, and their directory.
inline constexpr char kDirectory[] = "VELMORA";
inline constexpr char kSalesFileName[] = "VELMORA\\SALES.TXT";
inline constexpr char kInventoryFileName[] = "VELMORA\\INVENTORY.TXT";
// The two files' names inside their directory.
inline constexpr char kSalesLeafName[] = "SALES.TXT";
inline constexpr char kInventoryLeafName[] = "INVENTORY.TXT";

// The last line of both files, without a line end.
inline constexpr char kEndLine[] = "END";
// The record type of every data line: "R", left-aligned in four columns.
inline constexpr char kRecordType[] = "R";

// Sales line: type, date, document number, EAN, sign, quantity, amount, JBA number,
// year, line number. The module passes the document number ("%05d") and the amount
// ("%010d") as text that it builds itself (report/export_lines.h).
inline constexpr char kSalesLineFormat[] = "%-4s%s%s%50s%c%05d%s%-20s%d%08d\n";
// Inventory line: type, EAN, stock, year, line number, JBA number, date.
inline constexpr char kInventoryLineFormat[] = "%-4s%50s%05d%d%08d%-11s%s\n";

// Year columns count from this year.
inline constexpr int kYearBase = 2000;
// Quantities are kept in thousandths, amounts in hundredths.
inline constexpr int kQuantityDivisor = 1000;
inline constexpr int kAmountDivisor = 100;

// One column of a data line while every value fits its width (columns from 1).
struct Column {
    const char* name;
    int first;
    int width;
};

inline constexpr Column kSalesColumns[] = {
    {"record type", 1, 4}, {"document date", 5, 8}, {"document number", 13, 5}, {"EAN", 18, 50},
    {"sign", 68, 1},       {"quantity", 69, 5},     {"amount", 74, 10},         {"JBA number", 84, 20},
    {"year", 104, 2},      {"line number", 106, 8},
};
inline constexpr Column kInventoryColumns[] = {
    {"record type", 1, 4},  {"EAN", 5, 50},         {"stock", 55, 5}, {"year", 60, 2},
    {"line number", 62, 8}, {"JBA number", 70, 11}, {"date", 81, 8},
};
// Length of a full-width line before its CR LF.
inline constexpr int kSalesLineLength = 113;
inline constexpr int kInventoryLineLength = 88;
static_assert(kSalesColumns[9].first + kSalesColumns[9].width - 1 == kSalesLineLength);
static_assert(kInventoryColumns[6].first + kInventoryColumns[6].width - 1 == kInventoryLineLength);

// Room for the document number column: up to 255 digits and the NUL.
inline constexpr int kDocumentNumberSize = 256;

}  // namespace exportfile
