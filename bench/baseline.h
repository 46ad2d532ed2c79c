// The host's own export baseline: the same walk over the sales and product tables
// through the host's cursor services, and the same HostFilePrintF calls with the same
// formats and values as the report's writers, done without the module. What the module
// adds on top of this is its own cost.
#pragma once

#include <cstdint>

namespace bench {

// What the baseline writes: the period, the selections and the numbers that the
// report options hold.
struct BaselineOptions {
    char dateFrom[9];
    char dateTo[9];
    char jbaNumber[21];
    int16_t warehouseSelected[101];
    int16_t groupSelected[451];
    int32_t firstLineNumber;  // the number before the first line written
    const char* fileName;     // the file to write ("wt")
    int32_t walkOnly;         // nonzero: the same walk and line values, nothing printed
    int32_t eanOnly;          // nonzero: only codes that pass the EAN test, asked as the writers ask
};

// Walks the host's tables through its cursor services and writes the export lines with
// its HostFilePrintF, as the report's writers do, without the module; with eanOnly set,
// each code is tested with the same text-service calls that the writers' EAN test
// makes (two copies and the deletion of each leading zero). Lines written, or -1 when a table or the file is
// missing.
int32_t BaselineSales(const BaselineOptions& options);
int32_t BaselineInventory(const BaselineOptions& options);

}  // namespace bench
