// velmora-desk's exit statuses: velmora-check's table (tools/check/exit_status.h), which
// both programs share and docs/desk.md lists, under the desk's names.
#pragma once

#include "tools/check/exit_status.h"

namespace desk {

// Every delivery loaded in this run is undamaged.
inline constexpr int kDeskClean = exportcheck::kCheckClean;
// A delivery loaded in this run is damaged, or one was refused as changed.
inline constexpr int kDeskDamaged = exportcheck::kCheckDamaged;
// The database cannot be opened, read or written.
inline constexpr int kDeskDatabaseError = exportcheck::kDatabaseError;
// A delivery, a shop's folder or the tree cannot be read.
inline constexpr int kDeskUnreadable = exportcheck::kCheckUnreadable;
// The command line is wrong.
inline constexpr int kDeskUsage = exportcheck::kCheckUsage;
// An export, the status, the page or a load's lines not written in full.
inline constexpr int kDeskNotWritten = exportcheck::kCheckNotWritten;

}  // namespace desk
