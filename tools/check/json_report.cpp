// The JSON report of a check (see check_report.h).
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "contracts/report_options.h"
#include "tools/check/check_report.h"
#include "tools/check/host_text.h"
#include "tools/check/report_spool.h"

namespace exportcheck {

namespace {

// The report's format: raised when a key changes meaning.
constexpr int64_t kJsonFormat = 3;

// A JSON value, built whole and then printed.
struct Json {
    // The type picks the field that holds the value: number for kNumber and kBool, text for
    // kString, items for kArray, members for kObject. A default Json is null.
    enum class Type { kNull, kNumber, kString, kBool, kArray, kObject };
    Type type = Type::kNull;
    int64_t number = 0;
    std::string text;  // a string: its JSON form, quotes included
    std::vector<Json> items;
    // A vector and not a map, so the keys print in the order they were added. A key added twice
    // would print twice, as nothing looks for duplicates.
    std::vector<std::pair<std::string, Json>> members;

    static Json Number(int64_t n) {
        Json j;
        j.type = Type::kNumber;
        j.number = n;
        return j;
    }
    static Json Bool(bool b) {
        Json j;
        j.type = Type::kBool;
        // A bool shares number with kNumber as 1 or 0; only the type makes Dump print true or
        // false.
        j.number = b ? 1 : 0;
        return j;
    }
    static Json Array() {
        Json j;
        j.type = Type::kArray;
        return j;
    }
    static Json Object() {
        Json j;
        j.type = Type::kObject;
        return j;
    }
    // Returns the object itself so that calls can be chained. Key and value are taken by value and
    // moved in, so a caller that is done with a large subtree passes it with std::move to avoid a
    // deep copy.
    Json& Add(std::string key, Json value) {
        members.emplace_back(std::move(key), std::move(value));
        return *this;
    }
    Json& Push(Json value) {
        items.push_back(std::move(value));
        return *this;
    }
};

// Appends one byte as \u00XX.
void AppendEscape(unsigned char byte, std::string* out) {
    char escape[8];
    snprintf(escape, sizeof(escape), "\\u%04x", byte);
    *out += escape;
}

// A JSON string of UTF-8 text (messages, folder names).
Json Text(const std::string& text) {
    // The result holds the finished JSON form, quotes and escapes included, so Dump copies it out
    // untouched; passing it through Text again would escape it twice.
    Json j;
    j.type = Json::Type::kString;
    j.text = "\"";
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            j.text += '\\';
            j.text += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            AppendEscape(byte, &j.text);
        } else {
            // Bytes from 0x80 up pass unchanged, so the input has to be UTF-8 already. Text in the
            // host's code page goes through HostText instead.
            j.text += c;
        }
    }
    j.text += '"';
    return j;
}

// A JSON string of host text: the Polish letters of the host's code page as their
// letters, every other byte from 0x80 up as the code point of its value.
Json HostText(const std::string& text) { return Text(HostUtf8(text)); }

// These helpers turn a missing value into a JSON null, so its key stays in the object and a reader
// of the report finds the same keys either way.
Json OptionalText(const std::optional<std::string>& text) { return text ? Text(*text) : Json(); }
Json UnreadableText(const std::string* reason) { return reason != nullptr ? Text(*reason) : Json(); }
Json OptionalNumber(const std::optional<int64_t>& n) { return n ? Json::Number(*n) : Json(); }
// For numbers where 0 stands for "none", such as a finding's line or column: 0 prints as null, 12
// as 12.
Json NonZero(int64_t n) { return n != 0 ? Json::Number(n) : Json(); }

// One finding with the keys that every finding has, and its kind's own fields.
Json FindingJson(const Finding& finding, const std::vector<std::string>& folders) {
    const KindInfo& info = InfoOf(finding.kind);
    Json fields = Json::Object();
    // Names come from the kind's table and values from the finding, paired by position. The loop
    // stops at the shorter of the two, so neither is read past its end.
    for (size_t i = 0; i < info.fieldCount && i < finding.values.size(); ++i) {
        const FieldValue& value = finding.values[i];
        if (const int64_t* n = std::get_if<int64_t>(&value)) {
            fields.Add(info.fields[i].name, Json::Number(*n));
            // A delivery by its folder too, which stays when a late delivery comes in between.
            if (info.fields[i].type == FieldType::kDELIVERY) {
                // The folder's key is the field's name with "Folder" added and comes right after
                // the number: a field named "other" would be followed by "otherFolder".
                fields.Add(std::string(info.fields[i].name) + "Folder",
                           Text(FolderOf(static_cast<int>(*n), folders)));
            }
        } else {
            // A value that is no number must be a string here; std::get throws on any other
            // alternative, so a new value type needs its own branch.
            const std::string& text = std::get<std::string>(value);
            fields.Add(info.fields[i].name,
                       info.fields[i].type == FieldType::kHOST ? HostText(text) : Text(text));
        }
    }
    Json j = Json::Object();
    j.Add("code", Text(info.code)).Add("severity", Text(SeverityName(info.severity)));
    const int delivery = SubjectDelivery(finding);
    j.Add("delivery", NonZero(delivery));
    // FolderOf is asked only for a delivery number above 0. With delivery 0, both "delivery" and
    // "folder" are null.
    j.Add("folder", delivery > 0 ? Text(FolderOf(delivery, folders)) : Json());
    j.Add("file", finding.file.empty() ? Json() : Text(finding.file));
    j.Add("line", NonZero(finding.line)).Add("column", NonZero(finding.column));
    j.Add("fields", std::move(fields));
    j.Add("text", Text(Sentence(finding, folders)));
    return j;
}

Json OptionsJson(const OptionsResult& options) {
    // Without an options file the whole value is null, not an object of nulls.
    if (!options.present) return Json();
    Json j = Json::Object();
    j.Add("file", Text(kOptionsFileName)).Add("unreadable", UnreadableText(options.unreadable()));
    j.Add("bytes", Json::Number(static_cast<int64_t>(options.bytes)))
        .Add("complete", Json::Bool(options.complete));
    // These four keys are left out, not set to null, while the options are incomplete, so a reader
    // has to look at "complete" first.
    if (options.complete) {
        j.Add("eanOnly", Json::Number(options.eanOnly));
        j.Add("salesLineCounter", Json::Number(options.salesLineCounter));
        j.Add("inventoryLineCounter", Json::Number(options.inventoryLineCounter));
        j.Add("jbaNumber", HostText(options.jbaNumber));
    }
    j.Add("problems", Json::Number(DamageCount(options.findings)));
    return j;
}

// Serves both kinds of export file; the flag decides between a date range with totals by date and
// a single date.
Json FileJson(const ExportFileResult& file, bool sales) {
    if (!file.present) return Json();
    Json j = Json::Object();
    j.Add("file", Text(file.name)).Add("unreadable", UnreadableText(file.unreadable()));
    j.Add("bytes", Json::Number(static_cast<int64_t>(file.bytes)))
        .Add("dataLines", Json::Number(file.dataLines));
    j.Add("firstNumber", OptionalNumber(file.firstNumber)).Add("lastNumber", OptionalNumber(file.lastNumber));
    if (sales) {
        j.Add("firstDate", OptionalText(file.firstDate)).Add("lastDate", OptionalText(file.lastDate));
    } else {
        // The inventory's one date is taken from firstDate; lastDate is not printed for it.
        j.Add("date", OptionalText(file.firstDate));
    }
    j.Add("jbaNumber", file.jbaNumber ? HostText(*file.jbaNumber) : Json());
    j.Add("problems", Json::Number(file.Problems()));
    if (sales) {
        Json totals = Json::Array();
        for (const auto& [date, total] : file.byDate) {
            // Add returns a reference to the temporary object, which lives until the end of this
            // statement, so Push takes a copy of it.
            totals.Push(Json::Object()
                            .Add("date", Text(date))
                            .Add("lines", Json::Number(total.lines))
                            .Add("quantity", Json::Number(total.quantity))
                            .Add("amount", Json::Number(total.amount)));
        }
        j.Add("totalsByDate", std::move(totals));
    }
    return j;
}

// Both the report of one check and the report of a tree build their deliveries here, so a changed
// key changes in both.
Json DeliveryJson(const DeliveryResult& delivery) {
    Json j = Json::Object();
    j.Add("delivery", Json::Number(delivery.index)).Add("folder", Text(delivery.folder));
    j.Add("status", Text(StatusName(delivery.Status()))).Add("problems", Json::Number(delivery.Problems()));
    j.Add("unreadable", UnreadableText(delivery.unreadable()));
    j.Add("options", OptionsJson(delivery.options));
    j.Add("sales", FileJson(delivery.sales, true));
    j.Add("inventory", FileJson(delivery.inventory, false));
    return j;
}

// Prints a value, objects and arrays one member a line.
void Dump(const Json& j, int depth, std::string* out) {
    // Members are indented one level deeper than the closing bracket: at depth 1, 4 spaces against
    // 2. The opening bracket gets no indent, as the caller has already written what stands before
    // it on the line.
    const std::string indent(static_cast<size_t>(2 * (depth + 1)), ' ');
    const std::string close(static_cast<size_t>(2 * depth), ' ');
    switch (j.type) {
        case Json::Type::kNull:
            *out += "null";
            return;
        case Json::Type::kNumber:
            *out += std::to_string(j.number);
            return;
        case Json::Type::kBool:
            *out += j.number != 0 ? "true" : "false";
            return;
        case Json::Type::kString:
            *out += j.text;
            return;
        case Json::Type::kArray:
            // An empty array stays on one line as []. JsonTree::End writes the same for an empty
            // spool, and the two have to agree.
            if (j.items.empty()) {
                *out += "[]";
                return;
            }
            *out += "[\n";
            for (size_t i = 0; i < j.items.size(); ++i) {
                *out += indent;
                Dump(j.items[i], depth + 1, out);
                *out += i + 1 < j.items.size() ? ",\n" : "\n";
            }
            *out += close + "]";
            return;
        case Json::Type::kObject:
            if (j.members.empty()) {
                *out += "{}";
                return;
            }
            *out += "{\n";
            // Keys go through Text as well, which quotes and escapes them. The comma follows each
            // member but the last, since JSON allows no trailing comma.
            for (size_t i = 0; i < j.members.size(); ++i) {
                *out += indent + Text(j.members[i].first).text + ": ";
                Dump(j.members[i].second, depth + 1, out);
                *out += i + 1 < j.members.size() ? ",\n" : "\n";
            }
            *out += close + "}";
            return;
    }
}

// Writes text as it is.
void Put(const std::string& text, FILE* out) { fwrite(text.data(), 1, text.size(), out); }

// An array's item as Dump prints it at `depth`, with the separator before it.
std::string Item(const Json& j, int depth, bool first) {
    // The separator comes before the item because a spooled item cannot know whether another will
    // follow. At depth 1 the item starts after 4 spaces and its own members after 6.
    std::string text = first ? "\n" : ",\n";
    text.append(static_cast<size_t>(2 * (depth + 1)), ' ');
    Dump(j, depth + 1, &text);
    return text;
}

// A tree's JSON, written shop by shop: the shops' objects and the findings are
// spooled as each shop comes, then printed below the tree's totals at the end; the
// same bytes as the object printed whole.
class JsonTree : public TreeReport {
  public:
    JsonTree(std::string root, FILE* out) : root_(std::move(root)), out_(out) {}
    void Shop(const ShopResult& shop) override {
        const CheckResult& check = shop.check;
        Json deliveries = Json::Array();
        std::string findings;
        auto add = [&](const Finding& finding) {
            Json j = Json::Object();
            j.Add("shop", Text(shop.name));
            // The loop's range keeps the temporary object alive until the loop ends, so its
            // members can be moved out. They are appended after "shop", which puts that key first
            // in each finding.
            for (auto& member : FindingJson(finding, check.folders).members)
                j.members.push_back(std::move(member));
            // No comma only where neither an earlier shop nor this one has a finding yet. If shop
            // 1 has none and shop 2 has two, the first of them gets a bare line break and the
            // second a comma.
            findings += Item(j, 1, findingsEmpty_ && findings.empty());
        };
        for (const DeliveryResult& delivery : check.deliveries) {
            deliveries.Push(DeliveryJson(delivery));
            for (const Finding* finding : delivery.AllFindings()) add(*finding);
        }
        // Findings on the history follow those of all deliveries, the order that PrintJson uses
        // too.
        for (const Finding& finding : check.history) add(finding);
        const Finding* first = shop.FirstDamage();
        Json j = Json::Object();
        j.Add("shop", Text(shop.name)).Add("status", Text(StatusName(check.Status())));
        j.Add("exitStatus", Json::Number(check.Status())).Add("problems", Json::Number(check.Problems()));
        j.Add("warnings", Json::Number(check.Warnings())).Add("lines", Json::Number(shop.Lines()));
        j.Add("firstDamage", first != nullptr ? Text(first->code()) : Json());
        j.Add("deliveries", std::move(deliveries));
        // The separator is worked out before Write runs, so the first shop still finds the spool
        // empty and gets no comma.
        shops_.Write(Item(j, 1, shops_.empty()));
        // Changed only after this shop's findings are built, and left alone by a shop without any,
        // so the next shop with findings still knows whether it is the first.
        if (!findings.empty()) findingsEmpty_ = false;
        findings_.Write(findings);
    }
    bool End(const TreeResult& tree) override {
        // The totals' members as Dump prints them, then the two arrays.
        Json top = Json::Object();
        top.Add("tool", Text("velmora-check"))
            .Add("format", Json::Number(kJsonFormat))
            .Add("root", Text(root_));
        top.Add("status", Text(StatusName(tree.Status()))).Add("exitStatus", Json::Number(tree.Status()));
        top.Add("problems", Json::Number(tree.Problems())).Add("warnings", Json::Number(tree.Warnings()));
        std::string text;
        Dump(top, 0, &text);
        // This relies on top having members: Dump would print an empty object as "{}", and the cut
        // would take both braces. With the end gone, the two arrays can follow as further members.
        text.resize(text.size() - 2);  // the object's closing "\n}"
        text += ",\n  \"shops\": ";
        bool whole = true;
        auto array = [&](ReportSpool& spool) {
            if (spool.empty()) {
                text += "[]";
                return;
            }
            text += "[";
            // The spool is copied straight to out_, so the text gathered so far has to be written
            // before it and then cleared, or the output would be out of order or doubled.
            Put(text, out_);
            text.clear();
            // CopyTo stands before && so that the second spool is still copied when the first has
            // failed; one failure is enough to make End return false.
            whole = spool.CopyTo(out_) && whole;
            text += "\n  ]";
        };
        array(shops_);
        text += ",\n  \"findings\": ";
        array(findings_);
        text += "\n}\n";
        Put(text, out_);
        return whole;
    }

  private:
    std::string root_;
    FILE* out_;
    // Both spools hold finished items with their separators but without the array's brackets,
    // which End writes around them.
    ReportSpool shops_;
    ReportSpool findings_;
    bool findingsEmpty_ = true;
};

}  // namespace

std::unique_ptr<TreeReport> JsonTreeReport(const std::string& root, FILE* out, const ReportContext&) {
    return std::make_unique<JsonTree>(root, out);
}

// Builds the whole report in memory before printing, unlike the tree's report. Its findings carry
// no "shop" key, as there is just one check.
void PrintJson(const CheckResult& result, FILE* out, const ReportContext&) {
    Json deliveries = Json::Array();
    Json findings = Json::Array();
    for (const DeliveryResult& delivery : result.deliveries) {
        deliveries.Push(DeliveryJson(delivery));
        for (const Finding* finding : delivery.AllFindings())
            findings.Push(FindingJson(*finding, result.folders));
    }
    for (const Finding& finding : result.history) findings.Push(FindingJson(finding, result.folders));
    Json top = Json::Object();
    top.Add("tool", Text("velmora-check")).Add("format", Json::Number(kJsonFormat));
    top.Add("status", Text(StatusName(result.Status()))).Add("exitStatus", Json::Number(result.Status()));
    top.Add("problems", Json::Number(result.Problems())).Add("warnings", Json::Number(result.Warnings()));
    top.Add("deliveries", std::move(deliveries)).Add("findings", std::move(findings));
    std::string text;
    Dump(top, 0, &text);
    // Dump ends at the closing brace, so the last line end is added here.
    Put(text + "\n", out);
}

}  // namespace exportcheck
