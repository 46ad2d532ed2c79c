// The exit statuses of velmora-check and velmora-desk, one table for both programs:
// each status's value, its name in the checker's JSON report, and what it means. The
// docs' status tables list the same rows (docs/velmora-check.md, docs/file-format.md,
// docs/desk.md). The checker never exits with the database's status.
#pragma once

namespace exportcheck {

inline constexpr int kCheckClean = 0;       // nothing damaged (warnings and notes allowed)
inline constexpr int kCheckDamaged = 1;     // a file is damaged, or data is lost or sent twice
inline constexpr int kDatabaseError = 2;    // the desk's database cannot be opened, read or written
inline constexpr int kCheckUnreadable = 3;  // a delivery, a folder or a file cannot be read as an export
inline constexpr int kCheckUsage = 4;       // the command line is wrong: nothing was checked
inline constexpr int kCheckNotWritten = 5;  // the report could not be written in full

struct ExitStatusRow {
    int status;
    const char* name;     // as the JSON report's "status" names it; empty: never in a report
    const char* meaning;  // for the docs
};

inline constexpr ExitStatusRow kExitStatuses[] = {
    {kCheckClean, "undamaged",
     "nothing is damaged (the desk: nothing loaded in this run); warnings and notes may be found"},
    {kCheckDamaged, "damaged",
     "a file is damaged, or data is lost or sent twice; the desk also: a delivery whose files changed since "
     "it was loaded is refused"},
    {kDatabaseError, "",
     "velmora-desk only: the database cannot be opened, read or written (not a desk's, a newer schema, a "
     "server that cannot be reached, read-only, a full disk); nothing is left half-written"},
    {kCheckUnreadable, "unreadable",
     "a delivery, a folder or a file cannot be read as an export; every delivery that can be read is still "
     "checked"},
    {kCheckUsage, "",
     "the command line is wrong (an unknown option, a missing value, a bad acceptance file); nothing is "
     "checked"},
    {kCheckNotWritten, "",
     "a report, an export or a page could not be written in full (a full disk, a closed pipe)"},
};

// The JSON report's name of a check's status.
constexpr const char* StatusName(int status) {
    for (const ExitStatusRow& row : kExitStatuses) {
        if (row.status == status) return row.name;
    }
    return "";
}

}  // namespace exportcheck
