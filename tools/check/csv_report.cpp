// The CSV report of a check (see check_report.h): one header row, then one row of the
// same columns per finding; every field quoted, rows ended with CR LF (RFC 4180), UTF-8.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/check/check_report.h"
#include "tools/check/host_text.h"

namespace exportcheck {

const std::vector<std::string> kCsvColumns = {"code", "severity", "delivery", "folder", "file",
                                              "line", "column",   "fields",   "text"};

namespace {

// One field, quoted, its quotes doubled.
std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string NonZero(int64_t n) { return n != 0 ? std::to_string(n) : ""; }

// A kind's own fields as name=value, separated by "; ".
std::string FieldsText(const Finding& finding) {
    const KindInfo& info = InfoOf(finding.kind);
    std::string out;
    for (size_t i = 0; i < info.fieldCount && i < finding.values.size(); ++i) {
        const FieldValue& value = finding.values[i];
        std::string text;
        if (const int64_t* n = std::get_if<int64_t>(&value)) {
            text = std::to_string(*n);
        } else {
            text = info.fields[i].type == FieldType::kHOST ? HostUtf8(std::get<std::string>(value))
                                                           : std::get<std::string>(value);
        }
        out += (out.empty() ? "" : "; ") + std::string(info.fields[i].name) + "=" + text;
    }
    return out;
}

void Row(const std::vector<std::string>& fields, FILE* out) {
    std::string row;
    for (size_t i = 0; i < fields.size(); ++i) row += (i == 0 ? "" : ",") + Quote(fields[i]);
    fprintf(out, "%s\r\n", row.c_str());
}

// One finding's row; a tree's rows begin with their shop.
void FindingRow(const Finding& finding, const std::vector<std::string>& folders, const std::string* shop,
                FILE* out) {
    const std::string folder = finding.delivery > 0 && static_cast<size_t>(finding.delivery) <= folders.size()
                                   ? folders[static_cast<size_t>(finding.delivery - 1)]
                                   : "";
    std::vector<std::string> fields = {finding.code(),
                                       SeverityName(finding.severity()),
                                       NonZero(finding.delivery),
                                       folder,
                                       finding.file,
                                       NonZero(finding.line),
                                       NonZero(finding.column),
                                       FieldsText(finding),
                                       Sentence(finding, folders)};
    if (shop != nullptr) fields.insert(fields.begin(), *shop);
    Row(fields, out);
}

void Rows(const CheckResult& result, const std::string* shop, FILE* out) {
    for (const DeliveryResult& delivery : result.deliveries) {
        for (const Finding* finding : delivery.AllFindings()) FindingRow(*finding, result.folders, shop, out);
    }
    for (const Finding& finding : result.history) FindingRow(finding, result.folders, shop, out);
}

}  // namespace

void PrintCsv(const CheckResult& result, FILE* out) {
    Row(kCsvColumns, out);
    Rows(result, nullptr, out);
}

void PrintTreeCsv(const TreeResult& tree, FILE* out) {
    std::vector<std::string> columns = {"shop"};
    columns.insert(columns.end(), kCsvColumns.begin(), kCsvColumns.end());
    Row(columns, out);
    for (const ShopResult& shop : tree.shops) Rows(shop.check, &shop.name, out);
}

}  // namespace exportcheck
