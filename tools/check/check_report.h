// velmora-check's reports of one check, each made from the findings' one table
// (finding_list.h): text for a person, JSON and CSV for an import pipeline (their keys
// and columns are listed in docs/file-format.md); and the command.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/check/delivery_check.h"
#include "tools/check/shop_check.h"

namespace exportcheck {

// Most problems that the text report lists per file, and findings per kind across the
// deliveries; it counts the rest. JSON and CSV list every finding.
inline constexpr size_t kMaxListedProblems = 40;

// The report as UTF-8 text.
void PrintText(const CheckResult& result, FILE* out);
// The same findings as one JSON object.
void PrintJson(const CheckResult& result, FILE* out);
// Every finding as one CSV row under one header row.
void PrintCsv(const CheckResult& result, FILE* out);

// The same for a tree of shops: one line per shop, then each shop that is not
// undamaged in full; the JSON and the CSV name every finding's shop.
void PrintTreeText(const TreeResult& tree, FILE* out);
void PrintTreeJson(const TreeResult& tree, FILE* out);
void PrintTreeCsv(const TreeResult& tree, FILE* out);

// The CSV's columns, in order; a tree's CSV has the column "shop" before them.
extern const std::vector<std::string> kCsvColumns;

// The whole command: velmora-check [--format text|json|csv] [--json] [--accept FILE]
// [--jobs N] (FOLDER... | --shops ROOT); returns the exit status. Usage errors go to
// err, and so does the progress of a long check where err is a terminal.
int RunCheckCommand(const std::vector<std::string>& arguments, FILE* out, FILE* err);

}  // namespace exportcheck
