// velmora-desk load: each delivery of a --shops tree loaded once, in a transaction of
// its own, and judged against the shop's history as the database holds it.
#pragma once

#include <cstdio>
#include <string>

#include "tools/check/history_check.h"
#include "tools/desk/database.h"

namespace desk {

struct LoadOptions {
    std::string root;
    exportcheck::Acceptance accepted;  // of the --accept file, read before the desk is opened
    unsigned jobs = 0;                 // 0: one thread per core
};

// Loads the tree; returns the run's status (desk_status.h). Throws DatabaseError.
int Load(Database& db, const LoadOptions& options, FILE* out, FILE* err);

// The time a load is recorded with: SOURCE_DATE_EPOCH where it is set, else now, as
// YYYY-MM-DDTHH:MM:SSZ.
std::string LoadTime();

}  // namespace desk
