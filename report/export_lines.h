// The two export files' line formats, their columns, and the column texts that the
// writers build themselves.
//
// The sales line is printed with kSalesLineFormat. Its document number and amount
// columns are built as text here and passed with "%s": for every value that a 32-bit
// "%05d" or "%010d" can print, the text is byte for byte what that conversion gives;
// beyond that range it still shows the true value (a longer number of digits, or a
// 64-bit amount) instead of an overflowed integer.
#pragma once

#include <cstdint>

namespace exportfile {

// Names of the export files, below the current directory, and their directory.
inline constexpr char kDirectory[] = "VELMORA";
inline constexpr char kSalesFileName[] = "VELMORA\\SALES.TXT";
inline constexpr char kInventoryFileName[] = "VELMORA\\INVENTORY.TXT";
// Mode of both files: text mode, truncated; the line feeds become CR LF.
inline constexpr char kFileMode[] = "wt";

// The last line of both files, without a line end.
inline constexpr char kEndLine[] = "END";
// The record type of every data line: "R", left-aligned in four columns.
inline constexpr char kRecordType[] = "R";

// Sales line: type, date, document number, EAN, sign, quantity, amount, JBA number,
// year, line number. The document number ("%05d") and the amount ("%010d") come as
// text built by FormatDocumentNumber and FormatAmount.
inline constexpr char kSalesLineFormat[] = "%-4s%s%s%50s%c%05d%s%-20s%d%08d\n";
// Inventory line: type, EAN, stock, year, line number, JBA number, date.
inline constexpr char kInventoryLineFormat[] = "%-4s%50s%05d%d%08d%-11s%s\n";
// A host date's parts as eight digits YYYYMMDD.
inline constexpr char kDateTextFormat[] = "%04d%02d%02d";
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
// Room for the amount column: a sign, up to 19 digits and the NUL.
inline constexpr int kAmountTextSize = 24;
// Room for a date text; the host's own date buffers are this size too.
inline constexpr int kDateTextSize = 256;

// The digits (only '0' to '9', count of them given) as the "%05d" of their value:
// leading zeros dropped, at least one digit, zero-filled to five columns. out holds
// kDocumentNumberSize bytes.
void FormatDocumentNumber(const char* digits, int count, char* out);
// The amount's integer part, truncated toward zero in 64 bits and divided by 100, as
// "%010lld" would print it; NaN and infinities give 0, values beyond the 64-bit range
// the nearest 64-bit value. out holds kAmountTextSize bytes.
void FormatAmount(double amount, char* out);
// Year, month and day as YYYYMMDD. out holds kDateTextSize bytes.
void FormatDateText(int16_t year, int16_t month, int16_t day, char* out);

}  // namespace exportfile

namespace exportfile {

// Caption of the writers' messages: "Błąd".
inline constexpr char kErrorCaption[] =
    "B\x92"  // ł
    "\x86"   // ą
    "d";
// A host table is missing: "Błąd operacji dyskowej-WczytajWskaznikiDoPamieci!\nOperacja niekompletna!"
inline constexpr char kTableMissingText[] =
    "B\x92"  // ł
    "\x86"   // ą
    "d operacji dyskowej-WczytajWskaznikiDoPamieci!\nOperacja niekompletna!";
// A write to the sales file failed: "Błąd zapisu pliku VELMORA\SALES.TXT!\nOperacja niekompletna!"
inline constexpr char kSalesWriteFailedText[] =
    "B\x92"  // ł
    "\x86"   // ą
    "d zapisu pliku VELMORA\\SALES.TXT!\nOperacja niekompletna!";
// A write to the inventory file failed: "Błąd zapisu pliku VELMORA\INVENTORY.TXT!\nOperacja niekompletna!"
inline constexpr char kInventoryWriteFailedText[] =
    "B\x92"  // ł
    "\x86"   // ą
    "d zapisu pliku VELMORA\\INVENTORY.TXT!\nOperacja niekompletna!";
// Flags of the writers' messages: a plain box with an OK button.
inline constexpr int kMessageFlags = 1;

// Results of the writers.
inline constexpr int kWriterDone = 0;     // reached the end; the save was attempted
inline constexpr int kWriterStopped = 1;  // stopped early; nothing saved

// HostTableSetup's value before a table is read: every part of the record.
inline constexpr int kTableSetupAll = 255;
// Storage that the writers give the host's cursor and key records.
inline constexpr int kCursorRecordSize = 188;
inline constexpr int kKeyRecordSize = 260;
// Result of HostCursorNext when a record was placed in the record buffer.
inline constexpr int kCursorDelivered = 1;
// Room for a text field copied out of a record: the largest record the writers read.
inline constexpr int kRecordTextSize = 1024;
// Room for JbaNumber's copy: 20 characters and the NUL.
inline constexpr int kJbaNumberSize = 21;

// The record buffer that a table descriptor points to.
const unsigned char* RecordBuffer(const void* descriptor);
// Whether a number indexes a selection array of `entries` flags and selects there.
bool IsSelected(const void* flags, int entries, int number);
// JbaNumber copied with at most 20 characters and its NUL.
void CopyJbaNumber(const char* field, char* out);

}  // namespace exportfile
