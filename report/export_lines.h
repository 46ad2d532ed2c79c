// The column texts that the writers build themselves; the files' names, line formats
// and columns are in contracts/export_columns.h.
//
// The sales line is printed with kSalesLineFormat. Its document number and amount
// columns are built as text here and passed with "%s": for every value that a 32-bit
// "%05d" or "%010d" can print, the text is byte for byte what that conversion gives;
// beyond that range it still shows the true value (a longer number of digits, or a
// 64-bit amount) instead of an overflowed integer.
#pragma once

#include <cstdint>

#include "contracts/export_columns.h"

namespace exportfile {

// Mode of both files: text mode, truncated; the line feeds become CR LF.
inline constexpr char kFileMode[] = "wt";

// A host date's parts as eight digits YYYYMMDD.
inline constexpr char kDateTextFormat[] = "%04d%02d%02d";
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
// the nearest 64-bit value. out holds kAmountTextSize bytes. Returns its characters.
int FormatAmount(double amount, char* out);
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
// Caption of the writers' notices: "UWAGA".
inline constexpr char kNoticeCaption[] = "UWAGA";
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
