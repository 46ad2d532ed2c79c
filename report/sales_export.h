// The sales writer.
#pragma once

#include "report/options_dialog.h"

// Writes VELMORA\SALES.TXT from the period's sales document lines that pass the
// report's filters, then saves the options: 0 reached the end, 1 stopped early.
int WriteSalesFile(CExportVelmora& report);
