// The desk's schema (docs/desk.md describes every table and view): created in an
// empty database, recognised in one of the desk's own, refused in any other.
#pragma once

#include <memory>
#include <string>

#include "tools/desk/database.h"

namespace desk {

// The version of the schema that this program writes and reads.
inline constexpr int kSchemaVersion = 1;

// Opens the desk at `url` and makes sure that it holds the desk's schema of this
// version; for `writing`, the schema is created in an empty database. Throws
// DatabaseError with a clear message where the database is another program's, of a
// newer schema, or (only read) holds no desk.
std::unique_ptr<Database> OpenDesk(const std::string& url, bool writing);

}  // namespace desk
