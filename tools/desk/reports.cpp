// The matrix, the status and the exports (see reports.h).
#include "tools/desk/reports.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "tools/desk/judging.h"

namespace desk {

namespace {

// Turns the desk's database into a shop by month matrix, printed as text, and into named tables
// written as CSV or JSON. ReadMatrix folds deliveries into cells holding the worst status, as
// ranked by Weight, and a count; PrintStatus and the status export both start from it. The other
// exports come from a static list that pairs a query with its columns, and Export passes their
// rows one at a time through a Writer. Export expects a name that IsExport accepts.
int Weight(const std::string& status) {
    // The order is the ranking, mildest first: kWarning gives 2 and kDamaged 3, so damage
    // outweighs a warning. A new status needs its place here and a higher loop bound.
    static const char* const kOrder[] = {kClean, kAccepted, kWarning, kDamaged, kUnreadable};
    for (int i = 0; i < 5; ++i) {
        if (status == kOrder[i]) return i;
    }
    // An unlisted status ranks level with kClean, so Worse never lets it replace a status already
    // held.
    return 0;
}

// A column of an export: its name and whether it holds text (else a number).
struct Column {
    const char* name;
    // Decides two things in Writer: whether a JSON value is quoted, and whether a CSV cell gets
    // the formula guard.
    bool text;
};

// The query's selected expressions and columns must agree in number and order, because Export
// reads values by index and takes the names from columns alone.
struct ExportSpec {
    const char* name;
    const char* sql;
    std::vector<Column> columns;
};

// Built on the first call and kept until the program ends, so the references that Export and its
// Writer hold into it stay valid.
const std::vector<ExportSpec>& Exports() {
    static const std::vector<ExportSpec> kExports = {
        {"sales",
         "SELECT shop, delivery, line_number, sale_date, document_number, ean, quantity, amount, jba_number, "
         "year_digit FROM sales ORDER BY shop_position, delivery_position, line_in_file",
         {{"shop", true},
          {"delivery", true},
          {"line_number", false},
          {"sale_date", true},
          {"document_number", true},
          {"ean", true},
          {"quantity", false},
          {"amount", false},
          {"jba_number", true},
          {"year_digit", false}}},
        {"inventory",
         "SELECT shop, delivery, line_number, stock_date, ean, stock, jba_number, year_digit FROM inventory "
         "ORDER BY shop_position, delivery_position, line_in_file",
         {{"shop", true},
          {"delivery", true},
          {"line_number", false},
          {"stock_date", true},
          {"ean", true},
          {"stock", false},
          {"jba_number", true},
          {"year_digit", false}}},
        {"findings",
         "SELECT s.name, f.delivery, f.file_name, f.line_in_file, f.column_in_line, f.code, f.seq, "
         "f.severity, "
         "f.weighs_on, f.fields, f.sentence FROM findings f JOIN shops s ON s.shop_id = f.shop_id LEFT JOIN "
         "deliveries d ON d.shop_id = f.shop_id AND d.folder = f.delivery ORDER BY s.position, "
         "CASE WHEN d.position IS NULL THEN 1 ELSE 0 END, d.position, f.report_order, f.seq",
         {{"shop", true},
          {"delivery", true},
          {"file", true},
          {"line", false},
          {"column", false},
          {"code", true},
          {"seq", false},
          {"severity", true},
          {"weighs_on", true},
          {"fields", true},
          {"sentence", true}}},
        {"deliveries",
         "SELECT s.name, d.folder, d.loaded_at, d.status, d.sales_month, d.jba_number, fs.first_number, "
         "fs.last_number, fs.data_lines, fi.first_number, fi.last_number, fi.data_lines, "
         "d.sales_line_counter, "
         "d.inventory_line_counter, d.delivery_id FROM deliveries d JOIN shops s ON s.shop_id = d.shop_id "
         "LEFT JOIN delivery_files fs ON fs.delivery_id = d.delivery_id AND fs.kind = 'sales' "
         "LEFT JOIN delivery_files fi ON fi.delivery_id = d.delivery_id AND fi.kind = 'inventory' "
         "ORDER BY s.position, d.position",
         {{"shop", true},
          {"delivery", true},
          {"loaded_at", true},
          {"status", true},
          {"sales_month", true},
          {"jba_number", true},
          {"sales_first_number", false},
          {"sales_last_number", false},
          {"sales_lines", false},
          {"inventory_first_number", false},
          {"inventory_last_number", false},
          {"inventory_lines", false},
          {"sales_line_counter", false},
          {"inventory_line_counter", false},
          {"files", true}}},
    };
    return kExports;
}

// A delivery's files and their hashes: "path sha256 bytes" joined by "; ".
std::string FilesOf(Database& db, Statement* files, int64_t id) {
    (void)db;
    files->Bind(1, id);
    std::vector<std::string> parts;
    while (files->Step()) parts.push_back(files->Text(0) + " " + files->Text(1) + " " + files->Text(2));
    // One statement serves every delivery of the export, so it is reset here before the next id is
    // bound.
    files->Reset();
    // The query asks for no order; sorting the joined parts makes the cell the same from run to
    // run.
    std::sort(parts.begin(), parts.end());
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

// Writes one table: the constructor emits the opening bracket or the CSV header, Row emits each
// record, and the destructor closes the JSON array. It must therefore be destroyed before the
// output is closed. It keeps only a reference to the columns, which have to outlive it.
class Writer {
  public:
    Writer(const std::vector<Column>& columns, bool json, FILE* out)
        : columns_(columns), json_(json), out_(out) {
        if (json_) {
            fputs("[", out_);
            return;
        }
        std::string header;
        for (size_t i = 0; i < columns_.size(); ++i)
            header += (i == 0 ? "" : ",") + CsvCell(columns_[i].name, false);
        fputs((header + "\r\n").c_str(), out_);
    }
    void Row(const std::vector<std::optional<std::string>>& values) {
        std::string line;
        if (json_) {
            // The separator goes before a record, not after it, so no comma trails the last one.
            line = rows_++ == 0 ? "\n  {" : ",\n  {";
            for (size_t i = 0; i < columns_.size(); ++i) {
                line += (i == 0 ? "" : ", ") + JsonString(columns_[i].name) + ": ";
                // An absent value stays distinct from empty text in JSON, as null against "". In
                // CSV it becomes an empty cell.
                if (!values[i]) {
                    line += "null";
                } else {
                    // Numbers are written unquoted, exactly as the text handed in.
                    line += columns_[i].text ? JsonString(*values[i]) : *values[i];
                }
            }
            line += "}";
        } else {
            for (size_t i = 0; i < columns_.size(); ++i)
                line +=
                    (i == 0 ? "" : ",") + (values[i] ? CsvCell(*values[i], columns_[i].text) : std::string());
            line += "\r\n";
        }
        fputs(line.c_str(), out_);
    }
    ~Writer() {
        // With no rows the bracket closes directly, giving [] on one line.
        if (json_) fputs(rows_ == 0 ? "]\n" : "\n]\n", out_);
    }

  private:
    const std::vector<Column>& columns_;
    bool json_;
    FILE* out_;
    int64_t rows_ = 0;
};

}  // namespace

// On equal weight the first argument wins. The result refers to one of the arguments, so it must
// not outlive them.
const std::string& Worse(const std::string& a, const std::string& b) { return Weight(b) > Weight(a) ? b : a; }

// Null means the shop has no delivery in that month. Otherwise the pointer leads into the map and
// is good only as long as the matrix is.
const std::string* Matrix::Cell(const std::string& shop, const std::string& month) const {
    auto it = cells.find({shop, month});
    return it == cells.end() ? nullptr : &it->second.first;
}

Matrix ReadMatrix(Database& db) {
    Matrix matrix;
    auto shops = db.Prepare("SELECT name FROM shops ORDER BY position");
    while (shops->Step()) matrix.shops.push_back(shops->Text(0));
    auto rows = db.Prepare(
        "SELECT s.name, d.sales_month, d.status FROM deliveries d JOIN shops s ON s.shop_id = d.shop_id "
        "WHERE "
        "d.sales_month IS NOT NULL");
    while (rows->Step()) {
        const std::string month = rows->Text(1);
        // Only a new key stores this status with a count of 0; the lines below then run for new
        // and known keys alike. A clean delivery followed by a damaged one goes from clean, 1 to
        // damaged, 2.
        auto [it, added] = matrix.cells.try_emplace({rows->Text(0), month}, rows->Text(2), 0);
        it->second.first = Worse(it->second.first, rows->Text(2));
        ++it->second.second;
        if (std::find(matrix.months.begin(), matrix.months.end(), month) == matrix.months.end())
            matrix.months.push_back(month);
    }
    // Months are YYYY-MM text, so byte order is also time order; PrintStatus relies on this when
    // it takes the last one as the latest.
    std::sort(matrix.months.begin(), matrix.months.end());
    return matrix;
}

void PrintStatus(Database& db, const std::string& wanted, FILE* out) {
    const Matrix matrix = ReadMatrix(db);
    // Starts at the length of the heading "shop", so that short shop names do not pull the columns
    // out of line.
    size_t width = 4;
    for (const std::string& shop : matrix.shops) width = std::max(width, shop.size());
    fprintf(out, "%-*s", static_cast<int>(width), "shop");
    for (const std::string& month : matrix.months) fprintf(out, "  %-10s", month.c_str());
    fprintf(out, "\n");
    for (const std::string& shop : matrix.shops) {
        fprintf(out, "%-*s", static_cast<int>(width), shop.c_str());
        for (const std::string& month : matrix.months) {
            const std::string* cell = matrix.Cell(shop, month);
            fprintf(out, "  %-10s", cell != nullptr ? cell->c_str() : "-");
        }
        fprintf(out, "\n");
    }
    // With months 2024-01 and 2024-02 and nothing wanted, this picks 2024-02. A wanted month that
    // is not in the matrix is still used, and then every shop counts as missing.
    const std::string month = !wanted.empty() ? wanted : matrix.months.empty() ? "" : matrix.months.back();
    if (month.empty()) {
        fprintf(out, "no delivery loaded yet\n");
        return;
    }
    std::vector<std::string> missing;
    for (const std::string& shop : matrix.shops) {
        if (matrix.Cell(shop, month) == nullptr) missing.push_back(shop);
    }
    if (missing.empty()) {
        fprintf(out, "%s: every shop has sent\n", month.c_str());
        return;
    }
    // One missing shop reads "1 shop has not sent:", two read "2 shops have not sent:".
    fprintf(out, "%s: %zu shop%s not sent:", month.c_str(), missing.size(),
            missing.size() == 1 ? " has" : "s have");
    for (const std::string& shop : missing) fprintf(out, " %s", shop.c_str());
    fprintf(out, "\n");
}

bool IsExport(const std::string& what) {
    // Accepted separately because status is computed from the matrix and has no entry in Exports.
    if (what == "status") return true;
    return std::any_of(Exports().begin(), Exports().end(),
                       [&](const ExportSpec& spec) { return what == spec.name; });
}

std::string CsvCell(const std::string& value, bool text) {
    std::string cell = value;
    bool quote = false;
    // The guard is for text only: as text, -5 becomes "'-5" inside quotes, while a number column
    // keeps a plain -5.
    if (text && !cell.empty() && (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@')) {
        cell.insert(0, 1, '\'');
        quote = true;
    }
    if (cell.find_first_of(",\"\r\n") != std::string::npos) quote = true;
    if (!quote) return cell;
    std::string quoted = "\"";
    for (char c : cell) {
        // A quote inside the cell is doubled, so a"b is written as "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

void Export(Database& db, const std::string& what, bool json, FILE* out) {
    if (what == "status") {
        static const std::vector<Column> kColumns = {
            {"shop", true}, {"month", true}, {"status", true}, {"deliveries", false}};
        const Matrix matrix = ReadMatrix(db);
        Writer writer(kColumns, json, out);
        for (const std::string& shop : matrix.shops) {
            for (const std::string& month : matrix.months) {
                auto it = matrix.cells.find({shop, month});
                if (it == matrix.cells.end()) {
                    // A shop without a delivery in a month still gets a row, so the export holds
                    // every pairing of shop and month.
                    writer.Row({shop, month, std::string("missing"), std::string("0")});
                } else {
                    writer.Row({shop, month, it->second.first, std::to_string(it->second.second)});
                }
            }
        }
        return;
    }
    // The result of the search is dereferenced at once, so the name must be one that IsExport
    // accepts.
    const ExportSpec& spec =
        *std::find_if(Exports().begin(), Exports().end(),
                      [&](const ExportSpec& candidate) { return what == candidate.name; });
    auto rows = db.Prepare(spec.sql);
    std::unique_ptr<Statement> files;
    const bool deliveries = what == "deliveries";
    if (deliveries) files = db.Prepare("SELECT path, sha256, bytes FROM file_hashes WHERE delivery_id = ?");
    Writer writer(spec.columns, json, out);
    std::vector<std::optional<std::string>> values(spec.columns.size());
    while (rows->Step()) {
        for (size_t i = 0; i < spec.columns.size(); ++i) values[i] = rows->OptionalText(static_cast<int>(i));
        // The last selected column of this export is delivery_id, which only serves to look up the
        // files; their list replaces it before the row is written.
        if (deliveries)
            values.back() = FilesOf(db, files.get(), rows->Int(static_cast<int>(spec.columns.size() - 1)));
        writer.Row(values);
    }
}

}  // namespace desk
