// The export file checker (see export_check.h): the line parsers, the file walk, the
// running numbers, the EAN test through the module's own code, and the report.
#include "hostsim/check/export_check.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "contracts/report_options.h"
#include "framework/host_entries.h"
#include "report/ean.h"
#include "report/export_lines.h"
#include "report/options_dialog.h"

namespace exportcheck {

namespace {

using exportfile::kInventoryColumns;
using exportfile::kSalesColumns;

// Positions of the columns in exportfile::kSalesColumns and kInventoryColumns.
enum SalesColumn {
    kSalesType,
    kSalesDate,
    kSalesDocument,
    kSalesEan,
    kSalesSign,
    kSalesQuantity,
    kSalesAmount,
    kSalesJba,
    kSalesYear,
    kSalesLineNumber,
};
enum InventoryColumn {
    kInventoryType,
    kInventoryEan,
    kInventoryStock,
    kInventoryYear,
    kInventoryLineNumber,
    kInventoryJba,
    kInventoryDate,
};
static_assert(sizeof(kSalesColumns) / sizeof(kSalesColumns[0]) == kSalesLineNumber + 1);
static_assert(sizeof(kInventoryColumns) / sizeof(kInventoryColumns[0]) == kInventoryDate + 1);

// Nominal widths, from the module's own column tables.
constexpr size_t kTypeWidth = kSalesColumns[kSalesType].width;
constexpr size_t kDateWidth = kSalesColumns[kSalesDate].width;
constexpr size_t kDocumentWidth = kSalesColumns[kSalesDocument].width;
constexpr size_t kEanWidth = kSalesColumns[kSalesEan].width;
constexpr size_t kQuantityWidth = kSalesColumns[kSalesQuantity].width;
constexpr size_t kAmountWidth = kSalesColumns[kSalesAmount].width;
constexpr size_t kSalesJbaWidth = kSalesColumns[kSalesJba].width;
constexpr size_t kLineNumberWidth = kSalesColumns[kSalesLineNumber].width;
constexpr size_t kStockWidth = kInventoryColumns[kInventoryStock].width;
constexpr size_t kInventoryJbaWidth = kInventoryColumns[kInventoryJba].width;
static_assert(kInventoryColumns[kInventoryEan].width == kEanWidth);
static_assert(kInventoryColumns[kInventoryLineNumber].width == kLineNumberWidth);
static_assert(kInventoryColumns[kInventoryDate].width == kDateWidth);
static_assert(kSalesColumns[kSalesDate].first == kTypeWidth + 1);

// Widest values that the writers can print. A quantity or stock is a 32-bit number of
// thousandths: at most 2147483 units, eight characters with the minus sign. An amount
// is a 64-bit number of hundredths: at most 17 digits and the sign. A document number
// has at most 255 digits. The JBA number has at most 20 characters.
constexpr int64_t kMaxUnits = INT32_MAX / exportfile::kQuantityDivisor;
constexpr size_t kMaxQuantityChars = 8;
constexpr size_t kMaxAmountChars = 18;
constexpr size_t kMaxDocumentChars = exportfile::kDocumentNumberSize - 1;
constexpr size_t kMaxJbaChars = kJbaNumberChars;
// Digits that an int64_t always holds.
constexpr size_t kMaxDigits = 18;

// Shortest lines: every column at its nominal width, the year column one digit.
constexpr size_t kMinSalesLength = exportfile::kSalesLineLength - 1;
constexpr size_t kMinInventoryLength = exportfile::kInventoryLineLength - 1;

// Names of the files below the checked folder.
constexpr char kOptionsFileName[] = "Velmora.dat";
// Most problems listed per file; the rest are counted.
constexpr size_t kMaxListedProblems = 40;
// Most line numbers listed in a note.
constexpr size_t kMaxListedLines = 10;

// The record type column: "R" left-aligned in four columns.
std::string RecordTypeText() {
    std::string type = exportfile::kRecordType;
    type.resize(kTypeWidth, ' ');
    return type;
}

// Only '0' to '9' are digits, whatever the code page.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A non-empty text of digits only.
bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!IsDigit(c)) return false;
    }
    return true;
}

// A value as "%0<width>d" prints it: the minus sign first, zeros after it.
std::string Printed(int64_t value, size_t width) {
    const bool negative = value < 0;
    std::string digits = std::to_string(negative ? -value : value);
    const size_t used = digits.size() + (negative ? 1 : 0);
    if (used < width) digits.insert(0, width - used, '0');
    return negative ? "-" + digits : digits;
}

// Reads text printed with "%0<width>d": an optional minus sign and digits, exactly as
// that conversion prints the value (no superfluous zeros, no minus zero), with a
// magnitude of at most `limit`.
bool ReadPrinted(const std::string& text, size_t width, int64_t limit, int64_t* value) {
    const size_t first = (!text.empty() && text[0] == '-') ? 1 : 0;
    const std::string digits = text.substr(first);
    if (!AllDigits(digits) || digits.size() > kMaxDigits) return false;
    int64_t magnitude = 0;
    for (char c : digits) magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) return false;
    const int64_t read = first == 1 ? -magnitude : magnitude;
    if (Printed(read, width) != text) return false;
    *value = read;
    return true;
}

// Leap years of the Gregorian calendar.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Eight digits YYYYMMDD of a day that exists.
bool IsDate(const std::string& text) {
    if (text.size() != kDateWidth || !AllDigits(text)) return false;
    const int year = std::stoi(text.substr(0, 4));
    const int month = std::stoi(text.substr(4, 2));
    const int day = std::stoi(text.substr(6, 2));
    static const int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1) return false;
    const int days = kDaysInMonth[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    return day <= days;
}

// The year column that goes with a date: its year minus 2000 in plain decimal.
std::string YearText(const std::string& date) {
    return std::to_string(std::stoi(date.substr(0, 4)) - exportfile::kYearBase);
}

// An EAN column: "%50s" of the code, so a field of spaces and the code when the code
// is shorter than 50, else the code alone. A field that begins with a space is
// therefore exactly 50 wide.
bool ReadEanField(const std::string& field, std::string* ean) {
    if (field.size() < kEanWidth) return false;
    if (field[0] == ' ' && field.size() != kEanWidth) return false;
    const size_t first = field.size() == kEanWidth ? field.find_first_not_of(' ') : 0;
    *ean = first == std::string::npos ? std::string() : field.substr(first);
    return true;
}

// Splits the document number and EAN columns. The number is at least five digits and,
// when longer, has no leading zero; where a long EAN begins with digits the boundary
// is not in the text, and the number takes every digit that leaves the EAN its 50.
bool SplitDocumentAndEan(const std::string& text, std::string* number, std::string* ean) {
    if (text.size() < kDocumentWidth + kEanWidth) return false;
    size_t run = 0;
    while (run < text.size() && IsDigit(text[run])) ++run;
    size_t longest = std::min({run, text.size() - kEanWidth, kMaxDocumentChars});
    if (longest > kDocumentWidth && text[0] == '0') longest = kDocumentWidth;
    for (size_t length = longest; length >= kDocumentWidth; --length) {
        if (ReadEanField(text.substr(length), ean)) {
            *number = text.substr(0, length);
            return true;
        }
    }
    return false;
}

// The sign column agrees with the quantity: '+' for a positive quantity, '-' for a
// negative one; a quantity under one unit prints as 0 with either sign.
bool SignMatches(char sign, int64_t quantity) {
    return (sign == '+' && quantity >= 0) || (sign == '-' && quantity <= 0);
}

// Text for a message: printable ASCII as it is, the Polish letters of the host's code
// page as UTF-8, every other byte as \xNN; in quotes.
std::string Quoted(const std::string& text) {
    static const struct {
        unsigned char mazovia;
        const char* utf8;
    } kLetters[] = {
        {0x86, "ą"}, {0x8D, "ć"}, {0x91, "ę"}, {0x92, "ł"}, {0xA4, "ń"}, {0xA2, "ó"},
        {0x9E, "ś"}, {0xA6, "ź"}, {0xA7, "ż"}, {0x8F, "Ą"}, {0x9C, "Ł"}, {0xA1, "Ż"},
    };
    std::string out = "\"";
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            out += c;
            continue;
        }
        const char* letter = nullptr;
        for (const auto& l : kLetters) {
            if (l.mazovia == byte) letter = l.utf8;
        }
        if (letter != nullptr) {
            out += letter;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            char escape[8];
            snprintf(escape, sizeof(escape), "\\x%02X", byte);
            out += escape;
        }
    }
    return out + "\"";
}

// Names what is wrong between the date and the JBA number of a sales line that does
// not parse, reading the columns at their nominal places from the JBA number leftwards.
std::string SalesMiddleFault(const std::string& middle) {
    const size_t amountAt = middle.size() - kAmountWidth;
    const size_t quantityAt = amountAt - kQuantityWidth;
    const char sign = middle[quantityAt - 1];
    const std::string quantity = middle.substr(quantityAt, kQuantityWidth);
    const std::string amount = middle.substr(amountAt);
    int64_t value = 0;
    int64_t ignored = 0;
    if (!ReadPrinted(quantity, kQuantityWidth, kMaxUnits, &value)) {
        return "quantity " + Quoted(quantity) + " is not a number";
    }
    if (!ReadPrinted(amount, kAmountWidth, INT64_MAX, &ignored)) {
        return "amount " + Quoted(amount) + " is not a number";
    }
    if (sign != '+' && sign != '-') return "sign " + Quoted(std::string(1, sign)) + " is neither + nor -";
    if (!SignMatches(sign, value)) {
        return "sign " + Quoted(std::string(1, sign)) + " does not match the quantity " + Quoted(quantity);
    }
    const std::string number = middle.substr(0, kDocumentWidth);
    if (!AllDigits(number)) return "document number " + Quoted(number) + " is not a number";
    return "the document number and EAN columns do not line up (" + std::to_string(quantityAt - 1) +
           " characters between the date and the sign, 55 expected)";
}

}  // namespace

// Parses a sales data line from its fixed prefix and suffix inwards.
bool ParseSalesLine(const std::string& text, SalesLine* line, std::string* fault) {
    const std::string type = RecordTypeText();
    if (text.compare(0, type.size(), type) != 0) {
        *fault = "does not begin with the record type " + Quoted(type);
        return false;
    }
    if (text.size() < kMinSalesLength) {
        *fault = "is " + std::to_string(text.size()) + " characters long, the shortest sales line has " +
                 std::to_string(kMinSalesLength);
        return false;
    }
    const std::string date = text.substr(kTypeWidth, kDateWidth);
    if (!IsDate(date)) {
        *fault = "document date " + Quoted(date) + " is not a date YYYYMMDD";
        return false;
    }
    const std::string number = text.substr(text.size() - kLineNumberWidth);
    if (!AllDigits(number)) {
        *fault = "line number " + Quoted(number) + " is not 8 digits";
        return false;
    }
    const std::string year = YearText(date);
    const size_t fixed = kTypeWidth + kDateWidth + kDocumentWidth + kEanWidth + 1 + kQuantityWidth +
                         kAmountWidth + kSalesJbaWidth + year.size() + kLineNumberWidth;
    if (text.size() < fixed) {
        *fault = "is " + std::to_string(text.size()) + " characters long, a line dated " + date +
                 " has at least " + std::to_string(fixed);
        return false;
    }
    const size_t yearAt = text.size() - kLineNumberWidth - year.size();
    if (text.compare(yearAt, year.size(), year) != 0) {
        *fault = "year column " + Quoted(text.substr(yearAt, year.size())) +
                 " before the line number is not " + Quoted(year) + ", the year of the document date";
        return false;
    }
    const size_t jbaAt = yearAt - kSalesJbaWidth;
    const size_t middleAt = kTypeWidth + kDateWidth;
    const std::string middle = text.substr(middleAt, jbaAt - middleAt);

    // Sign, quantity and amount from the right: the narrowest split that reads back
    // exactly, the amount at its nominal width where the split is ambiguous.
    for (size_t both = kQuantityWidth + kAmountWidth; both <= kMaxQuantityChars + kMaxAmountChars; ++both) {
        if (middle.size() < both + 1 + kDocumentWidth + kEanWidth) break;
        const size_t signAt = middle.size() - both - 1;
        const char sign = middle[signAt];
        if (sign != '+' && sign != '-') continue;
        for (size_t amountChars = kAmountWidth; amountChars <= kMaxAmountChars; ++amountChars) {
            if (amountChars > both || both - amountChars < kQuantityWidth) break;
            const size_t quantityChars = both - amountChars;
            if (quantityChars > kMaxQuantityChars) continue;
            int64_t quantity = 0;
            int64_t amount = 0;
            if (!ReadPrinted(middle.substr(signAt + 1, quantityChars), kQuantityWidth, kMaxUnits,
                             &quantity) ||
                !ReadPrinted(middle.substr(signAt + 1 + quantityChars), kAmountWidth, INT64_MAX, &amount) ||
                !SignMatches(sign, quantity)) {
                continue;
            }
            std::string document;
            std::string ean;
            if (!SplitDocumentAndEan(middle.substr(0, signAt), &document, &ean)) continue;
            line->date = date;
            line->documentNumber = document;
            line->ean = ean;
            line->sign = sign;
            line->quantity = static_cast<int32_t>(quantity);
            line->amount = amount;
            line->jbaNumber = text.substr(jbaAt, kSalesJbaWidth);
            line->year = std::stoi(year);
            line->lineNumber = std::stoi(number);
            return true;
        }
    }
    *fault = SalesMiddleFault(middle);
    return false;
}

// Parses an inventory data line from its fixed prefix and suffix inwards.
bool ParseInventoryLine(const std::string& text, const std::string& preferredJba, InventoryLine* line,
                        std::string* fault) {
    const std::string type = RecordTypeText();
    if (text.compare(0, type.size(), type) != 0) {
        *fault = "does not begin with the record type " + Quoted(type);
        return false;
    }
    if (text.size() < kMinInventoryLength) {
        *fault = "is " + std::to_string(text.size()) + " characters long, the shortest inventory line has " +
                 std::to_string(kMinInventoryLength);
        return false;
    }
    const std::string date = text.substr(text.size() - kDateWidth);
    if (!IsDate(date)) {
        *fault = "date " + Quoted(date) + " is not a date YYYYMMDD";
        return false;
    }
    const std::string year = YearText(date);
    // EAN, stock, year, line number and JBA number, between the type and the date.
    const std::string middle = text.substr(kTypeWidth, text.size() - kTypeWidth - kDateWidth);
    std::string preferred = preferredJba;
    if (preferred.size() < kInventoryJbaWidth) preferred.resize(kInventoryJbaWidth, ' ');

    std::optional<InventoryLine> first;
    for (size_t jbaChars = kInventoryJbaWidth; jbaChars <= kMaxJbaChars; ++jbaChars) {
        for (size_t stockChars = kStockWidth; stockChars <= kMaxQuantityChars; ++stockChars) {
            const size_t tail = stockChars + year.size() + kLineNumberWidth + jbaChars;
            if (middle.size() < kEanWidth + tail) continue;
            const size_t jbaAt = middle.size() - jbaChars;
            const size_t numberAt = jbaAt - kLineNumberWidth;
            const size_t yearAt = numberAt - year.size();
            const size_t stockAt = yearAt - stockChars;
            const std::string number = middle.substr(numberAt, kLineNumberWidth);
            int64_t stock = 0;
            InventoryLine candidate;
            if (!AllDigits(number) || middle.compare(yearAt, year.size(), year) != 0 ||
                !ReadPrinted(middle.substr(stockAt, stockChars), kStockWidth, kMaxUnits, &stock) ||
                !ReadEanField(middle.substr(0, stockAt), &candidate.ean)) {
                continue;
            }
            candidate.stock = static_cast<int32_t>(stock);
            candidate.year = std::stoi(year);
            candidate.lineNumber = std::stoi(number);
            candidate.jbaNumber = middle.substr(jbaAt);
            candidate.date = date;
            if (candidate.jbaNumber == preferred) {
                *line = candidate;
                return true;
            }
            if (!first) first = candidate;
        }
    }
    if (first) {
        *line = *first;
        return true;
    }

    // Name the first column that is wrong at its nominal place.
    const size_t stockAt = kEanWidth;
    const size_t yearAt = stockAt + kStockWidth;
    const size_t numberAt = yearAt + year.size();
    int64_t ignored = 0;
    const std::string stock = middle.substr(stockAt, kStockWidth);
    const std::string yearColumn = middle.substr(yearAt, year.size());
    const std::string number = middle.substr(numberAt, kLineNumberWidth);
    if (!ReadPrinted(stock, kStockWidth, kMaxUnits, &ignored)) {
        *fault = "stock " + Quoted(stock) + " is not a number";
    } else if (yearColumn != year) {
        *fault = "year column " + Quoted(yearColumn) + " is not " + Quoted(year) + ", the year of the date";
    } else if (!AllDigits(number)) {
        *fault = "line number " + Quoted(number) + " is not 8 digits";
    } else {
        *fault = "the JBA number column does not fit (" +
                 std::to_string(middle.size() - numberAt - kLineNumberWidth) +
                 " characters between the line number and the date, 11 to 20 expected)";
    }
    return false;
}

namespace {

// The start of a message about one line of a file.
std::string LineLabel(int index) { return "line " + std::to_string(index) + ": "; }

// What a check found in one file.
struct Findings {
    // Damage (the status becomes 1), by line; line 0 is the file as a whole.
    std::vector<std::pair<int, std::string>> problems;
    std::vector<std::string> notes;  // worth knowing, no damage

    // Damage found on one line.
    void Problem(int line, const std::string& text) { problems.push_back({line, LineLabel(line) + text}); }
    // Damage of the whole file.
    void Problem(const std::string& text) { problems.push_back({0, text}); }
};

// Velmora.dat as read.
struct OptionsFile {
    bool readable = false;
    size_t size = 0;
    bool complete = false;  // at least the whole record: its fields can be read
    ReportOptions record{};
};

// One line of an export file, its line end removed.
struct TextLine {
    int index;  // 1-based, in the file
    std::string text;
};

// A count with its noun, in the singular for one.
std::string Count(int64_t n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// A running number as the files print it.
std::string NumberText(int64_t number) { return Printed(number, kLineNumberWidth); }

// The whole content of a file, or nothing when it cannot be opened.
std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Splits a file into its lines; checks every line end (CR LF) and the END at the end:
// the file's last three bytes are E N D, with nothing after them.
std::vector<TextLine> SplitLines(const std::string& bytes, Findings* findings) {
    std::vector<TextLine> result;
    const std::string end = exportfile::kEndLine;
    int index = 0;
    int endLine = 0;  // the last line that read END and had a line end after it
    size_t at = 0;
    while (true) {
        const size_t lf = bytes.find('\n', at);
        if (lf == std::string::npos) break;
        ++index;
        std::string text = bytes.substr(at, lf - at);
        const bool crLf = !text.empty() && text.back() == '\r';
        if (crLf) text.pop_back();
        // An END with a line end after it is reported as such, whatever the line end.
        if (!crLf && text != end) findings->Problem(index, "ends with LF without CR");
        if (text == end) {
            endLine = index;
        } else {
            if (endLine != 0) {
                findings->Problem(endLine, "END is not the last line");
                endLine = 0;
            }
            result.push_back({index, text});
        }
        at = lf + 1;
    }
    const std::string last = bytes.substr(at);
    if (last == end) {
        if (endLine != 0) findings->Problem(endLine, "END is not the last line");
        return result;
    }
    if (last.empty() || last == end + "\r") {
        if (endLine != 0 || last == end + "\r") {
            findings->Problem("END is followed by a line end; the file must end with the bytes E N D");
        } else if (bytes.empty()) {
            findings->Problem("the file is empty: END missing");
        } else {
            findings->Problem("END missing: the file ends after the line end of line " +
                              std::to_string(index));
        }
        return result;
    }
    if (endLine != 0) findings->Problem(endLine, "END is not the last line");
    ++index;
    std::string text = last;
    if (text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0) {
        findings->Problem(index, "END follows it without a line end between them");
        text.resize(text.size() - end.size());
    } else {
        findings->Problem(index, "has no line end, and END is missing after it");
    }
    result.push_back({index, text});
    return result;
}

// Checks the running numbers of one file: each follows the one before, and the last
// equals the counter kept in Velmora.dat. A line whose number cannot be read counts as
// carrying the expected one.
void CheckNumbers(const std::vector<std::pair<int, std::optional<int32_t>>>& numbers,
                  std::optional<int32_t> counter, const char* counterName, Findings* findings,
                  std::string* summary) {
    std::optional<int64_t> first;
    std::optional<int64_t> previous;
    int previousIndex = 0;
    for (const auto& [index, number] : numbers) {
        if (!number) {
            if (previous) ++*previous;
            continue;
        }
        const int64_t n = *number;
        if (!first) first = n;
        if (previous) {
            if (n == *previous) {
                findings->Problem(index, "number " + NumberText(n) + " repeats the number of line " +
                                             std::to_string(previousIndex));
            } else if (n == *previous + 2) {
                findings->Problem(index, "number " + NumberText(n) + " follows " + NumberText(*previous) +
                                             ": " + NumberText(*previous + 1) + " is missing");
            } else if (n > *previous + 2) {
                findings->Problem(index, "number " + NumberText(n) + " follows " + NumberText(*previous) +
                                             ": " + NumberText(*previous + 1) + " to " + NumberText(n - 1) +
                                             " are missing");
            } else if (n < *previous) {
                findings->Problem(index, "number " + NumberText(n) + " follows " + NumberText(*previous) +
                                             ": the numbers go back");
            }
        }
        previous = n;
        previousIndex = index;
    }
    const std::string counterText =
        counter ? std::string(counterName) + " " + NumberText(*counter) + " in Velmora.dat"
                : std::string(counterName) + " (Velmora.dat does not hold it)";
    if (!first) {
        *summary = "no numbered lines";
        findings->notes.push_back("no data line to compare with " + counterText);
        return;
    }
    *summary = "numbers " + NumberText(*first) + " to " + NumberText(*previous);
    findings->notes.push_back("the first number, " + NumberText(*first) + ", continues from " +
                              NumberText(*first - 1) +
                              ", the counter of an earlier run, which this file alone cannot confirm" +
                              (*first == 1 ? " (0: a first run, or the options file was zeroed)" : ""));
    if (!counter) {
        findings->notes.push_back("last number " + NumberText(*previous) + " not compared with " +
                                  counterText);
    } else if (*counter != *previous) {
        findings->Problem("last number " + NumberText(*previous) + " differs from " + counterText);
    }
}

// The EAN test of the module, through this program's own copy of its code, bound to
// the simulated host once.
class EanTest {
  public:
    // Binds this program's copy of the module's host entries once; false when it fails.
    bool Bind() {
        static int status = -1;
        if (status < 0) {
            OnModuleAttach(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
            status = host::RunStartupTable() == 0 ? 1 : 0;
        }
        return status == 1;
    }
    // The module's verdict on one code.
    bool Passes(const std::string& code) { return IsValidEan(code.c_str(), kHostTextServices); }

  private:
    // The test reads no field of the report object.
    alignas(8) unsigned char storage_[sizeof(CExportVelmora)] = {};
};

// Records an EAN that fails the test: damage when EanOnly is set (the module writes
// only codes that pass), otherwise a note.
class EanFailures {
  public:
    EanFailures(EanTest* test, std::optional<bool> eanOnly) : test_(test), eanOnly_(eanOnly) {}
    // Tests the EAN of one line.
    void Check(int index, const std::string& ean, Findings* findings) {
        if (test_->Passes(ean)) return;
        if (eanOnly_.value_or(false)) {
            findings->Problem(
                index, "EAN " + Quoted(ean) + " fails the EAN test, but EanOnly is set in Velmora.dat");
        } else {
            failed_.push_back(index);
        }
    }
    // One note for the failures that are no damage.
    void Note(Findings* findings) const {
        if (failed_.empty()) return;
        std::string lines;
        for (size_t i = 0; i < failed_.size() && i < kMaxListedLines; ++i) {
            lines += (i == 0 ? "" : ", ") + std::to_string(failed_[i]);
        }
        if (failed_.size() > kMaxListedLines) lines += ", ...";
        findings->notes.push_back(std::to_string(failed_.size()) +
                                  " line(s) with an EAN that fails the EAN test (" +
                                  (eanOnly_ ? "EanOnly is 0" : "EanOnly not known") + "): line " + lines);
    }

  private:
    EanTest* test_;
    std::optional<bool> eanOnly_;
    std::vector<int> failed_;
};

// Totals of one document date.
struct DateTotal {
    int64_t lines = 0;
    int64_t quantity = 0;
    int64_t amount = 0;
};
// Totals of one EAN.
struct EanTotal {
    int64_t lines = 0;
    int64_t stock = 0;
};

// Prints one file's header, its problems in line order (those of the whole file
// last), notes and the prepared totals.
void PrintFile(FILE* out, const std::string& header, const Findings& findings,
               const std::vector<std::string>& totals) {
    fprintf(out, "%s\n", header.c_str());
    std::vector<std::pair<int, std::string>> problems = findings.problems;
    std::stable_sort(problems.begin(), problems.end(), [](const auto& a, const auto& b) {
        return static_cast<unsigned>(a.first - 1) < static_cast<unsigned>(b.first - 1);  // line 0 sorts last
    });
    for (size_t i = 0; i < problems.size() && i < kMaxListedProblems; ++i) {
        fprintf(out, "  problem: %s\n", problems[i].second.c_str());
    }
    if (problems.size() > kMaxListedProblems) {
        fprintf(out, "  ... and %u more problems\n",
                static_cast<unsigned>(problems.size() - kMaxListedProblems));
    }
    for (const std::string& note : findings.notes) fprintf(out, "  note: %s\n", note.c_str());
    for (const std::string& line : totals) fprintf(out, "%s\n", line.c_str());
}

// A file below the checked folder.
std::string Join(const std::string& dir, const char* name) {
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') return dir + "\\" + name;
    return dir + name;
}

// A counter of Velmora.dat, when the file holds the whole record.
std::optional<int32_t> Counter(const OptionsFile& options, int32_t value) {
    if (!options.complete) return std::nullopt;
    return value;
}

// Checks and prints VELMORA\SALES.TXT; returns its problem count, or -1 when unread.
int CheckSalesFile(const std::string& dir, const OptionsFile& options, EanTest* test, FILE* out) {
    const std::optional<std::string> bytes = ReadWholeFile(Join(dir, exportfile::kSalesFileName));
    if (!bytes) {
        fprintf(out, "%s: cannot be read\n", exportfile::kSalesFileName);
        return -1;
    }
    Findings findings;
    const std::vector<TextLine> lines = SplitLines(*bytes, &findings);
    std::optional<bool> eanOnly;
    if (options.complete) eanOnly = options.record.EanOnly != 0;
    EanFailures eans(test, eanOnly);
    std::vector<std::pair<int, std::optional<int32_t>>> numbers;
    std::map<std::string, DateTotal> byDate;
    DateTotal all;
    for (const TextLine& line : lines) {
        SalesLine sales;
        std::string fault;
        if (!ParseSalesLine(line.text, &sales, &fault)) {
            findings.Problem(line.index, fault);
            // The line number is the last eight characters even when the rest is damaged.
            std::optional<int32_t> number;
            if (line.text.size() >= kLineNumberWidth) {
                const std::string last = line.text.substr(line.text.size() - kLineNumberWidth);
                if (AllDigits(last)) number = std::stoi(last);
            }
            numbers.push_back({line.index, number});
            continue;
        }
        numbers.push_back({line.index, sales.lineNumber});
        eans.Check(line.index, sales.ean, &findings);
        for (DateTotal* total : {&byDate[sales.date], &all}) {
            ++total->lines;
            total->quantity += sales.quantity;
            total->amount += sales.amount;
        }
    }
    std::string summary;
    CheckNumbers(numbers, Counter(options, options.record.SalesLineCounter), "SalesLineCounter", &findings,
                 &summary);
    eans.Note(&findings);
    std::vector<std::string> totals;
    if (!byDate.empty()) {
        totals.push_back("  totals by document date:");
        auto row = [](const std::string& label, const DateTotal& t) {
            return "    " + label + ": " + Count(t.lines, "line") + ", quantity " +
                   std::to_string(t.quantity) + ", amount " + std::to_string(t.amount);
        };
        for (const auto& [date, total] : byDate) totals.push_back(row(date, total));
        totals.push_back(row("all dates", all));
    }
    PrintFile(out,
              std::string(exportfile::kSalesFileName) + ": " +
                  Count(static_cast<int64_t>(lines.size()), "data line") + ", " + summary,
              findings, totals);
    return static_cast<int>(findings.problems.size());
}

// Checks and prints VELMORA\INVENTORY.TXT; returns its problem count, or -1 when unread.
int CheckInventoryFile(const std::string& dir, const OptionsFile& options, EanTest* test, FILE* out) {
    const std::optional<std::string> bytes = ReadWholeFile(Join(dir, exportfile::kInventoryFileName));
    if (!bytes) {
        fprintf(out, "%s: cannot be read\n", exportfile::kInventoryFileName);
        return -1;
    }
    Findings findings;
    const std::vector<TextLine> lines = SplitLines(*bytes, &findings);
    std::optional<bool> eanOnly;
    std::string jba;
    if (options.complete) {
        eanOnly = options.record.EanOnly != 0;
        jba.assign(options.record.JbaNumber, JbaNumberLength(options.record));
    }
    EanFailures eans(test, eanOnly);
    std::vector<std::pair<int, std::optional<int32_t>>> numbers;
    std::map<std::string, EanTotal> byEan;
    std::optional<std::string> runDate;
    for (const TextLine& line : lines) {
        InventoryLine inventory;
        std::string fault;
        if (!ParseInventoryLine(line.text, jba, &inventory, &fault)) {
            findings.Problem(line.index, fault);
            numbers.push_back({line.index, std::nullopt});
            continue;
        }
        numbers.push_back({line.index, inventory.lineNumber});
        eans.Check(line.index, inventory.ean, &findings);
        if (!runDate) {
            runDate = inventory.date;
        } else if (*runDate != inventory.date) {
            // One run writes the whole file with one date.
            findings.Problem(line.index, "date " + inventory.date + " differs from the " + *runDate +
                                             " of the lines before");
        }
        EanTotal& total = byEan[inventory.ean];
        ++total.lines;
        total.stock += inventory.stock;
    }
    std::string summary;
    CheckNumbers(numbers, Counter(options, options.record.InventoryLineCounter), "InventoryLineCounter",
                 &findings, &summary);
    eans.Note(&findings);
    std::vector<std::string> totals;
    if (!byEan.empty()) {
        totals.push_back("  stock by EAN" + (runDate ? " on " + *runDate : std::string()) + ":");
        for (const auto& [ean, total] : byEan) {
            totals.push_back("    " + (ean.empty() ? std::string("(no EAN)") : Quoted(ean)) + ": " +
                             Count(total.lines, "line") + ", stock " + std::to_string(total.stock));
        }
    }
    PrintFile(out,
              std::string(exportfile::kInventoryFileName) + ": " +
                  Count(static_cast<int64_t>(lines.size()), "data line") + ", " + summary,
              findings, totals);
    return static_cast<int>(findings.problems.size());
}

// Reads and prints Velmora.dat; returns its problem count, or -1 when unread.
int CheckOptionsFile(const std::string& dir, OptionsFile* options, FILE* out) {
    const std::optional<std::string> bytes = ReadWholeFile(Join(dir, kOptionsFileName));
    if (!bytes) {
        fprintf(out, "%s: cannot be read\n", kOptionsFileName);
        return -1;
    }
    options->readable = true;
    options->size = bytes->size();
    options->complete = bytes->size() >= sizeof(ReportOptions);
    if (options->complete) memcpy(&options->record, bytes->data(), sizeof(ReportOptions));
    Findings findings;
    if (bytes->size() != sizeof(ReportOptions)) {
        // The module always writes the whole record and nothing else.
        findings.Problem("the file has " + std::to_string(bytes->size()) + " bytes, the options record " +
                         std::to_string(sizeof(ReportOptions)));
    }
    std::vector<std::string> fields;
    if (options->complete) {
        const ReportOptions& r = options->record;
        fields.push_back("  EanOnly " + std::to_string(r.EanOnly) + (r.EanOnly != 0 ? " (on)" : " (off)") +
                         ", SalesLineCounter " + std::to_string(r.SalesLineCounter) +
                         ", InventoryLineCounter " + std::to_string(r.InventoryLineCounter) +
                         ", JBA number " + Quoted(std::string(r.JbaNumber, JbaNumberLength(r))));
    } else {
        findings.notes.push_back("too short for its fields: counters and EanOnly not known");
    }
    PrintFile(out, std::string(kOptionsFileName) + ": " + std::to_string(bytes->size()) + " bytes", findings,
              fields);
    return static_cast<int>(findings.problems.size());
}

}  // namespace

}  // namespace exportcheck

// Checks the export files and the options file in dir and prints the report.
int RunCheckCommand(const char* dir, FILE* out) {
    using namespace exportcheck;
    fprintf(out, "hostsim check %s\n", dir);
    const DWORD attributes = GetFileAttributesA(dir);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        fprintf(out, "%s: not a folder that can be read\nresult: cannot be checked\n", dir);
        return kCheckUnreadable;
    }
    EanTest test;
    if (!test.Bind()) {
        fprintf(out,
                "the module's EAN test cannot be bound to the simulated host\nresult: cannot be checked\n");
        return kCheckUnreadable;
    }
    OptionsFile options;
    const int results[] = {
        CheckOptionsFile(dir, &options, out),
        CheckSalesFile(dir, options, &test, out),
        CheckInventoryFile(dir, options, &test, out),
    };
    int problems = 0;
    bool unreadable = false;
    for (int result : results) {
        if (result < 0) {
            unreadable = true;
        } else {
            problems += result;
        }
    }
    if (unreadable) {
        fprintf(out, "result: a file cannot be read (%d problem%s in the others)\n", problems,
                problems == 1 ? "" : "s");
        return kCheckUnreadable;
    }
    if (problems > 0) {
        fprintf(out, "result: damaged, %d problem%s\n", problems, problems == 1 ? "" : "s");
        return kCheckDamaged;
    }
    fprintf(out, "result: undamaged\n");
    return kCheckClean;
}
