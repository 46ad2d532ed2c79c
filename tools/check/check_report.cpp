// The text and JSON reports of a check, and the command line (see check_report.h).
#include "tools/check/check_report.h"

#include <cinttypes>
#include <cstring>
#include <map>
#include <utility>

#include "tools/check/export_check.h"

namespace exportcheck {

namespace {

// A count with its noun, in the singular for one.
std::string Count(int64_t n, const char* noun, const char* plural = nullptr) {
    // Zero takes the plural, as in "0 data lines". The plural is the noun plus "s" unless the
    // caller passes one, which irregular nouns need: "delivery" is passed together with
    // "deliveries".
    if (n == 1) return "1 " + std::string(noun);
    return std::to_string(n) + " " + (plural != nullptr ? plural : std::string(noun) + "s");
}

const char* StatusName(int status) {
    switch (status) {
        case kCheckClean:
            return "undamaged";
        case kCheckDamaged:
            return "damaged";
        // The default takes kCheckUnreadable and any status without a case of its own, so an
        // unexpected value is not reported as undamaged.
        default:
            return "unreadable";
    }
}

const char* SeverityName(Severity severity) {
    switch (severity) {
        case Severity::kDamage:
            return "damage";
        case Severity::kWarning:
            return "warning";
        default:
            return "note";
    }
}

// ---------------------------------------------------------------------------------
// Text

// Prints with an indent of `depth` steps of two spaces.
class Printer {
  public:
    Printer(FILE* out, int depth) : out_(out), depth_(depth) {}
    void Line(int extra, const std::string& text) const {
        // The "%*s" pads an empty string to the given width, so the indent needs no buffer of its
        // own: depth 1 and extra 1 give four spaces, and 0 with 0 gives none.
        fprintf(out_, "%*s%s\n", 2 * (depth_ + extra), "", text.c_str());
    }

  private:
    FILE* out_;
    int depth_;
};

// Both lists go one step deeper than the file's own line, which the callers print first at step 0.
void PrintFindings(const Printer& p, const FileFindings& findings) {
    for (const Problem& problem : findings.problems) p.Line(1, "problem: " + problem.text);
    // problemCount can exceed the stored list, and the difference is what was not stored: a count
    // of 45 with 40 stored prints "... and 5 more problems". The size is cast so that the
    // comparison and the subtraction stay signed.
    if (findings.problemCount > static_cast<int64_t>(findings.problems.size())) {
        p.Line(1, "... and " +
                      std::to_string(findings.problemCount - static_cast<int64_t>(findings.problems.size())) +
                      " more problems");
    }
    for (const std::string& note : findings.notes) p.Line(1, "note: " + note);
}

void PrintOptions(const Printer& p, const OptionsResult& options) {
    // A file that is absent prints nothing at all, while one that is present but unreadable gets a
    // line with its reason and no values.
    if (!options.present) return;
    if (options.unreadable) {
        p.Line(0, "Velmora.dat: cannot be read: " + *options.unreadable);
        return;
    }
    p.Line(0, "Velmora.dat: " + std::to_string(options.bytes) + " bytes");
    PrintFindings(p, options.findings);
    // The option values are printed where the result is marked complete; otherwise the size and
    // the findings stand alone.
    if (options.complete) {
        p.Line(1, "EanOnly " + std::to_string(options.eanOnly) + (options.eanOnly != 0 ? " (on)" : " (off)") +
                      ", SalesLineCounter " + std::to_string(options.salesLineCounter) +
                      ", InventoryLineCounter " + std::to_string(options.inventoryLineCounter) +
                      ", JBA number " + Quoted(options.jbaNumber));
    }
}

// The one-line head of a sales or inventory file. The unreadable case comes first, so that no
// counts are printed for a file that could not be read.
std::string FileSummary(const ExportFileResult& file) {
    if (file.unreadable) return file.name + ": cannot be read: " + *file.unreadable;
    std::string summary = file.name + ": " + Count(file.dataLines, "data line") + ", ";
    // lastNumber is dereferenced below on the strength of this test of firstNumber alone, so
    // whoever fills the result must set both or neither.
    if (!file.firstNumber) return summary + "no numbered lines";
    return summary + "numbers " + NumberText(*file.firstNumber) + " to " + NumberText(*file.lastNumber);
}

void PrintSales(const Printer& p, const ExportFileResult& file, bool totals) {
    if (!file.present) return;
    p.Line(0, FileSummary(file));
    PrintFindings(p, file.findings);
    if (!totals || file.byDate.empty()) return;
    p.Line(1, "totals by document date:");
    // One lambda formats the rows of the dates and the closing "all dates" row, so that their
    // columns stay alike. The closing row comes from allDates and is not summed here.
    auto row = [&](const std::string& label, const DateTotal& t) {
        p.Line(2, label + ": " + Count(t.lines, "line") + ", quantity " + std::to_string(t.quantity) +
                      ", amount " + std::to_string(t.amount));
    };
    for (const auto& [date, total] : file.byDate) row(date, total);
    row("all dates", file.allDates);
}

void PrintInventory(const Printer& p, const ExportFileResult& file, bool totals) {
    if (!file.present) return;
    p.Line(0, FileSummary(file));
    PrintFindings(p, file.findings);
    if (!totals || file.byEan.empty()) return;
    // The parentheses around the conditional are needed because + binds tighter than ?:. Without a
    // first date the heading is just "stock by EAN:".
    p.Line(1, "stock by EAN" + (file.firstDate ? " on " + *file.firstDate : std::string()) + ":");
    for (const auto& [ean, total] : file.byEan) {
        // Lines without an EAN are grouped under the empty key, which is given a label here
        // because an empty pair of quotes would be easy to overlook.
        p.Line(2, (ean.empty() ? std::string("(no EAN)") : Quoted(ean)) + ": " + Count(total.lines, "line") +
                      ", stock " + std::to_string(total.stock));
    }
}

// One delivery; the totals only where it is the only one.
void PrintDelivery(const Printer& p, const DeliveryResult& delivery, bool totals) {
    // An unreadable folder ends the delivery's section here: its notes and its three files are not
    // printed.
    if (delivery.unreadable) {
        p.Line(0, delivery.folder + ": " + *delivery.unreadable);
        return;
    }
    for (const std::string& note : delivery.notes) p.Line(0, "note: " + note);
    PrintOptions(p, delivery.options);
    PrintSales(p, delivery.sales, totals);
    PrintInventory(p, delivery.inventory, totals);
}

std::string ResultText(int status, int64_t problems, int64_t warnings) {
    // Unreadable is tested before damaged because both can hold at once; the problems found in
    // what could be read are still counted in the line.
    if (status == kCheckUnreadable) {
        return "result: a folder or file cannot be read (" + Count(problems, "problem") + " in the others)";
    }
    if (status == kCheckDamaged) return "result: damaged, " + Count(problems, "problem");
    // Warnings leave the result at "undamaged" and are merely appended, for example "result:
    // undamaged, 2 warnings".
    return "result: undamaged" + (warnings > 0 ? ", " + Count(warnings, "warning") : std::string());
}

// ---------------------------------------------------------------------------------
// JSON

// A JSON value, built whole and then printed.
struct Json {
    enum class Type { kNull, kNumber, kString, kBool, kArray, kObject };
    Type type = Type::kNull;
    // Holds the value of a number and also of a bool, as 0 or 1.
    int64_t number = 0;
    std::string text;  // a string: its JSON form, quotes included
    std::vector<Json> items;
    // A vector of pairs, not a map, so that the keys are printed in the order they were added. Add
    // does not look for an existing key, so a caller must not add the same one twice.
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
    Json& Add(std::string key, Json value) {
        members.emplace_back(std::move(key), std::move(value));
        // Returning the object itself lets calls be chained, also on a temporary from Object(),
        // which lives until the end of the full expression.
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
    Json j;
    j.type = Json::Type::kString;
    j.text = "\"";
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for
        // control bytes below; as unsigned they reach the last branch, and UTF-8 sequences are
        // copied unchanged.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            j.text += '\\';
            j.text += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            AppendEscape(byte, &j.text);
        } else {
            j.text += c;
        }
    }
    j.text += '"';
    return j;
}

// A JSON string of host text: the Polish letters of the host's code page as their
// letters, every other byte from 0x80 up as the code point of its value.
Json HostText(const std::string& text) {
    // Text("") supplies a value already of the string type; its text is then started again with
    // just the opening quote.
    Json j = Text("");
    j.text = "\"";
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            // ASCII bytes go through Text so that quotes, backslashes and control bytes are
            // escaped by the same rules. Its result has quotes of its own, which the substr drops:
            // a single quote mark comes back as four characters, of which the middle two, \", are
            // kept.
            const std::string one = Text(std::string(1, c)).text;
            j.text += one.substr(1, one.size() - 2);
            continue;
        }
        // A null result means that the byte is not one of the mapped letters; it is then written
        // as an escape, so the output stays valid UTF-8 whatever the host sent.
        if (const char* letter = MazoviaLetter(byte); letter != nullptr) {
            j.text += letter;
        } else {
            AppendEscape(byte, &j.text);
        }
    }
    j.text += '"';
    return j;
}

// A missing value becomes null, which a reader can tell from an empty string or a zero.
Json OptionalText(const std::optional<std::string>& text) { return text ? Text(*text) : Json(); }
Json OptionalNumber(const std::optional<int64_t>& n) { return n ? Json::Number(*n) : Json(); }

Json Texts(const std::vector<std::string>& texts) {
    Json array = Json::Array();
    for (const std::string& text : texts) array.Push(Text(text));
    return array;
}

void AddFindings(const FileFindings& findings, Json* object) {
    Json problems = Json::Array();
    for (const Problem& problem : findings.problems) {
        problems.Push(Json::Object().Add("line", Json::Number(problem.line)).Add("text", Text(problem.text)));
    }
    // The full count goes beside the array because the array holds just the stored problems and
    // can be shorter.
    object->Add("problemCount", Json::Number(findings.problemCount));
    object->Add("problems", std::move(problems));
    object->Add("notes", Texts(findings.notes));
}

Json OptionsJson(const OptionsResult& options) {
    // An absent file is null in its delivery, so the key is there in either case.
    if (!options.present) return Json();
    Json j = Json::Object();
    j.Add("file", Text("Velmora.dat")).Add("unreadable", OptionalText(options.unreadable));
    j.Add("bytes", Json::Number(static_cast<int64_t>(options.bytes)))
        .Add("complete", Json::Bool(options.complete));
    // These four keys are left out, not set to null, where the options are not complete; a reader
    // should look at "complete" first.
    if (options.complete) {
        j.Add("eanOnly", Json::Number(options.eanOnly));
        j.Add("salesLineCounter", Json::Number(options.salesLineCounter));
        j.Add("inventoryLineCounter", Json::Number(options.inventoryLineCounter));
        j.Add("jbaNumber", HostText(options.jbaNumber));
    }
    AddFindings(options.findings, &j);
    return j;
}

Json FileJson(const ExportFileResult& file, bool sales) {
    if (!file.present) return Json();
    Json j = Json::Object();
    j.Add("file", Text(file.name)).Add("unreadable", OptionalText(file.unreadable));
    j.Add("bytes", Json::Number(static_cast<int64_t>(file.bytes)))
        .Add("dataLines", Json::Number(file.dataLines));
    j.Add("firstNumber", OptionalNumber(file.firstNumber)).Add("lastNumber", OptionalNumber(file.lastNumber));
    // Sales get a range of dates; an inventory gets a single "date", taken from the same firstDate
    // field.
    if (sales) {
        j.Add("firstDate", OptionalText(file.firstDate)).Add("lastDate", OptionalText(file.lastDate));
    } else {
        j.Add("date", OptionalText(file.firstDate));
    }
    j.Add("jbaNumber", file.jbaNumber ? HostText(*file.jbaNumber) : Json());
    AddFindings(file.findings, &j);
    // The totals by date are written for sales alone, as an empty array where there are none. An
    // inventory's stock by EAN appears in the text report but not here.
    if (sales) {
        Json totals = Json::Array();
        for (const auto& [date, total] : file.byDate) {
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

Json DeliveryJson(const DeliveryResult& delivery) {
    Json j = Json::Object();
    j.Add("delivery", Json::Number(delivery.index)).Add("folder", Text(delivery.folder));
    j.Add("status", Text(StatusName(delivery.Status()))).Add("problems", Json::Number(delivery.Problems()));
    j.Add("unreadable", OptionalText(delivery.unreadable)).Add("notes", Texts(delivery.notes));
    j.Add("options", OptionsJson(delivery.options));
    j.Add("sales", FileJson(delivery.sales, true));
    j.Add("inventory", FileJson(delivery.inventory, false));
    return j;
}

Json FindingJson(const HistoryFinding& finding) {
    Json j = Json::Object();
    j.Add("kind", Text(finding.kind)).Add("severity", Text(SeverityName(finding.severity)));
    // The fields keep the order in which the finding holds them, and each is written with its own
    // type: integers as JSON numbers, the rest as strings.
    for (const auto& [key, value] : finding.fields) {
        if (const int64_t* n = std::get_if<int64_t>(&value)) {
            j.Add(key, Json::Number(*n));
        } else {
            // The field named "file" is treated as UTF-8 like the folder names; other strings are
            // taken as host text, whose bytes from 0x80 up need converting.
            j.Add(key, key == "file" ? Text(std::get<std::string>(value))
                                     : HostText(std::get<std::string>(value)));
        }
    }
    j.Add("text", Text(finding.text));
    return j;
}

// Prints a value, objects and arrays one member a line.
void Dump(const Json& j, int depth, std::string* out) {
    // `depth` is the level of the line on which the value starts. Its members sit one level deeper
    // and its closing bracket returns to that level: at depth 0 members are indented by two spaces
    // and the bracket by none.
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
            // An empty array is closed on the same line, as an empty object is below.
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
            // Keys are escaped through Text as well. The comma is left out after the last member
            // because JSON allows no trailing one.
            for (size_t i = 0; i < j.members.size(); ++i) {
                *out += indent + Text(j.members[i].first).text + ": ";
                Dump(j.members[i].second, depth + 1, out);
                *out += i + 1 < j.members.size() ? ",\n" : "\n";
            }
            *out += close + "}";
            return;
    }
}

constexpr char kUsage[] =
    "usage: velmora-check [--json] FOLDER...\n"
    "  one folder: checks its export files; several: a shop's deliveries in the order sent\n";

}  // namespace

void PrintText(const CheckResult& result, FILE* out) {
    // More than one delivery switches the layout: each gets a heading, a deeper indent and a
    // closing status line, and the per-date and per-EAN totals are dropped.
    const bool history = result.deliveries.size() > 1;
    if (history) {
        fprintf(out, "velmora-check: %s\n",
                Count(static_cast<int64_t>(result.deliveries.size()), "delivery", "deliveries").c_str());
    } else if (!result.deliveries.empty()) {
        fprintf(out, "velmora-check %s\n", result.deliveries[0].folder.c_str());
    }
    for (const DeliveryResult& delivery : result.deliveries) {
        if (!history) {
            PrintDelivery(Printer(out, 0), delivery, true);
            continue;
        }
        fprintf(out, "delivery %d: %s\n", delivery.index, delivery.folder.c_str());
        PrintDelivery(Printer(out, 1), delivery, false);
        const int status = delivery.Status();
        // The string built for the damaged case is a temporary; its c_str() stays valid because
        // the temporary lives until the whole fprintf call is done.
        fprintf(out, "  delivery %d: %s\n", delivery.index,
                status == kCheckDamaged ? ("damaged, " + Count(delivery.Problems(), "problem")).c_str()
                                        : (status == kCheckClean ? "undamaged" : "cannot be read"));
    }
    int64_t warnings = 0;
    // The section is also printed for a single delivery if it has such findings; with several
    // deliveries it appears even when empty, to say that nothing was found.
    if (history || !result.history.empty()) {
        fprintf(out, "across the deliveries:%s\n", result.history.empty() ? " nothing found" : "");
        // Each kind listed up to the bound, the rest counted (the JSON report lists all).
        std::map<std::string, int64_t> shown;
        for (const HistoryFinding& finding : result.history) {
            // The counter is raised before the test, so findings that are skipped are counted too.
            // With 43 of one kind, 40 are printed and the loop below reports 3 more.
            if (++shown[finding.kind] > static_cast<int64_t>(kMaxListedProblems)) continue;
            fprintf(out, "  %s: %s\n", SeverityName(finding.severity), finding.text.c_str());
        }
        for (const auto& [kind, count] : shown) {
            if (count > static_cast<int64_t>(kMaxListedProblems)) {
                fprintf(out, "  ... and %" PRId64 " more findings of the kind %s\n",
                        count - static_cast<int64_t>(kMaxListedProblems), kind.c_str());
            }
        }
    }
    // A separate pass over every finding, so that the result line also counts the warnings left
    // out of the listing above.
    for (const HistoryFinding& finding : result.history)
        warnings += finding.severity == Severity::kWarning ? 1 : 0;
    fprintf(out, "%s\n", ResultText(result.Status(), result.Problems(), warnings).c_str());
}

void PrintJson(const CheckResult& result, FILE* out) {
    Json deliveries = Json::Array();
    for (const DeliveryResult& delivery : result.deliveries) deliveries.Push(DeliveryJson(delivery));
    Json history = Json::Array();
    for (const HistoryFinding& finding : result.history) history.Push(FindingJson(finding));
    Json top = Json::Object();
    top.Add("tool", Text("velmora-check")).Add("format", Json::Number(1));
    // "exitStatus" is the same number that RunCheckCommand returns for this result, and "status"
    // is its name.
    top.Add("status", Text(StatusName(result.Status()))).Add("exitStatus", Json::Number(result.Status()));
    top.Add("problems", Json::Number(result.Problems()));
    top.Add("deliveries", std::move(deliveries)).Add("history", std::move(history));
    std::string text;
    // The whole document is built in memory and written with one call, so memory use grows with
    // the number of findings.
    Dump(top, 0, &text);
    fprintf(out, "%s\n", text.c_str());
}

int RunCheckCommand(const std::vector<std::string>& arguments, FILE* out, FILE* err) {
    bool json = false;
    // Cleared by "--", after which each argument is a folder, even one that begins with a dash or
    // a second "--".
    bool options = true;
    std::vector<std::string> folders;
    for (const std::string& argument : arguments) {
        if (options && argument == "--") {
            options = false;
        } else if (options && argument == "--json") {
            // The flag may stand before, between or after the folders, since the format is chosen
            // once the loop is done.
            json = true;
        } else if (options && (argument == "--help" || argument == "-h")) {
            // Help is requested output, so it goes to `out` with the success status, and later
            // arguments are not looked at. Usage errors go to `err`.
            fputs(kUsage, out);
            return kCheckClean;
        } else if (options && argument.size() > 1 && argument[0] == '-') {
            fprintf(err, "velmora-check: unknown option %s\n%s", argument.c_str(), kUsage);
            return kCheckUnreadable;
        } else {
            folders.push_back(argument);
        }
    }
    // Running without folders is a usage error and shares its status with an unreadable folder, so
    // a calling script cannot tell the two apart by the number alone.
    if (folders.empty()) {
        fputs(kUsage, err);
        return kCheckUnreadable;
    }
    const CheckResult result = CheckDeliveries(folders);
    if (json) {
        PrintJson(result, out);
    } else {
        PrintText(result, out);
    }
    // The status comes from the findings and does not depend on the format chosen.
    return result.Status();
}

}  // namespace exportcheck
