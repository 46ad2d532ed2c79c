// The simulated host's random tables, for the robustness tests: exported by name from
// TARNOK.DLL. One seed gives one set of records, the same on every run.
//
// Every field that the export writers read gets hostile values: number texts and EAN
// codes of any length and byte, with or without their NUL (up to the record's end);
// dates valid, empty, malformed or unterminated; quantities, stocks and document keys
// at the 32-bit extremes; amounts NaN, infinite, huge or tiny; group and warehouse
// numbers anywhere in 16 bits; flag bytes and flag words at random. Every other byte of
// a record is random too.
#pragma once

#include <cstdint>

extern "C" {

// How many records a seed gave each table.
struct TarnokRandomShape {
    uint32_t headers;
    uint32_t lines;
    uint32_t cards;
};

// Replaces the tables' records with those of the seed (today and the current warehouse
// stay as they are). Fills shape when it is not null.
void TarnokInstallRandomHostData(uint32_t seed, TarnokRandomShape* shape);

// The bytes that the host places in its record buffer when a cursor delivers record
// `index` of table 44, 45 or 49 (cards: with the figures of warehouse `warehouse`).
// 1 when the record exists and size is the table's record size.
int TarnokRandomRecord(int32_t table, uint32_t index, int32_t warehouse, unsigned char* out, uint32_t size);

// The lines (indices into table 45) that a lines cursor opened with this document key
// delivers, in order; returns their number and writes at most max of them.
uint32_t TarnokRandomLinesOfKey(int32_t key, uint32_t* out, uint32_t max);
}
