// The exit statuses of velmora-check, one table for every program that reports them
// (the checker, and any front end that runs the same check): each status's value, its
// name in the JSON report, and what it means. The docs' status tables list the same
// rows (docs/velmora-check.md, docs/file-format.md).
#pragma once

namespace exportcheck {

inline constexpr int kCheckClean = 0;       // nothing damaged (warnings and notes allowed)
inline constexpr int kCheckDamaged = 1;     // a file is damaged, or data is lost or sent twice
inline constexpr int kCheckUnreadable = 2;  // a folder or a file cannot be read as an export
inline constexpr int kCheckUsage = 3;       // the command line is wrong: nothing was checked
inline constexpr int kCheckNotWritten = 4;  // the report could not be written in full

struct ExitStatusRow {
    int status;
    const char* name;     // as the JSON report's "status" names it; empty: never in a report
    const char* meaning;  // for the docs
};

inline constexpr ExitStatusRow kExitStatuses[] = {
    {kCheckClean, "undamaged", "nothing is damaged; warnings and notes may be found"},
    {kCheckDamaged, "damaged", "a file is damaged, or data is lost or sent twice"},
    {kCheckUnreadable, "unreadable",
     "a folder or a file cannot be read as an export; every delivery that can be read is still checked"},
    {kCheckUsage, "",
     "the command line is wrong (an unknown option, a missing value, a bad acceptance file)"},
    {kCheckNotWritten, "", "the report could not be written in full (a full disk, a closed pipe)"},
};

// The JSON report's name of a check's status.
constexpr const char* StatusName(int status) {
    for (const ExitStatusRow& row : kExitStatuses) {
        if (row.status == status) return row.name;
    }
    return "";
}

}  // namespace exportcheck
