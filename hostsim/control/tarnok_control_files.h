// The simulated host's file faults, for tests: exported by name from TARNOK.DLL.
//
// Each control arms one fault that fires once, on the n-th matching call of a host
// file service from the moment it is armed (1 = the very next one), and answers the
// fault's number (0 when nothing was armed: n 0, or no name), by which
// TarnokFileFaultReport tells what became of it. Faults stay armed until they fire or
// TarnokClearFileFaults drops them all; TarnokFileFaults below does that around a test.
#pragma once

#include <cstdint>

extern "C" {

// The nth HostFileOpen of this name (compared without regard to case) returns null.
uint32_t TarnokFailOpenAt(const char* name, uint32_t nth);
// The nth HostFileWrite writes only its first `items` items (fewer than asked) and
// returns that number.
uint32_t TarnokShortWriteAt(uint32_t callIndex, int32_t items);
// The nth HostFileClose closes the file but returns a non-zero result.
uint32_t TarnokFailCloseAt(uint32_t callIndex);
// The nth HostFilePrintF writes nothing and returns -1.
uint32_t TarnokFailPrintFAt(uint32_t callIndex);
// The nth HostFileOpen of this name (compared without regard to case) opens a file
// that loses its bytes: every write and print into it succeeds, its close returns 0,
// and only its first `keptBytes` bytes are on the disk afterwards (0: none), as when a
// runtime's buffered bytes meet a full disk at the close. An open for reading counts
// among the opens: a fault whose open is one for reading does nothing to that file (it
// has no bytes of its own to lose), and its fate is kTarnokFaultRefused.
uint32_t TarnokLoseWritesAt(const char* name, uint32_t nth, int32_t keptBytes);
// The same three faults counted only over the calls into the files opened under this
// name (compared without regard to case), from the moment they are armed.
uint32_t TarnokShortWriteOfAt(const char* name, uint32_t nth, int32_t items);
uint32_t TarnokFailCloseOfAt(const char* name, uint32_t nth);
uint32_t TarnokFailPrintFOfAt(const char* name, uint32_t nth);
// Drops every armed file fault, forgets what became of the faults armed before, and
// gives the formatted write its C runtime's answer.
void TarnokClearFileFaults();

// What became of an armed file fault.
enum TarnokFaultFate : int32_t {
    kTarnokFaultWaiting = 0,  // its call has not come yet
    kTarnokFaultFired = 1,    // it fired on its call
    kTarnokFaultRefused = 2,  // its call came, but the fault cannot apply to that call
};
struct TarnokFaultReport {
    int32_t fate;        // a TarnokFaultFate
    uint32_t callIndex;  // fired or refused: that call's place in the call record
    uint32_t counted;    // the matching calls counted towards it so far
};
// The report of the fault of that number, armed since the last clear; 1 when it is one.
int TarnokFileFaultReport(uint32_t fault, TarnokFaultReport* out);

// What HostFilePrintF answers when it has written everything: the C runtime's count
// of the characters it was given (the default, and what a reset gives back), 0, as a
// host whose print answers only success, or the bytes that reach the disk in text
// mode, each line feed counted with the CR before it. A failure answers -1 in each.
enum : int32_t {
    kTarnokPrintFCharacters = 0,
    kTarnokPrintFZero = 1,
    kTarnokPrintFDiskBytes = 2,
};
void TarnokSetPrintFAnswer(int32_t answer);

// The name under which the file was opened that the HostFileClose at this place of the
// call record closed, copied into buffer (NUL-terminated, cut to size); its length, or
// 0 where that call is no close of a file the host had open.
uint32_t TarnokClosedFileNameAt(uint32_t callIndex, char* buffer, uint32_t size);
}

// Arms file faults for the lifetime of the object; none survive it.
class TarnokFileFaults {
  public:
    TarnokFileFaults() { TarnokClearFileFaults(); }
    ~TarnokFileFaults() { TarnokClearFileFaults(); }
    TarnokFileFaults(const TarnokFileFaults&) = delete;
    TarnokFileFaults& operator=(const TarnokFileFaults&) = delete;

    void FailOpen(const char* name, uint32_t nth = 1) { TarnokFailOpenAt(name, nth); }
    void ShortWrite(uint32_t callIndex = 1, int32_t items = 0) { TarnokShortWriteAt(callIndex, items); }
    void FailClose(uint32_t callIndex = 1) { TarnokFailCloseAt(callIndex); }
    void FailPrintF(uint32_t callIndex = 1) { TarnokFailPrintFAt(callIndex); }
    void LoseWrites(const char* name, uint32_t nth = 1, int32_t keptBytes = 0) {
        TarnokLoseWritesAt(name, nth, keptBytes);
    }
};
