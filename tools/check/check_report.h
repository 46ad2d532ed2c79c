// velmora-check's reports of one check, each made from the findings' one table
// (finding_list.h): text for a person, JSON and CSV for an import pipeline (their keys
// and columns are listed in docs/file-format.md). Every report is written in binary
// mode with its own line end (LF for text and JSON, CR LF for CSV), the same bytes on
// every build; a tree's report is written shop by shop as the shops are judged.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/check/delivery_check.h"
#include "tools/check/shop_check.h"

namespace exportcheck {

// Most problems that the text report lists per file, and findings per kind across the
// deliveries; it counts the rest. JSON and CSV list every finding.
inline constexpr size_t kMaxListedProblems = 40;
// Most items of a list inside one finding (numbers, deliveries) that the text report
// names; it counts the rest.
inline constexpr size_t kMaxListedItems = 10;

// How a report is written.
struct ReportContext {
    Language language = Language::kEnglish;
    bool consoleCodePage =
        false;  // the text report in the console's code page (a Windows console), else UTF-8
};

// UTF-8 text in a Windows code page (852, 1250, ...): unchanged for 0 (no console)
// and for UTF-8 itself, and on every other system.
std::string InCodePage(const std::string& text, unsigned codePage);

// The report as text: UTF-8 unless in the console's code page, control bytes escaped.
void PrintText(const CheckResult& result, FILE* out, const ReportContext& context = {});
// The same findings as one JSON object.
void PrintJson(const CheckResult& result, FILE* out, const ReportContext& context = {});
// Every finding as one CSV row under one header row.
void PrintCsv(const CheckResult& result, FILE* out, const ReportContext& context = {});

// The report of a tree of shops, written as the shops come, in the order of their
// names: each shop once it is judged (its records then dropped), the whole at End.
class TreeReport {
  public:
    virtual ~TreeReport() = default;
    virtual void Shop(const ShopResult& shop) = 0;
    // False where a spooled part cannot be read back: the report is not whole.
    virtual bool End(const TreeResult& tree) = 0;
};

// Text: one line per shop, then each shop that is not undamaged in full; JSON and CSV
// name every finding's shop.
std::unique_ptr<TreeReport> TextTreeReport(const std::string& root, FILE* out, const ReportContext& context);
std::unique_ptr<TreeReport> JsonTreeReport(const std::string& root, FILE* out, const ReportContext& context);
std::unique_ptr<TreeReport> CsvTreeReport(const std::string& root, FILE* out, const ReportContext& context);

// The one table of the formats: a name for --format, and the writers of each.
struct ReportFormat {
    const char* name;
    void (*check)(const CheckResult& result, FILE* out, const ReportContext& context);
    std::unique_ptr<TreeReport> (*tree)(const std::string& root, FILE* out, const ReportContext& context);
};
extern const ReportFormat kReportFormats[3];

// The CSV's columns, in order; a tree's CSV has the column "shop" before them.
extern const std::vector<std::string> kCsvColumns;

}  // namespace exportcheck
