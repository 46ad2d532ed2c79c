// What the desk gives back: the shop × month matrix (status), the exports, and the
// page's model.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/desk/database.h"

namespace desk {

// One shop's deliveries by month: the worst status of each month's deliveries.
struct Matrix {
    std::vector<std::string> shops;   // in the byte order of their names
    std::vector<std::string> months;  // every month that any delivery falls in, ascending
    std::map<std::pair<std::string, std::string>, std::pair<std::string, int64_t>>
        cells;  // status, deliveries
    const std::string* Cell(const std::string& shop, const std::string& month) const;
};
Matrix ReadMatrix(Database& db);

// The worst of two statuses.
const std::string& Worse(const std::string& a, const std::string& b);

// Prints the matrix and the shops that have not sent for `month` (empty: the latest).
void PrintStatus(Database& db, const std::string& month, FILE* out);

// The tables that can be exported, and one export; false for a name that is none.
bool IsExport(const std::string& what);
void Export(Database& db, const std::string& what, bool json, FILE* out);

// A CSV cell (RFC 4180): quoted where it holds a comma, a quote or a line end; text
// that a spreadsheet would take for a formula (=, +, -, @ first) begins with ' and is
// quoted.
std::string CsvCell(const std::string& value, bool text);

}  // namespace desk
