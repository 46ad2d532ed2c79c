// velmora-desk's exit statuses, one table for the whole program (docs/desk.md lists
// them). 0 and 1 are velmora-check's: undamaged and damaged.
#pragma once

namespace desk {

inline constexpr int kDeskClean = 0;          // every delivery loaded in this run is undamaged
inline constexpr int kDeskDamaged = 1;        // a delivery loaded in this run is damaged, or was refused
inline constexpr int kDeskDatabaseError = 2;  // the database cannot be opened, read or written
inline constexpr int kDeskUnreadable = 3;     // a delivery (or the tree) cannot be read
inline constexpr int kDeskUsage = 4;          // the command line is wrong

}  // namespace desk
