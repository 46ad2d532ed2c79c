// velmora-desk's command line:
//   velmora-desk load ROOT [--db URL] [--accept FILE] [--jobs N]
//   velmora-desk status [--month YYYY-MM] [--db URL]
//   velmora-desk export sales|inventory|findings|deliveries|status [--format csv|json] [--db URL]
//   velmora-desk page --out DIR [--db URL]
// The database is desk.sqlite in the current folder unless --db names another.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace desk {

// Runs one command; returns its exit status (desk_status.h).
int RunDeskCommand(const std::vector<std::string>& arguments, FILE* out, FILE* err);

}  // namespace desk
