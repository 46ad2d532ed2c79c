// velmora-desk page --out DIR: the page's model filled from the desk, written as
// DIR/index.html.
#pragma once

#include <cstdio>
#include <string>

#include "tools/desk/database.h"
#include "tools/desk/page/page.h"

namespace desk {

PageModel ReadPageModel(Database& db);

// Writes the page; returns the exit status (desk_status.h).
int WritePageFile(Database& db, const std::string& folder, FILE* out, FILE* err);

}  // namespace desk
