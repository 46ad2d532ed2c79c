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
#include "tools/check/host_text.h"
#include "tools/check/report_spool.h"

namespace exportcheck {

namespace {

// A noun in English (one, more) and in Polish (one; two to four; five and more, as
// Polish counts: 2-4, 22-24 ... but 12-14 take the third form).
struct Noun {
    const char* one;
    const char* many;
    const char* plOne;
    const char* plFew;
    const char* plMany;
};
constexpr Noun kProblem = {"problem", "problems", "problem", "problemy", "problem\xC3\xB3w" /* problemów */};
constexpr Noun kDataLine = {"data line", "data lines", "wiersz danych", "wiersze danych", "wierszy danych"};
constexpr Noun kLine = {"line", "lines", "wiersz", "wiersze", "wierszy"};
// The literals are split after \xBC because a hex escape takes in every hex digit that follows it,
// and the "e" of the next letters is one.
constexpr Noun kWarning = {"warning", "warnings",
                           "ostrze\xC5\xBC"
                           "enie",
                           "ostrze\xC5\xBC"
                           "enia",
                           "ostrze\xC5\xBC"
                           "e\xC5\x84" /* ostrzeżeń */};
constexpr Noun kDelivery = {"delivery", "deliveries", "dostawa", "dostawy", "dostaw"};
constexpr Noun kShop = {"shop", "shops", "sklep", "sklepy", "sklep\xC3\xB3w" /* sklepów */};

// The words of the text report in its language, and the deliveries' folders.
struct Voice {
    // A reference: the vector of folders must outlive the Voice.
    const std::vector<std::string>& folders;
    Language language;

    std::string Say(const char* english, const char* polish) const {
        return language == Language::kPolish ? polish : english;
    }
    // A count with its noun.
    std::string Count(int64_t n, const Noun& noun) const {
        const char* word = n == 1 ? noun.one : noun.many;
        if (language == Language::kPolish) {
            const int64_t tens = n % 100;
            // The last digit chooses the form, except for 12 to 14 in the last two digits: 22
            // takes plFew, while 12 and 112 take plMany. 0, 5 and 21 take plMany too, and only 1
            // itself takes plOne.
            const bool few = n % 10 >= 2 && n % 10 <= 4 && (tens < 12 || tens > 14);
            word = n == 1 ? noun.plOne : few ? noun.plFew : noun.plMany;
        }
        return std::to_string(n) + " " + word;
    }
    std::string Sentence(const Finding& finding) const {
        // Qualified, because the member of the same name hides the free function here.
        return exportcheck::Sentence(finding, folders, kMaxListedItems, language);
    }
    std::string Delivery(int index) const { return DeliveryName(index, folders, language); }
    std::string Line(int64_t line) const { return Say("line ", "wiersz ") + std::to_string(line); }
    // How a finding is introduced: damage as a problem in a file, as damage across the
    // deliveries.
    std::string Label(Severity severity, bool across) const {
        switch (severity) {
            case Severity::kDamage:
                // The Polish word for a problem is the same as the English one, so both texts are
                // equal.
                return across ? Say("damage: ", "uszkodzenie: ") : Say("problem: ", "problem: ");
            case Severity::kWarning:
                return Say("warning: ",
                           "ostrze\xC5\xBC"
                           "enie: ");
            default:
                return Say("note: ", "uwaga: ");
        }
    }
};

// A line as it is shown: control bytes (from folder names and other outside text)
// escaped as \xNN, so that none reaches a terminal raw, the C1 controls of UTF-8
// (U+0080 to U+009F) too.
std::string Shown(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        // In UTF-8 the C1 controls are the byte C2 followed by 80 to 9F. Other letters that start
        // with C2 have a second byte of A0 or more and pass unchanged, as do the Polish letters,
        // which start with other bytes.
        const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) < 0xA0 &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80;
        if (byte >= 0x20 && byte != 0x7F && !c1) {
            out += text[i];
            continue;
        }
        // Steps over the second byte of a C1 control, so that the pair gives one escape: C2 85
        // becomes \x85. A line break inside a name becomes \x0A and cannot start a new line of the
        // report.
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
        // Depth 1 and extra 1 give four spaces. The indent and the line break are added outside
        // Shown(), which would escape the line break.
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
void PrintFindings(const Printer& p, const std::vector<Finding>& findings, const Voice& v) {
    size_t listed = 0;
    int64_t left = 0;
    for (const Finding& finding : findings) {
        // Warnings and notes wait for the second loop, so that they come after the problems
        // whatever their place in the list.
        if (finding.kind == Kind::unreadable || finding.severity() != Severity::kDamage) continue;
        // Counting goes on past the bound, so that the closing line can give the number left out:
        // three problems beyond the bound give "... and 3 more problems".
        if (listed == kMaxListedProblems) {
            ++left;
            continue;
        }
        ++listed;
        const std::string at = finding.line > 0 ? v.Line(finding.line) + ": " : "";
        p.Line(1, v.Label(finding.severity(), false) + at + v.Sentence(finding));
    }
    if (left > 0) {
        const std::string english = "... and " + std::to_string(left) + " more problem" +
                                    (left == 1 ? "" : "s") +
                                    " not listed here (--format json or csv lists them all)";
        const std::string polish =
            "... i jeszcze " + v.Count(left, kProblem) +
            " niewymienionych tutaj (wszystkie podaje --format json lub csv)" /* niewymienionych tutaj
                                                                                 (wszystkie podaje --format
                                                                                 json lub csv) */
            ;
        p.Line(1, v.Say(english.c_str(), polish.c_str()));
    }
    // No bound applies here: warnings and notes are listed in full.
    for (const Finding& finding : findings) {
        if (finding.severity() == Severity::kDamage) continue;
        const std::string at = finding.line > 0 ? v.Line(finding.line) + ": " : "";
        p.Line(1, v.Label(finding.severity(), false) + at + v.Sentence(finding));
    }
}

// A missing file prints nothing, and one that cannot be read prints its reason and nothing more.
void PrintOptions(const Printer& p, const OptionsResult& options, const Voice& v) {
    if (!options.present) return;
    if (options.unreadable()) {
        p.Line(
            0,
            "Velmora.dat: " +
                v.Say("cannot be read: ", "nie mo\xC5\xBCna odczyta\xC4\x87: " /* nie można odczytać:  */) +
                (v.language == Language::kPolish ? PolishOf(*options.unreadable()) : *options.unreadable()));
        return;
    }
    p.Line(0,
           "Velmora.dat: " + std::to_string(options.bytes) + v.Say(" bytes", " bajt\xC3\xB3w" /*  bajtów */));
    PrintFindings(p, options.findings, v);
    // The option values are shown only where the result is marked complete; the size and the
    // findings are shown either way.
    if (options.complete) {
        p.Line(1, "EanOnly " + std::to_string(options.eanOnly) +
                      (options.eanOnly != 0 ? v.Say(" (on)",
                                                    " (w\xC5\x82\xC4\x85"
                                                    "czone)")
                                            : v.Say(" (off)",
                                                    " (wy\xC5\x82\xC4\x85"
                                                    "czone)")) +
                      ", SalesLineCounter " + std::to_string(options.salesLineCounter) +
                      ", InventoryLineCounter " + std::to_string(options.inventoryLineCounter) +
                      v.Say(", JBA number ", ", numer JBA ") + Quoted(options.jbaNumber));
    }
}

std::string FileSummary(const ExportFileResult& file, const Voice& v) {
    if (file.unreadable()) {
        return file.name + ": " +
               v.Say("cannot be read: ", "nie mo\xC5\xBCna odczyta\xC4\x87: " /* nie można odczytać:  */) +
               (v.language == Language::kPolish ? PolishOf(*file.unreadable()) : *file.unreadable());
    }
    std::string summary = file.name + ": " + v.Count(file.dataLines, kDataLine) + ", ";
    // firstNumber decides for both ends of the range, so lastNumber must be set whenever
    // firstNumber is.
    if (!file.firstNumber) return summary + v.Say("no numbered lines", "brak numerowanych wierszy");
    return summary + v.Say("numbers ", "numery ") + NumberText(*file.firstNumber) + v.Say(" to ", " do ") +
           NumberText(*file.lastNumber);
}

// Summary, findings, then totals. A missing file prints nothing; a file without totals by date
// ends after its findings, even where totals are asked for.
void PrintSales(const Printer& p, const ExportFileResult& file, bool totals, const Voice& v) {
    if (!file.present) return;
    p.Line(0, FileSummary(file, v));
    PrintFindings(p, file.findings, v);
    if (!totals || file.byDate.empty()) return;
    p.Line(1, v.Say("totals by document date:",
                    "sumy wed\xC5\x82ug daty dokumentu:" /* sumy według daty dokumentu: */));
    // Used for the dates and for the sum over all of them, so that both kinds of row have the same
    // form.
    auto row = [&](const std::string& label, const DateTotal& t) {
        p.Line(2, label + ": " + v.Count(t.lines, kLine) +
                      v.Say(", quantity ", ", ilo\xC5\x9B\xC4\x87 " /* , ilość  */) +
                      std::to_string(t.quantity) + v.Say(", amount ", ", kwota ") + std::to_string(t.amount));
    };
    for (const auto& [date, total] : file.byDate) row(date, total);
    row(v.Say("all dates", "wszystkie daty"), file.allDates);
}

void PrintInventory(const Printer& p, const ExportFileResult& file, bool totals, const Voice& v) {
    if (!file.present) return;
    p.Line(0, FileSummary(file, v));
    PrintFindings(p, file.findings, v);
    if (!totals || file.byEan.empty()) return;
    // The date is added only where the file gave one; otherwise the heading ends right after
    // "EAN".
    p.Line(1, v.Say("stock by EAN", "stan wed\xC5\x82ug EAN" /* stan według EAN */) +
                  (file.firstDate ? v.Say(" on ", " na dzie\xC5\x84 " /*  na dzień  */) + *file.firstDate
                                  : std::string()) +
                  ":");
    for (const auto& [ean, total] : file.byEan) {
        // Lines without an EAN share one total under an empty key, which is shown in words instead
        // of as an empty quoted text.
        p.Line(2, (ean.empty() ? v.Say("(no EAN)", "(bez EAN)") : Quoted(ean)) + ": " +
                      v.Count(total.lines, kLine) + v.Say(", stock ", ", stan ") +
                      std::to_string(total.stock));
    }
}

// One delivery; the totals only where it is the only one.
void PrintDelivery(const Printer& p, const DeliveryResult& delivery, bool totals, const Voice& v) {
    // Where the delivery as a whole cannot be read, its reason is the only line and its files are
    // not shown.
    if (delivery.unreadable()) {
        p.Line(0, delivery.folder + ": " +
                      (v.language == Language::kPolish ? PolishOf(*delivery.unreadable())
                                                       : *delivery.unreadable()));
        return;
    }
    // Findings of the delivery itself stand above its files, at the same indent as the file
    // summaries.
    for (const Finding& finding : delivery.findings) {
        if (finding.kind == Kind::unreadable) continue;
        p.Line(0, v.Label(finding.severity(), false) + v.Sentence(finding));
    }
    PrintOptions(p, delivery.options, v);
    PrintSales(p, delivery.sales, totals, v);
    PrintInventory(p, delivery.inventory, totals, v);
}

std::string ResultText(int status, int64_t problems, int64_t warnings, const Voice& v) {
    // Tested first, because a check with something unreadable can have damage too, and both must
    // be said: 2 problems give "result: a folder or file cannot be read; damaged, 2 problems in
    // what could be read".
    if (status == kCheckUnreadable) {
        return v.Say("result: a folder or file cannot be read; ",
                     "wynik: nie mo\xC5\xBCna odczyta\xC4\x87 folderu lub pliku; " /* wynik: nie można odczytać folderu lub pliku;  */) +
               (problems > 0 ? v.Say("damaged, ", "uszkodzone, ") + v.Count(problems, kProblem) +
                                   v.Say(" in what could be read", " w tym, co da\xC5\x82o si\xC4\x99 odczyta\xC4\x87" /*  w tym, co dało się odczytać */)
                             : v.Say("nothing damaged in what could be read",
                                     "nic nie jest uszkodzone w tym, co da\xC5\x82o si\xC4\x99 odczyta\xC4\x87" /* nic nie jest uszkodzone w tym, co dało się odczytać */));
    }
    if (status == kCheckDamaged)
        return v.Say("result: damaged, ", "wynik: uszkodzone, ") + v.Count(problems, kProblem);
    // Warnings leave the result undamaged and are counted only here, not in the results above.
    return v.Say("result: undamaged", "wynik: bez uszkodze\xC5\x84" /* wynik: bez uszkodzeń */) +
           (warnings > 0 ? ", " + v.Count(warnings, kWarning) : std::string());
}

// A delivery's own result line in a history.
std::string DeliveryStatus(const DeliveryResult& delivery, const Voice& v) {
    std::string text = delivery.Problems() > 0
                           ? v.Say("damaged, ", "uszkodzona, ") + v.Count(delivery.Problems(), kProblem)
                           : "";
    // Unreadable() also holds where only a file of the delivery cannot be read; unreadable() gives
    // the delivery's own reason and tells the two apart. With damage as well, the text reads
    // "damaged, 2 problems; a file cannot be read".
    if (delivery.Unreadable()) {
        text += (text.empty() ? "" : "; ") +
                (delivery.unreadable()
                     ? v.Say("cannot be read",
                             "nie mo\xC5\xBCna jej odczyta\xC4\x87" /* nie można jej odczytać */)
                     : v.Say("a file cannot be read",
                             "nie mo\xC5\xBCna odczyta\xC4\x87 pliku" /* nie można odczytać pliku */));
    }
    // No text so far means neither damage nor anything unreadable.
    return text.empty() ? v.Say("undamaged", "bez uszkodze\xC5\x84" /* bez uszkodzeń */) : text;
}

// One shop's or one command line's check; `depth` steps of indent. A single delivery
// shows its totals where `totals`.
void PrintCheck(const CheckResult& result, std::string* out, int depth, bool totals, Language language) {
    // One delivery is printed directly at `depth`. Several each get a heading, their details one
    // step deeper and a status line; the findings across them and the result follow. The text is
    // appended to `out`, so the caller decides where it goes.
    const Voice v{result.folders, language};
    const Printer p(out, depth);
    const bool history = result.deliveries.size() > 1;
    // A shop of a tree is introduced by the tree's report.
    if (depth > 0) {
    } else if (history) {
        p.Line(0, "velmora-check: " + v.Count(static_cast<int64_t>(result.deliveries.size()), kDelivery));
    } else if (!result.deliveries.empty()) {
        p.Line(0, "velmora-check " + result.deliveries[0].folder);
    }
    const std::string delivery = v.Say("delivery ", "dostawa ");
    for (const DeliveryResult& one : result.deliveries) {
        if (!history) {
            PrintDelivery(p, one, totals, v);
            continue;
        }
        p.Line(0, delivery + std::to_string(one.index) + ": " + one.folder);
        // Totals are left out in a history, whatever the caller asked for.
        PrintDelivery(Printer(out, depth + 1), one, false, v);
        p.Line(1, delivery + std::to_string(one.index) + ": " + DeliveryStatus(one, v));
    }
    // A history has this section even when nothing was found, to say so; a single delivery has it
    // only where there are findings to list.
    if (history || !result.history.empty()) {
        p.Line(0, v.Say("across the deliveries:",
                        "mi\xC4\x99"
                        "dzy dostawami:") +
                      (result.history.empty() ? v.Say(" nothing found", " nic nie znaleziono") : ""));
        // Each kind listed up to the bound, the rest counted.
        std::map<std::string, int64_t> shown;
        for (const Finding& finding : result.history) {
            // Counts every finding by its code before comparing, so the map ends with full counts.
            // The bound holds for each code on its own, so many findings of one kind cannot crowd
            // out another.
            if (++shown[finding.code()] > static_cast<int64_t>(kMaxListedProblems)) continue;
            std::string where = finding.file;
            if (finding.delivery > 0) where += v.Say(" of ", ", ") + v.Delivery(finding.delivery);
            p.Line(1, v.Label(finding.severity(), true) + (where.empty() ? "" : where + ": ") +
                          v.Sentence(finding));
        }
        // The map is sorted, so the closing lines come in the order of the codes. With 4 findings
        // more than the bound, the line says "... and 4 more findings" and the code.
        for (const auto& [code, count] : shown) {
            if (count > static_cast<int64_t>(kMaxListedProblems)) {
                p.Line(1, v.Say("... and ", "... i jeszcze ") +
                              std::to_string(count - static_cast<int64_t>(kMaxListedProblems)) +
                              v.Say(" more findings ", " innych ustale\xC5\x84 " /*  innych ustaleń  */) +
                              code +
                              v.Say(" (--format json or csv lists them all)",
                                    " (wszystkie podaje --format json lub csv)"));
            }
        }
    }
    p.Line(0, ResultText(result.Status(), result.Problems(), result.Warnings(), v));
}

// A shop's line of the overview: its deliveries, lines and state, with its first
// damage where it has any.
std::string ShopLine(const ShopResult& shop, Language language) {
    // Reads the full check and not the summary, so it must run before the shop's check is emptied.
    const CheckResult& check = shop.check;
    const Voice v{check.folders, language};
    std::string line =
        v.Say("shop ", "sklep ") + shop.name + ": " +
        v.Count(shop.noDeliveries ? 0 : static_cast<int64_t>(check.deliveries.size()), kDelivery) + ", " +
        v.Count(shop.Lines(), kLine) + ", ";
    const int status = check.Status();
    if (status == kCheckClean) {
        const int64_t warnings = check.Warnings();
        return line + v.Say("undamaged", "bez uszkodze\xC5\x84" /* bez uszkodzeń */) +
               (warnings > 0 ? ", " + v.Count(warnings, kWarning) : std::string());
    }
    line += status == kCheckUnreadable
                ? v.Say("cannot all be read",
                        "nie wszystko mo\xC5\xBCna odczyta\xC4\x87" /* nie wszystko można odczytać */)
                : v.Say("damaged, ", "uszkodzony, ") + v.Count(check.Problems(), kProblem);
    if (const Finding* first = shop.FirstDamage(); first != nullptr) {
        std::string where = first->file;
        // A delivery number or line number of 0 means that the finding has none, and that part is
        // left out.
        if (first->delivery > 0)
            where += (where.empty() ? "" : v.Say(" of ", ", ")) + v.Delivery(first->delivery);
        if (first->line > 0) where += ", " + v.Line(first->line);
        line += v.Say("; first: ", "; pierwsze: ") + (where.empty() ? "" : where + ": ") + v.Sentence(*first);
    }
    return line;
}

}  // namespace

// Converts by way of UTF-16, since Windows has no direct conversion between two code pages. Each
// step calls the function twice, first for the size and then to fill the buffer.
std::string InCodePage(const std::string& text, unsigned codePage) {
#ifdef _WIN32
    // Code page 0 and UTF-8 need no conversion, and the Windows call fails on a length of 0, so
    // empty text must not reach it.
    if (codePage == 0 || codePage == CP_UTF8 || text.empty()) return text;
    const int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // Where a conversion fails, the UTF-8 text is returned as it came, so that the report is not
    // lost.
    if (wide <= 0) return text;
    std::wstring utf16(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf16.data(), wide);
    // Letters that the code page lacks are replaced by a similar one or its default character, so
    // the text may not convert back to the same UTF-8.
    const int bytes = WideCharToMultiByte(codePage, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return text;
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, 0, utf16.data(), wide, out.data(), bytes, nullptr, nullptr);
    return out;
#else
    (void)codePage;
    return text;
#endif
}

namespace {

// UTF-8 text in the console's code page (Windows); unchanged on every other system.
std::string ConsoleText(const std::string& text) {
#ifdef _WIN32
    // GetConsoleOutputCP() returns 0 where it fails, for example without a console; InCodePage
    // then leaves the text unchanged.
    return InCodePage(text, GetConsoleOutputCP());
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
    // `out` is borrowed: it must stay open until End() has run, and closing it is left to the
    // caller.
    TextTree(std::string root, FILE* out, const ReportContext& context)
        : root_(std::move(root)), out_(out), context_(context) {}
    // Takes all it needs from the shop as text before it returns, since CheckShops empties the
    // check right after the callback. Shops appear in the order of these calls.
    void Shop(const ShopResult& shop) override {
        std::string line;
        Printer(&line, 0).Line(0, ShopLine(shop, context_.language));
        lines_.push_back(std::move(line));
        // An undamaged shop has its line and no details, even where it has warnings; the line
        // gives their number.
        if (shop.check.Status() == kCheckClean) return;
        std::string text;
        Printer(&text, 0).Line(0, "");
        Printer(&text, 0).Line(
            0, Voice{shop.check.folders, context_.language}.Say("shop ", "sklep ") + shop.name + ":");
        // Depth 1 indents the details below the heading just written and keeps PrintCheck from
        // adding its own.
        PrintCheck(shop.check, &text, 1, false, context_.language);
        details_.Write(text);
    }
    // Called once, after the last Shop(): the headline with the number of shops, the line per
    // shop, the details, then the result. The numbers come from the tree's summaries, as the
    // checks are empty by now.
    bool End(const TreeResult& tree) override {
        std::string text;
        // Named, because Voice keeps a reference and a temporary vector would be gone after the
        // next line. No delivery is named here, so it can stay empty.
        const std::vector<std::string> none;
        const Voice v{none, context_.language};
        Printer(&text, 0).Line(0,
                               "velmora-check: " + v.Count(static_cast<int64_t>(tree.shops.size()), kShop) +
                                   v.Say(" in ", " w ") + root_);
        // Appended as they are: each line went through Printer in Shop() and ends with its line
        // break, which a second pass would escape.
        for (const std::string& line : lines_) text += line;
        Emit(text, out_, context_);
        // Swapping with an empty vector gives the memory back at once; clear() would keep the
        // capacity.
        std::vector<std::string>().swap(lines_);
        // A failure does not stop the report: the result line is still written, and the caller
        // learns of it from the return value.
        const bool copied = details_.CopyTo(out_);
        const int status = tree.Status();
        std::string result = ResultText(status, tree.Problems(), tree.Warnings(), v);
        // Only a tree that is not clean gets the counts by status: of 5 shops with 1 damaged and 1
        // unreadable, "; shops: 1 damaged, 1 cannot all be read, 3 undamaged".
        if (status != kCheckClean) {
            result += v.Say("; shops: ", "; sklepy: ") + std::to_string(tree.ShopsWithStatus(kCheckDamaged)) +
                      v.Say(" damaged, ", " uszkodzone, ") +
                      std::to_string(tree.ShopsWithStatus(kCheckUnreadable)) +
                      v.Say(" cannot all be read, ", " nie w pe\xC5\x82ni do odczytania, ") +
                      std::to_string(tree.ShopsWithStatus(kCheckClean)) +
                      v.Say(" undamaged", " bez uszkodze\xC5\x84");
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
    // One finished line per shop, undamaged ones included, held until End() because the headline
    // above them needs the number of shops.
    std::vector<std::string> lines_;
    ReportSpool details_;
};

}  // namespace

// Builds the whole report in memory and writes it in one go. Depth 0 adds the heading, and totals
// are asked for, which PrintCheck shows only for a single delivery.
void PrintText(const CheckResult& result, FILE* out, const ReportContext& context) {
    std::string text;
    PrintCheck(result, &text, 0, true, context.language);
    Emit(text, out, context);
}

std::unique_ptr<TreeReport> TextTreeReport(const std::string& root, FILE* out, const ReportContext& context) {
    return std::make_unique<TextTree>(root, out, context);
}

}  // namespace exportcheck
