// The simulated host's tables: the sales document headers (44), their lines (45) and
// the product cards (49), held as the host's byte-packed records, with the descriptors,
// guarded record buffers and cursors that the table services work on.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "hostsim/tables/record_layout.h"

namespace tarnok {

using layout::GarbageByte;

// A run of one character written over a record from an offset to its end, after
// every field: a damaged record whose text has no terminating NUL.
struct RecordFill {
    int from = -1;  // -1: none
    unsigned char byte = 0;
};

// One table's records. Each is kept as the runs of bytes in which it differs from the
// fill pattern (GarbageByte of every position) and is rebuilt byte for byte when a
// cursor delivers it: a million sales lines take tens of megabytes, not hundreds.
class RecordStore {
  public:
    explicit RecordStore(int recordSize);
    int recordSize() const { return recordSize_; }
    size_t size() const { return starts_.size(); }
    // Bytes held for the records' runs and their index.
    size_t storedBytes() const { return runs_.size() + starts_.size() * sizeof(uint32_t); }
    // Room for `records` more records of about `bytesEach` stored bytes each.
    void Reserve(size_t records, size_t bytesEach);
    // Adds one record of recordSize bytes; returns its index.
    size_t Add(const unsigned char* bytes);
    // The first `count` bytes (at most recordSize) of a record into out.
    void Build(size_t index, unsigned char* out, size_t count) const;

  private:
    int recordSize_;
    std::vector<unsigned char> pattern_;
    std::vector<uint32_t> starts_;     // where each record's runs begin in runs_
    std::vector<unsigned char> runs_;  // per run: offset (uint16), length (uint16), its bytes
};

// Stock of a product card in one warehouse.
struct WarehouseStock {
    int16_t warehouse;
    int32_t stock;
};

// What the host adds to a product card when it delivers it: the stock of the current
// warehouse, then the damage fill.
struct CardFigures {
    std::vector<WarehouseStock> stock;  // one entry per warehouse number
    RecordFill fill;
    // Sets (or replaces) the stock of a warehouse.
    void SetStock(int16_t warehouse, int32_t value);
    // The stock of a warehouse; 0 where none is kept.
    int32_t StockIn(int16_t warehouse) const;
};

// The whole sample data of the host's tables.
struct HostData {
    RecordStore headers{layout::header::kSize};
    RecordStore lines{layout::line::kSize};
    RecordStore cards{layout::card::kSize};
    std::vector<CardFigures> cardFigures;                 // one per card, in card order
    std::map<int32_t, std::vector<uint32_t>> linesByKey;  // document key -> its lines, in order
    std::string today;                                    // empty: leave today as it is
    bool hasCurrentWarehouse = false;
    int16_t currentWarehouse = 0;
};

// Reads sample data from JSON text; false with "path: reason" in error.
bool ParseHostData(const std::string& text, HostData* data, std::string* error);
// Replaces the tables' records (and today and the current warehouse when given) with
// data built elsewhere (parsed sample data, generated or random records).
void InstallHostData(HostData data);

// The day number of a host date DDMMYYYY (days from 1 January of year 1, counted from
// 1), or 0 for any other text: empty, short, non-digit or no such day.
int32_t HostDayNumber(const char* date);
// Year, month and day of a host date; false (and all three 0) when it is no date.
bool SplitHostDate(const char* date, int* year, int* month, int* day);
// Sets today; false when the text is no host date.
bool SetHostToday(const char* date);
// Back to the host's own today.
void ResetDates();

}  // namespace tarnok

namespace tarnok {

// Value that HostCursorNext returns at the normal end of a cursor: neither 0 nor 1.
inline constexpr int kCursorEnd = 0x2F;

// The table services' work, without the call record (services/tables.cpp records).
void* TableDescriptor(int tableNumber);  // null when missing
int16_t* CurrentWarehouse();
int SetUpTable(void* descriptor, int mode);
int PrepareCursorKey(int keyNumber, void* keyRecord, int32_t keyValue);
int OpenCursor(void* cursor, void* descriptor, int keyNumber, void* keyRecord);
int NextRecord(void* cursor);
int CloseCursor(void* cursor);
// The host clock (QueryPerformanceCounter ticks) at the last HostTable request for a
// table; 0 when it was never asked for.
int64_t TableAskedAt(int tableNumber);
// Called with the table's number at every HostTable request, before its clocks are
// read; null: none.
void SetTableAskedHook(void (*hook)(int32_t tableNumber));
// The asking thread's processor time (user and kernel, 100 ns units) at that request.
int64_t TableAskedAtProcessorTime(int tableNumber);
// The calling thread's processor time so far, 100 ns units.
int64_t ThreadProcessorTime();

}  // namespace tarnok
