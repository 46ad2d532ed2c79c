// The inventory writer.
#pragma once

#include "report/options_dialog.h"

// Writes VELMORA\INVENTORY.TXT from the product cards of each selected warehouse that
// pass the report's filters, then saves the options: 0 reached the end, 1 stopped early.
int WriteInventoryFile(CExportVelmora& report);
