// The CSV report of a check (see check_report.h): one header row, then one row of the
// same columns per finding; every field quoted, rows ended with CR LF (RFC 4180), UTF-8,
// written shop by shop for a tree.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tools/check/check_report.h"
#include "tools/check/host_text.h"

namespace exportcheck {

const std::vector<std::string> kCsvColumns = {"code", "severity", "delivery", "folder", "file",
                                              "line", "column",   "fields",   "text"};

namespace {

// One field, quoted, its quotes doubled. A field that a spreadsheet would take for a
// formula (beginning with =, +, -, @, a tab or a CR) gets a ' before it, which makes
// it text.
std::string Quote(const std::string& text) {
    std::string out = "\"";
    if (!text.empty() && std::strchr("=+-@\t\r", text[0]) != nullptr) out += '\'';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string NonZero(int64_t n) { return n != 0 ? std::to_string(n) : ""; }

// A kind's own fields as name=value, separated by "; ", a value's own ";" and "\\"
// escaped, so that "; " only ever separates the fields; a delivery also by its folder
// (name=2; nameFolder=...), which stays when a late delivery comes in between.
std::string FieldsText(const Finding& finding, const std::vector<std::string>& folders) {
    const KindInfo& info = InfoOf(finding.kind);
    std::string out;
    auto add = [&](const std::string& name, const std::string& text) {
        out += (out.empty() ? "" : "; ") + name + "=";
        for (char c : text) {
            if (c == ';' || c == '\\') out += '\\';
            out += c;
        }
    };
    for (size_t i = 0; i < info.fieldCount && i < finding.values.size(); ++i) {
        const FieldValue& value = finding.values[i];
        const std::string name = info.fields[i].name;
        if (const int64_t* n = std::get_if<int64_t>(&value)) {
            add(name, std::to_string(*n));
            if (info.fields[i].type == FieldType::kDELIVERY)
                add(name + "Folder", FolderOf(static_cast<int>(*n), folders));
        } else {
            const std::string& text = std::get<std::string>(value);
            add(name, info.fields[i].type == FieldType::kHOST ? HostUtf8(text) : text);
        }
    }
    return out;
}

void Row(const std::vector<std::string>& fields, FILE* out) {
    std::string row;
    for (size_t i = 0; i < fields.size(); ++i) row += (i == 0 ? "" : ",") + Quote(fields[i]);
    row += "\r\n";
    fwrite(row.data(), 1, row.size(), out);
}

// One finding's row; a tree's rows begin with their shop.
void FindingRow(const Finding& finding, const std::vector<std::string>& folders, const std::string* shop,
                FILE* out) {
    const int delivery = SubjectDelivery(finding);
    std::vector<std::string> fields = {finding.code(),
                                       SeverityName(finding.severity()),
                                       NonZero(delivery),
                                       FolderOf(delivery, folders),
                                       finding.file,
                                       NonZero(finding.line),
                                       NonZero(finding.column),
                                       FieldsText(finding, folders),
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

// A tree's CSV: the header row first, then each shop's rows as it comes.
class CsvTree : public TreeReport {
  public:
    explicit CsvTree(FILE* out) : out_(out) {
        std::vector<std::string> columns = {"shop"};
        columns.insert(columns.end(), kCsvColumns.begin(), kCsvColumns.end());
        Row(columns, out_);
    }
    void Shop(const ShopResult& shop) override { Rows(shop.check, &shop.name, out_); }
    bool End(const TreeResult&) override { return true; }

  private:
    FILE* out_;
};

}  // namespace

void PrintCsv(const CheckResult& result, FILE* out, const ReportContext&) {
    Row(kCsvColumns, out);
    Rows(result, nullptr, out);
}

std::unique_ptr<TreeReport> CsvTreeReport(const std::string&, FILE* out, const ReportContext&) {
    return std::make_unique<CsvTree>(out);
}

}  // namespace exportcheck
