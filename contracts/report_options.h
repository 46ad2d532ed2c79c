// ReportOptions: the report's options and running line counters. The same 1153 bytes
// are the options dialog's data area, what the export writers read and advance, and
// the whole content of Velmora.dat: the record that the module and the tools (runner,
// checker, bench) share.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct ReportOptions {
    // The first four fields are the data places of the dialog's four input controls,
    // one after the other in template order: a change there moves every later field.
    char DateFrom[9];                // 0: first day of the period, host date string
    char DateTo[9];                  // 9: last day of the period; the week rule's reference
    char JbaNumber[21];              // 18: retailer's number at the receiving party, Mazovia
    int16_t EanOnly;                 // 39: nonzero: only products whose EAN code passes
    int16_t WarehouseSelected[101];  // 41: by warehouse number 0..100, nonzero = selected
    int16_t GroupSelected[451];      // 243: by product group number 0..450, nonzero = selected
    int32_t SalesLineCounter;        // 1145: number of the last sales line ever written
    int32_t InventoryLineCounter;    // 1149: number of the last inventory line ever written
};
#pragma pack(pop)

static_assert(sizeof(ReportOptions) == 1153);
static_assert(offsetof(ReportOptions, DateFrom) == 0 && sizeof(ReportOptions::DateFrom) == 9);
static_assert(offsetof(ReportOptions, DateTo) == 9 && sizeof(ReportOptions::DateTo) == 9);
static_assert(offsetof(ReportOptions, JbaNumber) == 18 && sizeof(ReportOptions::JbaNumber) == 21);
static_assert(offsetof(ReportOptions, EanOnly) == 39 && sizeof(ReportOptions::EanOnly) == 2);
static_assert(offsetof(ReportOptions, WarehouseSelected) == 41 &&
              sizeof(ReportOptions::WarehouseSelected) == 202);
static_assert(offsetof(ReportOptions, GroupSelected) == 243 && sizeof(ReportOptions::GroupSelected) == 902);
static_assert(offsetof(ReportOptions, SalesLineCounter) == 1145);
static_assert(offsetof(ReportOptions, InventoryLineCounter) == 1149);

// The options file, by its bare name: the host resolves it in its current directory.
// It holds the record and nothing else.
inline constexpr char kOptionsFileName[] = "Velmora.dat";

// Highest warehouse and product group numbers that the selection arrays hold.
inline constexpr int kLastWarehouseNumber = 100;
inline constexpr int kLastGroupNumber = 450;

// Reading the text fields safely. A damaged Velmora.dat may leave a text field without
// its NUL; the record keeps such bytes exactly as loaded, so code that reads a text
// field of the record goes through these, which never look past the field.

// Characters of the host date strings DateFrom and DateTo, and of JbaNumber.
inline constexpr int kDateChars = 8;
inline constexpr int kJbaNumberChars = 20;
static_assert(sizeof(ReportOptions::DateFrom) == kDateChars + 1 &&
              sizeof(ReportOptions::DateTo) == kDateChars + 1);
static_assert(sizeof(ReportOptions::JbaNumber) == kJbaNumberChars + 1);

// Length of a text field of N bytes, at most N - 1: an unterminated field counts as
// its N - 1 characters, and its last byte (the NUL's place) is never part of the text.
template <int N>
constexpr int FieldLength(const char (&field)[N]) {
    int length = 0;
    while (length < N - 1 && field[length] != '\0') ++length;
    return length;
}

// Length of JbaNumber, at most 20 characters.
inline int JbaNumberLength(const ReportOptions& options) { return FieldLength(options.JbaNumber); }

// Copies a text field of N bytes into a terminated buffer of the same size, for a
// host service that reads up to the NUL; returns the copy.
template <int N>
constexpr char* CopyTextField(char (&copy)[N], const char (&field)[N]) {
    const int length = FieldLength(field);
    for (int i = 0; i < length; ++i) copy[i] = field[i];
    for (int i = length; i < N; ++i) copy[i] = '\0';
    return copy;
}
