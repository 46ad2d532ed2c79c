// The table layout check: the record sizes of the host tables that the export writers
// read at fixed offsets, compared with what the host reports.
#pragma once

#include <cstddef>
#include <cstdint>

// Module data only, never handed to the host.
struct TableLayoutCheck {
    int32_t expectedSize;    // 0: record size the module reads, in bytes
    int32_t actualSize;      // 4: record size the host reports; 0 without a descriptor
    const char* tableName;   // 8: used only in the report
    TableLayoutCheck* next;  // 12: next element of the mismatch list, or null
};
static_assert(sizeof(TableLayoutCheck) == 16);
static_assert(offsetof(TableLayoutCheck, expectedSize) == 0);
static_assert(offsetof(TableLayoutCheck, actualSize) == 4);
static_assert(offsetof(TableLayoutCheck, tableName) == 8);
static_assert(offsetof(TableLayoutCheck, next) == 12);

// The tables checked, with their numbers, names and record sizes, are those of
// host_records.h.

// Fills the three records, builds the mismatch list and returns its length.
int CheckTableLayouts();
// Appends a record to the mismatch list unless it is already in it.
void AddLayoutMismatch(TableLayoutCheck* record);
// Explains a refusal: the version message, or the table of differing sizes.
void ShowLayoutReport();

// The head of the mismatch list (null when empty); module data.
extern TableLayoutCheck* LayoutMismatches;
