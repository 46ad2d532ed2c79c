// The table rows of every suite are tests/support/table_rows.h; velmora-check's suites
// (tests/check/, built natively on their own) still include them by this path.
#pragma once

#include "support/table_rows.h"
