// The runner's transcript room: what the user saw, printed for the terminal in UTF-8
// with lines that end in LF.
#pragma once

#include <cstdint>
#include <string>

#include "hostsim/control/tarnok_control_throw.h"
#include "hostsim/session/host_session.h"
#include "tools/runner/scenario.h"

namespace runner {

// UTF-8 for the Polish letters of the host's code page (Mazovia) or of Windows-1250;
// other bytes from 0x20 up and tabs pass through, the host's markup is dropped.
std::string Decode(const std::string& text, bool windows1250);

// One box or form as the user saw it, with the answer named; every box of a step.
void PrintBox(const TarnokBox& box);
void PrintBoxes(const tarnok::StepSeen& step);

// Velmora.dat in the working folder as the module will read it, or has left it:
// missing, its size when it is no options record, else the record's fields.
void PrintOptionsFile(const char* when, const char* indent);

// When a file was last written, or 0 when it is not there.
uint64_t WriteTime(const char* name);
// An export file as the disk holds it: its data lines and whether it ends with END;
// "not written in this run" when its write time is still `writtenBefore`.
void PrintFile(const char* name, uint64_t writtenBefore);

// Which export files a run has already shown at their close.
struct ClosedExportFiles {
    bool sales = false;
    bool inventory = false;
};
// An export file at the host's close of it at this place of the call record, which is
// the run's host call `runCall` (from 1, as an "end" fault counts), as the disk holds
// it then; other files are not shown.
void PrintClosedExportFile(uint32_t callIndex, uint32_t runCall, ClosedExportFiles& closed);

// The dialog as the user left it: the run's steps as the user's actions, then the
// host's picture with the selection lists' outcome.
void PrintDialog(const Run& run);

// How a run whose armed throw fired ended: the menu's catch, the module's clean-up
// and what is left open in the host.
void PrintCatch(const TarnokRunEnd& end, int result);

}  // namespace runner
