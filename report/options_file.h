// Velmora.dat, the options file: the whole ReportOptions record, in its own byte layout.
//
// The file part keeps its own state for one run: whether the last load found the file
// but could not read it. Such a run must not replace the file: its record holds zeros,
// not the file's counters.
#pragma once

#include "contracts/report_options.h"

// Fills the record from Velmora.dat; zeros when there is no file or it is too short.
// A file that exists but cannot be opened leaves zeros too, and is kept from the saves.
void LoadReportOptions(ReportOptions& options);

// Writes the whole record to Velmora.dat, replacing its content so that the file holds
// the old whole record or the new one at every moment where it held a whole one; tells
// the user when the file cannot be opened, written or closed, does not hold the record
// on the disk afterwards, or was there but could not be read.
void SaveReportOptions(const ReportOptions& options);

// Whether the run's load read the whole record from Velmora.dat (neither missing,
// nor short, nor unreadable).
bool OptionsReadWhole();

// Tells the user that options read from Velmora.dat are being reset.
void AnnounceOptionsReset();
