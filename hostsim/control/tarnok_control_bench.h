// The simulated host's controls for benchmarks: synthetic host data at scale and the
// host clock of table requests. Exported by name from TARNOK.DLL.
#pragma once

#include <cstdint>

extern "C" {

// The shape of generated host data. Every document is dated within the period and
// every line and card passes the export tests unless one of the per-mille knobs asks
// for some that do not.
struct TarnokSyntheticShape {
    uint32_t seed;
    uint32_t documents;         // sales document headers
    uint32_t linesPerDocument;  // lines of every document
    uint32_t cards;             // product cards
    int16_t firstWarehouse;     // lines and stock lie in warehouses first .. first + count - 1
    int16_t warehouses;
    int16_t firstGroup;  // product groups first .. first + count - 1
    int16_t groups;
    uint32_t outOfPeriodPerMille;  // documents dated the day before or after the period
    uint32_t skippedLinePerMille;  // lines with flag word 0, the skip bit, or quantity 0
    uint32_t invalidEanPerMille;   // lines and cards whose EAN check digit is wrong
    char today[9];                 // host dates DDMMYYYY
    char periodFrom[9];
    char periodTo[9];
};

// What was installed.
struct TarnokSyntheticInfo {
    uint32_t headers;
    uint32_t lines;
    uint32_t cards;
    uint64_t recordBytes;  // records times their record sizes
    uint64_t storedBytes;  // what the host's store holds for them
};

// Builds the data and installs it as the host's tables (today included). 1 when done;
// 0 for a shape without documents, lines or warehouses, or with bad dates.
int TarnokInstallSyntheticData(const TarnokSyntheticShape* shape, TarnokSyntheticInfo* info);

// The host clock (QueryPerformanceCounter ticks) at the last HostTable request for a
// table; 0 when it was never asked for.
int64_t TarnokTableAskedAt(int32_t table);
// The asking thread's processor time (user and kernel, 100 ns units) at that request,
// and the calling thread's now: on a shared machine they count only this thread's
// work. The platform counts it in steps of its clock tick (10 ms under Wine).
int64_t TarnokTableAskedAtProcessorTime(int32_t table);
int64_t TarnokThreadProcessorTime();
// Calls hook with the table's number at every HostTable request, before the clocks
// above are read (a benchmark marks where each writer begins); null: none.
void TarnokSetTableAskedHook(void (*hook)(int32_t table));
}
