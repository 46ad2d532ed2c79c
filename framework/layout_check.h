// The table layout check: the record sizes of the host tables that the export writers
// read at fixed offsets, compared with what the host reports.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct TableLayoutCheck {
    int32_t expectedSize;    // 0: record size the module reads, in bytes
    int32_t actualSize;      // 4: record size the host reports; 0 without a descriptor
    const char* tableName;   // 8: used only in the report
    TableLayoutCheck* next;  // 12: next element of the mismatch list, or null
};
#pragma pack(pop)
static_assert(sizeof(TableLayoutCheck) == 16);
static_assert(offsetof(TableLayoutCheck, expectedSize) == 0);
static_assert(offsetof(TableLayoutCheck, actualSize) == 4);
static_assert(offsetof(TableLayoutCheck, tableName) == 8);
static_assert(offsetof(TableLayoutCheck, next) == 12);

// Host table numbers and the record sizes the module is built against.
inline constexpr int kSalesHeaderTable = 44;  // "Tspr"
inline constexpr int kSalesLineTable = 45;    // "Tspr_dok"
inline constexpr int kProductCardTable = 49;  // "k9"
inline constexpr int kSalesHeaderSize = 1268;
inline constexpr int kSalesLineSize = 515;
inline constexpr int kProductCardSize = 1024;

// Byte offset of the record size (signed 16-bit) in a host table descriptor.
inline constexpr int kDescriptorRecordSizeOffset = 6;

// Fills the three records, builds the mismatch list and returns its length.
int CheckTableLayouts();
// Appends a record to the mismatch list unless it is already in it.
void AddLayoutMismatch(TableLayoutCheck* record);
// Explains a refusal: the version message, or the table of differing sizes.
void ShowLayoutReport();

// The head of the mismatch list (null when empty); module data.
extern TableLayoutCheck* LayoutMismatches;
