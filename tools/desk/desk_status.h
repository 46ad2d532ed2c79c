// velmora-desk's exit statuses: velmora-check's table (tools/check/exit_status.h), which
// both programs share and docs/desk.md lists, under the desk's names.
#pragma once

#include "tools/check/exit_status.h"

namespace desk {

inline constexpr int kDeskClean = exportcheck::kCheckClean;           // every delivery loaded in this run is undamaged
inline constexpr int kDeskDamaged = exportcheck::kCheckDamaged;       // one loaded in this run is damaged, or one was refused
inline constexpr int kDeskDatabaseError = exportcheck::kDatabaseError;  // the database cannot be opened, read or written
inline constexpr int kDeskUnreadable = exportcheck::kCheckUnreadable;   // a delivery (or the tree) cannot be read
inline constexpr int kDeskUsage = exportcheck::kCheckUsage;             // the command line is wrong
inline constexpr int kDeskNotWritten = exportcheck::kCheckNotWritten;   // an export, the status or the page not written in full

}  // namespace desk
