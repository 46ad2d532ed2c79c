// The simulated host's tables and dates, for tests: exported by name from TARNOK.DLL.
#pragma once

#include <cstdint>

extern "C" {

// Replaces the tables' records (and today and the current warehouse when given) with
// the sample data of a JSON text. 1 when loaded; 0 with "JSON path: reason" in error,
// and the tables as they were.
int TarnokLoadHostData(const char* jsonText, char* error, uint32_t errorSize);

// Back to a fresh host's tables: no records, standard record sizes, every table
// present, no cursor faults, today and the current warehouse the host's own.
void TarnokResetTables();

// The record size that a table's descriptor reports (1..65535, in the descriptor's
// 16-bit slot as raw bits); its record buffer takes that size. 1 when the table is
// one of 44, 45, 49 and the size valid.
int TarnokSetTableRecordSize(int32_t table, int32_t size);
// With `on` set, HostTable gives null for that table. 1 when the table is known.
int TarnokSetTableMissing(int32_t table, int32_t on);

// The nth HostCursorOpen from now (1 = the next) fails: it returns 0.
void TarnokFailCursorOpenAt(uint32_t nth);
// The nth HostCursorNext from now returns 0 instead of its result.
void TarnokCursorNextZeroAt(uint32_t nth);

// The host's current warehouse number, as HostCurrentWarehouse holds it.
int32_t TarnokCurrentWarehouse();
// 1 while the host's own field right behind the 16-bit current warehouse number is as
// the host left it (nothing wrote more than the number's 16 bits).
int TarnokCurrentWarehouseIntact();
void TarnokSetCurrentWarehouse(int32_t number);

// Today's date as HostToday gives it: DDMMYYYY. 1 when the text is a valid date.
int TarnokSetToday(const char* date);
}
