// The text report of a check (see check_report.h).
#include <cinttypes>
#include <map>
#include <memory>
#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include "tools/check/check_report.h"
#include "tools/check/export_check.h"
#include "tools/check/report_spool.h"

namespace exportcheck {

namespace {

// A count with its noun, in the singular for one.
std::string Count(int64_t n, const char* noun, const char* plural = nullptr) {
    if (n == 1) return "1 " + std::string(noun);
    return std::to_string(n) + " " + (plural != nullptr ? plural : std::string(noun) + "s");
}

// How a finding of a file is introduced: damage as a problem.
const char* Label(Severity severity) {
    switch (severity) {
        case Severity::kDamage:
            return "problem: ";
        case Severity::kWarning:
            return "warning: ";
        default:
            return "note: ";
    }
}

const char* SeverityWord(Severity severity) {
    switch (severity) {
        case Severity::kDamage:
            return "damage: ";
        case Severity::kWarning:
            return "warning: ";
        default:
            return "note: ";
    }
}

// A line as it is shown: control bytes (from folder names and other outside text)
// escaped as \xNN, so that none reaches a terminal raw, the C1 controls of UTF-8
// (U+0080 to U+009F) too.
std::string Shown(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) < 0xA0 &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80;
        if (byte >= 0x20 && byte != 0x7F && !c1) {
            out += text[i];
            continue;
        }
        const unsigned value = c1 ? static_cast<unsigned char>(text[++i]) : byte;
        char escape[8];
        snprintf(escape, sizeof(escape), "\\x%02X", value);
        out += escape;
    }
    return out;
}

// Appends lines with an indent of `depth` steps of two spaces.
class Printer {
  public:
    Printer(std::string* out, int depth) : out_(out), depth_(depth) {}
    void Line(int extra, const std::string& text) const {
        out_->append(static_cast<size_t>(2 * (depth_ + extra)), ' ');
        *out_ += Shown(text);
        *out_ += '\n';
    }

  private:
    std::string* out_;
    int depth_;
};

// A file's findings: the problems up to the bound, then the rest counted; warnings and
// notes after them. What cannot be read is said in the file's summary.
void PrintFindings(const Printer& p, const std::vector<Finding>& findings,
                   const std::vector<std::string>& folders) {
    size_t listed = 0;
    int64_t left = 0;
    for (const Finding& finding : findings) {
        if (finding.kind == Kind::unreadable || finding.severity() != Severity::kDamage) continue;
        if (listed == kMaxListedProblems) {
            ++left;
            continue;
        }
        ++listed;
        const std::string at = finding.line > 0 ? "line " + std::to_string(finding.line) + ": " : "";
        p.Line(1, Label(finding.severity()) + at + Sentence(finding, folders));
    }
    if (left > 0) {
        p.Line(1, "... and " + Count(left, "more problem") +
                      " not listed here (--format json or csv lists them all)");
    }
    for (const Finding& finding : findings) {
        if (finding.severity() == Severity::kDamage) continue;
        const std::string at = finding.line > 0 ? "line " + std::to_string(finding.line) + ": " : "";
        p.Line(1, Label(finding.severity()) + at + Sentence(finding, folders));
    }
}

void PrintOptions(const Printer& p, const OptionsResult& options, const std::vector<std::string>& folders) {
    if (!options.present) return;
    if (options.unreadable()) {
        p.Line(0, "Velmora.dat: cannot be read: " + *options.unreadable());
        return;
    }
    p.Line(0, "Velmora.dat: " + std::to_string(options.bytes) + " bytes");
    PrintFindings(p, options.findings, folders);
    if (options.complete) {
        p.Line(1, "EanOnly " + std::to_string(options.eanOnly) + (options.eanOnly != 0 ? " (on)" : " (off)") +
                      ", SalesLineCounter " + std::to_string(options.salesLineCounter) +
                      ", InventoryLineCounter " + std::to_string(options.inventoryLineCounter) +
                      ", JBA number " + Quoted(options.jbaNumber));
    }
}

std::string FileSummary(const ExportFileResult& file) {
    if (file.unreadable()) return file.name + ": cannot be read: " + *file.unreadable();
    std::string summary = file.name + ": " + Count(file.dataLines, "data line") + ", ";
    if (!file.firstNumber) return summary + "no numbered lines";
    return summary + "numbers " + NumberText(*file.firstNumber) + " to " + NumberText(*file.lastNumber);
}

void PrintSales(const Printer& p, const ExportFileResult& file, bool totals,
                const std::vector<std::string>& folders) {
    if (!file.present) return;
    p.Line(0, FileSummary(file));
    PrintFindings(p, file.findings, folders);
    if (!totals || file.byDate.empty()) return;
    p.Line(1, "totals by document date:");
    auto row = [&](const std::string& label, const DateTotal& t) {
        p.Line(2, label + ": " + Count(t.lines, "line") + ", quantity " + std::to_string(t.quantity) +
                      ", amount " + std::to_string(t.amount));
    };
    for (const auto& [date, total] : file.byDate) row(date, total);
    row("all dates", file.allDates);
}

void PrintInventory(const Printer& p, const ExportFileResult& file, bool totals,
                    const std::vector<std::string>& folders) {
    if (!file.present) return;
    p.Line(0, FileSummary(file));
    PrintFindings(p, file.findings, folders);
    if (!totals || file.byEan.empty()) return;
    p.Line(1, "stock by EAN" + (file.firstDate ? " on " + *file.firstDate : std::string()) + ":");
    for (const auto& [ean, total] : file.byEan) {
        p.Line(2, (ean.empty() ? std::string("(no EAN)") : Quoted(ean)) + ": " + Count(total.lines, "line") +
                      ", stock " + std::to_string(total.stock));
    }
}

// One delivery; the totals only where it is the only one.
void PrintDelivery(const Printer& p, const DeliveryResult& delivery, bool totals,
                   const std::vector<std::string>& folders) {
    if (delivery.unreadable()) {
        p.Line(0, delivery.folder + ": " + *delivery.unreadable());
        return;
    }
    for (const Finding& finding : delivery.findings) {
        if (finding.kind == Kind::unreadable) continue;
        p.Line(0, Label(finding.severity()) + Sentence(finding, folders));
    }
    PrintOptions(p, delivery.options, folders);
    PrintSales(p, delivery.sales, totals, folders);
    PrintInventory(p, delivery.inventory, totals, folders);
}

std::string ResultText(int status, int64_t problems, int64_t warnings) {
    if (status == kCheckUnreadable) {
        return "result: a folder or file cannot be read; " +
               (problems > 0 ? "damaged, " + Count(problems, "problem") + " in what could be read"
                             : std::string("nothing damaged in what could be read"));
    }
    if (status == kCheckDamaged) return "result: damaged, " + Count(problems, "problem");
    return "result: undamaged" + (warnings > 0 ? ", " + Count(warnings, "warning") : std::string());
}

// A delivery's own result line in a history.
std::string DeliveryStatus(const DeliveryResult& delivery) {
    std::string text = delivery.Problems() > 0 ? "damaged, " + Count(delivery.Problems(), "problem") : "";
    if (delivery.Unreadable()) {
        text += (text.empty() ? "" : "; ") +
                std::string(delivery.unreadable() ? "cannot be read" : "a file cannot be read");
    }
    return text.empty() ? "undamaged" : text;
}

// One shop's or one command line's check; `depth` steps of indent. A single delivery
// shows its totals where `totals`.
void PrintCheck(const CheckResult& result, std::string* out, int depth, bool totals) {
    const Printer p(out, depth);
    const bool history = result.deliveries.size() > 1;
    // A shop of a tree is introduced by the tree's report.
    if (depth > 0) {
    } else if (history) {
        p.Line(0, "velmora-check: " +
                      Count(static_cast<int64_t>(result.deliveries.size()), "delivery", "deliveries"));
    } else if (!result.deliveries.empty()) {
        p.Line(0, "velmora-check " + result.deliveries[0].folder);
    }
    for (const DeliveryResult& delivery : result.deliveries) {
        if (!history) {
            PrintDelivery(p, delivery, totals, result.folders);
            continue;
        }
        p.Line(0, "delivery " + std::to_string(delivery.index) + ": " + delivery.folder);
        PrintDelivery(Printer(out, depth + 1), delivery, false, result.folders);
        p.Line(1, "delivery " + std::to_string(delivery.index) + ": " + DeliveryStatus(delivery));
    }
    if (history || !result.history.empty()) {
        p.Line(0, std::string("across the deliveries:") + (result.history.empty() ? " nothing found" : ""));
        // Each kind listed up to the bound, the rest counted.
        std::map<std::string, int64_t> shown;
        for (const Finding& finding : result.history) {
            if (++shown[finding.code()] > static_cast<int64_t>(kMaxListedProblems)) continue;
            std::string where = finding.file;
            if (finding.delivery > 0) where += " of " + DeliveryName(finding.delivery, result.folders);
            p.Line(1, SeverityWord(finding.severity()) + (where.empty() ? "" : where + ": ") +
                          Sentence(finding, result.folders, kMaxListedItems));
        }
        for (const auto& [code, count] : shown) {
            if (count > static_cast<int64_t>(kMaxListedProblems)) {
                p.Line(1, "... and " + std::to_string(count - static_cast<int64_t>(kMaxListedProblems)) +
                              " more findings " + code + " (--format json or csv lists them all)");
            }
        }
    }
    p.Line(0, ResultText(result.Status(), result.Problems(), result.Warnings()));
}

// A shop's line of the overview: its deliveries, lines and state, with its first
// damage where it has any.
std::string ShopLine(const ShopResult& shop) {
    const CheckResult& check = shop.check;
    std::string line = "shop " + shop.name + ": " +
                       Count(shop.noDeliveries ? 0 : static_cast<int64_t>(check.deliveries.size()),
                             "delivery", "deliveries") +
                       ", " + Count(shop.Lines(), "line") + ", ";
    const int status = check.Status();
    if (status == kCheckClean) {
        const int64_t warnings = check.Warnings();
        return line + "undamaged" + (warnings > 0 ? ", " + Count(warnings, "warning") : std::string());
    }
    line +=
        status == kCheckUnreadable ? "cannot all be read" : "damaged, " + Count(check.Problems(), "problem");
    if (const Finding* first = shop.FirstDamage(); first != nullptr) {
        std::string where = first->file;
        if (first->delivery > 0)
            where += (where.empty() ? "" : " of ") + DeliveryName(first->delivery, check.folders);
        if (first->line > 0) where += ", line " + std::to_string(first->line);
        line += "; first: " + (where.empty() ? "" : where + ": ") +
                Sentence(*first, check.folders, kMaxListedItems);
    }
    return line;
}

// UTF-8 text in the console's code page (Windows); unchanged where the console has
// none, or has UTF-8, and on every other system.
std::string ConsoleText(const std::string& text) {
#ifdef _WIN32
    const UINT codePage = GetConsoleOutputCP();
    if (codePage == 0 || codePage == CP_UTF8 || text.empty()) return text;
    const int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (wide <= 0) return text;
    std::wstring utf16(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf16.data(), wide);
    const int bytes = WideCharToMultiByte(codePage, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return text;
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, 0, utf16.data(), wide, out.data(), bytes, nullptr, nullptr);
    return out;
#else
    return text;
#endif
}

// Writes report text to `out`: in the console's code page where the context asks for
// it (on Windows), else as the UTF-8 it is.
void Emit(const std::string& text, FILE* out, const ReportContext& context) {
    const std::string shown = context.consoleCodePage ? ConsoleText(text) : text;
    fwrite(shown.data(), 1, shown.size(), out);
}

// A tree's text report: the line per shop kept (the short summary of each), each shop
// that is not undamaged in full spooled until the lines are all known.
class TextTree : public TreeReport {
  public:
    TextTree(std::string root, FILE* out, const ReportContext& context)
        : root_(std::move(root)), out_(out), context_(context) {}
    void Shop(const ShopResult& shop) override {
        std::string line;
        Printer(&line, 0).Line(0, ShopLine(shop));
        lines_.push_back(std::move(line));
        if (shop.check.Status() == kCheckClean) return;
        std::string text;
        Printer(&text, 0).Line(0, "");
        Printer(&text, 0).Line(0, "shop " + shop.name + ":");
        PrintCheck(shop.check, &text, 1, false);
        details_.Write(text);
    }
    bool End(const TreeResult& tree) override {
        std::string text;
        Printer(&text, 0).Line(
            0, "velmora-check: " + Count(static_cast<int64_t>(tree.shops.size()), "shop") + " in " + root_);
        for (const std::string& line : lines_) text += line;
        Emit(text, out_, context_);
        std::vector<std::string>().swap(lines_);
        const bool copied = details_.CopyTo(out_);
        const int status = tree.Status();
        std::string result = ResultText(status, tree.Problems(), tree.Warnings());
        if (status != kCheckClean) {
            result += "; shops: " + std::to_string(tree.ShopsWithStatus(kCheckDamaged)) + " damaged, " +
                      std::to_string(tree.ShopsWithStatus(kCheckUnreadable)) + " cannot all be read, " +
                      std::to_string(tree.ShopsWithStatus(kCheckClean)) + " undamaged";
        }
        text.clear();
        Printer(&text, 0).Line(0, result);
        Emit(text, out_, context_);
        return copied;
    }

  private:
    std::string root_;
    FILE* out_;
    ReportContext context_;
    std::vector<std::string> lines_;
    ReportSpool details_;
};

}  // namespace

void PrintText(const CheckResult& result, FILE* out, const ReportContext& context) {
    std::string text;
    PrintCheck(result, &text, 0, true);
    Emit(text, out, context);
}

std::unique_ptr<TreeReport> TextTreeReport(const std::string& root, FILE* out, const ReportContext& context) {
    return std::make_unique<TextTree>(root, out, context);
}

}  // namespace exportcheck
