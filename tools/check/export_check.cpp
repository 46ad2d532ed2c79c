// The export line parsers (see export_check.h).
#include "tools/check/export_check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "contracts/export_columns.h"
#include "contracts/report_options.h"
#include "tools/check/host_text.h"

namespace exportcheck {

namespace {

// A terminated copy of at most max characters.
char* CopyString(char* dst, const char* src, int max) {
    size_t n = 0;
    while (n < static_cast<size_t>(max) && src[n] != '\0') ++n;
    memmove(dst, src, n);
    dst[n] = '\0';
    return dst;
}

// The first character removed in place.
char* DeleteFirstChar(char* text) {
    if (text[0] != '\0') memmove(text, text + 1, strlen(text));
    return text;
}

}  // namespace

constinit const EanTextServices kPlainTextServices = {&CopyString, &DeleteFirstChar};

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
// A line number is "%08d" of at most 2147483647: ten digits.
constexpr size_t kMaxLineNumberChars = 10;
// Digits that an int64_t always holds.
constexpr size_t kMaxDigits = 18;

// Shortest lines: every column at its nominal width, the year column one digit.
constexpr size_t kMinSalesLength = exportfile::kSalesLineLength - 1;
constexpr size_t kMinInventoryLength = exportfile::kInventoryLineLength - 1;

// The record type column: "R" left-aligned in four columns.
std::string RecordTypeText() {
    std::string type = exportfile::kRecordType;
    type.resize(kTypeWidth, ' ');
    return type;
}

// Only '0' to '9' are digits, whatever the code page.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// A non-empty text of digits only.
bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!IsDigit(c)) return false;
    }
    return true;
}

namespace {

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

// A line number as "%08d" prints a non-negative 32-bit value: eight digits, or nine
// or ten without a leading zero.
bool ReadLineNumber(const std::string& text, int64_t* number) {
    return AllDigits(text) && ReadPrinted(text, kLineNumberWidth, INT32_MAX, number);
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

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

namespace {

// The year column that goes with a date: its year minus 2000 in plain decimal.
std::string YearText(const std::string& date) {
    return std::to_string(std::stoi(date.substr(0, 4)) - exportfile::kYearBase);
}

// An EAN column: "%50s" of the code, so a field of spaces and the code when the code
// is shorter than 50, else the code alone. A field that begins with a space is
// therefore exactly 50 wide. The host keeps a sales line's code in 16 characters, so
// there a field that does not begin with a space and holds one is the fill of a column that begins elsewhere
// (a document number's digit taken into it, or a column one short); a product card's code may be longer and
// hold spaces.
bool ReadEanField(const std::string& field, std::string* ean, bool sales) {
    if (field.size() < kEanWidth) return false;
    if (field[0] == ' ' && field.size() != kEanWidth) return false;
    if (sales && field[0] != ' ' && field.find(' ') != std::string::npos) return false;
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
        if (ReadEanField(text.substr(length), ean, true)) {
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

}  // namespace

namespace {

// A fault at a column (from 1) of the line.
Finding FaultAt(Finding fault, size_t column) {
    fault.column = static_cast<int64_t>(column);
    return fault;
}

// Names what is wrong between the date and the JBA number of a sales line that does
// not parse, reading the columns at their nominal places from the JBA number leftwards.
Finding SalesMiddleFault(const std::string& middle) {
    const size_t middleColumn = kTypeWidth + kDateWidth + 1;
    const size_t amountAt = middle.size() - kAmountWidth;
    const size_t quantityAt = amountAt - kQuantityWidth;
    const char sign = middle[quantityAt - 1];
    const std::string quantity = middle.substr(quantityAt, kQuantityWidth);
    const std::string amount = middle.substr(amountAt);
    int64_t value = 0;
    int64_t ignored = 0;
    if (!ReadPrinted(quantity, kQuantityWidth, kMaxUnits, &value)) {
        return FaultAt(Make(findingfields::badNumber{.field = "quantity", .value = quantity}),
                       middleColumn + quantityAt);
    }
    if (!ReadPrinted(amount, kAmountWidth, INT64_MAX, &ignored)) {
        return FaultAt(Make(findingfields::badNumber{.field = "amount", .value = amount}),
                       middleColumn + amountAt);
    }
    if (sign != '+' && sign != '-') {
        // A quantity that "%05d" never prints, more than five digits after a zero, where
        // a negative amount cannot have taken the digits before it.
        size_t signAt = quantityAt - 1;
        while (signAt > 0 && IsDigit(middle[signAt])) --signAt;
        const size_t digitsAt = signAt + 1;
        if (amount[0] == '-' && (middle[signAt] == '+' || middle[signAt] == '-') && middle[digitsAt] == '0') {
            return FaultAt(Make(findingfields::leadingZero{
                               .field = "quantity", .value = middle.substr(digitsAt, amountAt - digitsAt)}),
                           middleColumn + digitsAt);
        }
        return FaultAt(Make(findingfields::badSign{.value = std::string(1, sign)}),
                       middleColumn + quantityAt - 1);
    }
    if (!SignMatches(sign, value)) {
        return FaultAt(Make(findingfields::signMismatch{.sign = std::string(1, sign), .quantity = quantity}),
                       middleColumn + quantityAt - 1);
    }
    const std::string number = middle.substr(0, kDocumentWidth);
    if (!AllDigits(number)) {
        return FaultAt(Make(findingfields::badNumber{.field = "document number", .value = number}),
                       middleColumn);
    }
    // A number of more than five digits that begins with a zero: "%05d" never prints one.
    size_t run = 0;
    while (run < middle.size() && IsDigit(middle[run])) ++run;
    if (run > kDocumentWidth && middle[0] == '0') {
        return FaultAt(
            Make(findingfields::leadingZero{.field = "document number",
                                            .value = middle.substr(0, std::min(run, kMaxDocumentChars))}),
            middleColumn);
    }
    return FaultAt(Make(findingfields::eanColumn{.found = static_cast<int64_t>(quantityAt - 1)}),
                   middleColumn + kDocumentWidth);
}

}  // namespace

namespace {

// Characters of the sales line's fixed columns, with the year column and the line
// number at the widths given.
size_t FixedSalesChars(size_t yearChars, size_t numberChars) {
    return kTypeWidth + kDateWidth + kDocumentWidth + kEanWidth + 1 + kQuantityWidth + kAmountWidth +
           kSalesJbaWidth + yearChars + numberChars;
}

// Reads the columns between the date and the year of a sales line whose line number
// takes the last numberChars characters.
bool ReadSalesColumns(const std::string& text, const std::string& date, const std::string& year,
                      size_t numberChars, SalesLine* line) {
    const size_t yearAt = text.size() - numberChars - year.size();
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
            line->lineNumber = std::stoi(text.substr(text.size() - numberChars));
            return true;
        }
    }
    return false;
}

}  // namespace

namespace {

// Eight characters as one little-endian word.
[[gnu::always_inline]] inline uint64_t Word(const char* text) {
    uint64_t word = 0;
    memcpy(&word, text, sizeof(word));
    return word;
}

// Eight digits '0' to '9'.
[[gnu::always_inline]] inline bool EightDigits(uint64_t word) {
    constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull;
    return ((word & kHigh) | (((word + 0x0606060606060606ull) & kHigh) >> 4)) == 0x3333333333333333ull;
}

// The value of eight digits, the first one the most significant.
[[gnu::always_inline]] inline int64_t EightDigitsValue(uint64_t word) {
    word -= 0x3030303030303030ull;
    word = word * 10 + (word >> 8);
    word = (((word & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
            (((word >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
           32;
    return static_cast<int64_t>(word);
}

// The value of the `count` (1 to 8) digits that end at `end`, where the line holds
// the eight characters before `end`: they are read as one word whose first 8 - count
// characters count as '0'.
[[gnu::always_inline]] inline bool DigitsBefore(const char* end, size_t count, int64_t* value) {
    const uint64_t zeros = count == 8 ? 0 : 0x3030303030303030ull >> (8 * count);
    const uint64_t mask = count == 8 ? 0 : ~uint64_t{0} >> (8 * count);
    const uint64_t word = (Word(end - 8) & ~mask) | zeros;
    if (!EightDigits(word)) return false;
    *value = EightDigitsValue(word);
    return true;
}

// A column of "%0<width>d" at its nominal width of 2 to 10 characters, which the line
// has at least 8 characters before: width digits, or the minus sign and width - 1
// digits of a value that is not 0.
[[gnu::always_inline]] inline bool NominalColumn(const char* text, size_t width, int64_t* value) {
    const char* end = text + width;
    const bool negative = text[0] == '-';
    const size_t digits = width - (negative ? 1 : 0);
    int64_t low = 0;
    int64_t high = 0;
    if (digits > 8) {
        if (!DigitsBefore(end, 8, &low) || !DigitsBefore(end - 8, digits - 8, &high)) return false;
        low += high * 100000000;
    } else if (!DigitsBefore(end, digits, &low)) {
        return false;
    }
    if (negative && low == 0) return false;
    *value = negative ? -low : low;
    return true;
}

// The spaces that `text` of `count` characters begins with.
[[gnu::always_inline]] inline size_t LeadingSpaces(const char* text, size_t count) {
    size_t i = 0;
    while (i + 8 <= count && Word(text + i) == 0x2020202020202020ull) i += 8;
    while (i < count && text[i] == ' ') ++i;
    return i;
}

// A date YYYYMMDD that exists, of a year whose year column has two digits (2010 to
// 2099), and that year column.
[[gnu::always_inline]] inline bool NominalDate(const char* date, int64_t* yearColumn) {
    static_assert(kDateWidth == 8);
    const uint64_t word = Word(date);
    if (!EightDigits(word)) return false;
    const int64_t ymd = EightDigitsValue(word);
    const int64_t year = ymd / 10000;
    const int64_t month = ymd / 100 % 100;
    const int64_t day = ymd % 100;
    static const int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1) return false;
    const int days = kDaysInMonth[month - 1] + (month == 2 && IsLeapYear(static_cast<int>(year)) ? 1 : 0);
    *yearColumn = year - exportfile::kYearBase;
    return day <= days && *yearColumn >= 10 && *yearColumn <= 99;
}

// Where every column of a sales line is at its nominal width (the line no longer than
// the shortest one with a two-digit year column), the columns cannot split any other
// way: the line is read at their fixed places.
constexpr size_t kNominalSalesLength = kTypeWidth + kDateWidth + kDocumentWidth + kEanWidth + 1 +
                                       kQuantityWidth + kAmountWidth + kSalesJbaWidth + 2 + kLineNumberWidth;
static_assert(kNominalSalesLength == exportfile::kSalesLineLength);

}  // namespace

bool ReadNominalSalesLine(std::string_view text, SalesLine* line) {
    if (text.size() != kNominalSalesLength) return false;
    const char* c = text.data();
    if (memcmp(c, "R   ", kTypeWidth) != 0) return false;
    const char* date = c + kTypeWidth;
    int64_t yearColumn = 0;
    if (line->date.size() == kDateWidth && memcmp(line->date.data(), date, kDateWidth) == 0) {
        // The date of the line read before (a valid one, with its year column).
        yearColumn = line->year;
        if (yearColumn < 10 || yearColumn > 99) return false;
    } else {
        if (!NominalDate(date, &yearColumn)) return false;
    }
    const char* document = date + kDateWidth;
    const char* ean = document + kDocumentWidth;
    const char* sign = ean + kEanWidth;
    const char* quantity = sign + 1;
    const char* amount = quantity + kQuantityWidth;
    const char* jba = amount + kAmountWidth;
    const char* yearText = jba + kSalesJbaWidth;
    const char* number = yearText + 2;
    int64_t ignored = 0;
    int64_t quantityValue = 0;
    int64_t amountValue = 0;
    int64_t numberValue = 0;
    static_assert(kDocumentWidth <= 8 && kTypeWidth + kDateWidth >= 8 && kLineNumberWidth == 8);
    if (!DigitsBefore(document + kDocumentWidth, kDocumentWidth, &ignored) ||
        (ean[0] != ' ' && memchr(ean, ' ', kEanWidth) != nullptr) || (*sign != '+' && *sign != '-') ||
        !NominalColumn(quantity, kQuantityWidth, &quantityValue) ||
        !NominalColumn(amount, kAmountWidth, &amountValue) || !SignMatches(*sign, quantityValue) ||
        yearText[0] != static_cast<char>('0' + yearColumn / 10) ||
        yearText[1] != static_cast<char>('0' + yearColumn % 10) ||
        !DigitsBefore(number + kLineNumberWidth, kLineNumberWidth, &numberValue)) {
        return false;
    }
    const size_t fill = LeadingSpaces(ean, kEanWidth);
    if (line->date.size() != kDateWidth || memcmp(line->date.data(), date, kDateWidth) != 0)
        line->date.assign(date, kDateWidth);
    if (line->documentNumber.size() != kDocumentWidth ||
        memcmp(line->documentNumber.data(), document, kDocumentWidth) != 0)
        line->documentNumber.assign(document, kDocumentWidth);
    line->ean.assign(ean + fill, kEanWidth - fill);
    line->sign = *sign;
    line->quantity = static_cast<int32_t>(quantityValue);
    line->amount = amountValue;
    if (line->jbaNumber.size() != kSalesJbaWidth || memcmp(line->jbaNumber.data(), jba, kSalesJbaWidth) != 0)
        line->jbaNumber.assign(jba, kSalesJbaWidth);
    line->year = static_cast<int32_t>(yearColumn);
    line->lineNumber = static_cast<int32_t>(numberValue);
    return true;
}

bool ParseSalesLine(const std::string& text, std::optional<int64_t> expectedNumber, SalesLine* line,
                    Finding* fault, std::vector<int64_t>* readings) {
    if (readings == nullptr && ReadNominalSalesLine(text, line)) return true;
    return ParseSalesLineInFull(text, expectedNumber, line, fault, readings);
}

// Parses a sales data line from its fixed prefix and suffix inwards.
bool ParseSalesLineInFull(const std::string& text, std::optional<int64_t> expectedNumber, SalesLine* line,
                          Finding* fault, std::vector<int64_t>* readings) {
    const std::string type = RecordTypeText();
    if (text.compare(0, type.size(), type) != 0) {
        *fault = FaultAt(Make(findingfields::recordType{}), 1);
        return false;
    }
    if (text.size() < kMinSalesLength) {
        *fault = Make(findingfields::lineShort{.length = static_cast<int64_t>(text.size()),
                                               .shortest = static_cast<int64_t>(kMinSalesLength)});
        return false;
    }
    const std::string date = text.substr(kTypeWidth, kDateWidth);
    if (!IsDate(date)) {
        *fault =
            FaultAt(Make(findingfields::badDate{.field = "document date", .value = date}), kTypeWidth + 1);
        return false;
    }
    const std::string year = YearText(date);

    // The widths of the line number at which it and the year column before it read,
    // the one that continues the line before first, then the narrowest.
    size_t widths[kMaxLineNumberChars - kLineNumberWidth + 1];
    size_t count = 0;
    for (size_t chars = kLineNumberWidth; chars <= kMaxLineNumberChars; ++chars) {
        int64_t number = 0;
        if (text.size() < FixedSalesChars(year.size(), chars) ||
            !ReadLineNumber(text.substr(text.size() - chars), &number) ||
            text.compare(text.size() - chars - year.size(), year.size(), year) != 0) {
            continue;
        }
        widths[count++] = chars;
        if (number == expectedNumber) std::rotate(widths, widths + count - 1, widths + count);
    }
    if (readings != nullptr) {
        for (size_t i = 0; i < count; ++i) {
            SalesLine reading;
            if (ReadSalesColumns(text, date, year, widths[i], &reading)) {
                readings->push_back(reading.lineNumber);
            }
        }
        return !readings->empty();
    }
    for (size_t i = 0; i < count; ++i) {
        if (ReadSalesColumns(text, date, year, widths[i], line)) return true;
    }

    if (count > 0) {
        const size_t jbaAt = text.size() - widths[0] - year.size() - kSalesJbaWidth;
        const size_t middleAt = kTypeWidth + kDateWidth;
        *fault = SalesMiddleFault(text.substr(middleAt, jbaAt - middleAt));
        return false;
    }
    // No width reads: a number widened with a leading zero, else the fault at the
    // nominal width.
    for (size_t chars = kLineNumberWidth + 1; chars <= kMaxLineNumberChars; ++chars) {
        const std::string widened = text.substr(text.size() - chars);
        if (text.size() >= FixedSalesChars(year.size(), chars) && AllDigits(widened) && widened[0] == '0' &&
            text.compare(text.size() - chars - year.size(), year.size(), year) == 0) {
            *fault = FaultAt(Make(findingfields::leadingZero{.field = "line number", .value = widened}),
                             text.size() - chars + 1);
            return false;
        }
    }
    const std::string number = text.substr(text.size() - kLineNumberWidth);
    const size_t fixed = FixedSalesChars(year.size(), kLineNumberWidth);
    const size_t yearAt = text.size() - kLineNumberWidth - year.size();
    if (!AllDigits(number)) {
        *fault =
            FaultAt(Make(findingfields::badLineNumber{.value = number}), text.size() - kLineNumberWidth + 1);
    } else if (text.size() < fixed) {
        *fault = Make(findingfields::lineShortForDate{.length = static_cast<int64_t>(text.size()),
                                                      .date = date,
                                                      .shortest = static_cast<int64_t>(fixed)});
    } else {
        *fault = FaultAt(
            Make(findingfields::yearColumn{.value = text.substr(yearAt, year.size()), .expected = year}),
            yearAt + 1);
    }
    return false;
}

namespace {

// Where the columns of an inventory line's middle (EAN, stock, year, line number and
// JBA number) begin, for one choice of their widths.
struct InventorySplit {
    size_t numberAt = 0;
    size_t numberChars = 0;
    size_t jbaAt = 0;
};

// Calls `visit` (split, stock, EAN) with every split of the middle whose line number
// of `fromChars` characters or more passes `numberOk` and whose year column, stock and
// EAN read: the narrowest line number, JBA number and stock first. Stops where `visit`
// returns true, and returns whether it did.
template <typename NumberOk, typename Visit>
bool ForEachInventorySplit(const std::string& middle, const std::string& year, size_t fromChars,
                           NumberOk numberOk, Visit visit) {
    for (size_t numberChars = fromChars; numberChars <= kMaxLineNumberChars; ++numberChars) {
        for (size_t jbaChars = kInventoryJbaWidth; jbaChars <= kMaxJbaChars; ++jbaChars) {
            for (size_t stockChars = kStockWidth; stockChars <= kMaxQuantityChars; ++stockChars) {
                const size_t tail = stockChars + year.size() + numberChars + jbaChars;
                if (middle.size() < kEanWidth + tail) continue;
                const InventorySplit split{middle.size() - jbaChars - numberChars, numberChars,
                                           middle.size() - jbaChars};
                const size_t yearAt = split.numberAt - year.size();
                const size_t stockAt = yearAt - stockChars;
                int64_t stock = 0;
                std::string ean;
                if (!numberOk(middle.substr(split.numberAt, numberChars)) ||
                    middle.compare(yearAt, year.size(), year) != 0 ||
                    !ReadPrinted(middle.substr(stockAt, stockChars), kStockWidth, kMaxUnits, &stock) ||
                    !ReadEanField(middle.substr(0, stockAt), &ean, false)) {
                    continue;
                }
                if (visit(split, stock, ean)) return true;
            }
        }
    }
    return false;
}

// An inventory line of nominal widths (a two-digit year column) splits one way only.
constexpr size_t kNominalInventoryLength =
    kTypeWidth + kEanWidth + kStockWidth + 2 + kLineNumberWidth + kInventoryJbaWidth + kDateWidth;
static_assert(kNominalInventoryLength == exportfile::kInventoryLineLength);

}  // namespace

bool ReadNominalInventoryLine(std::string_view text, InventoryLine* line) {
    if (text.size() != kNominalInventoryLength) return false;
    const char* c = text.data();
    if (memcmp(c, "R   ", kTypeWidth) != 0) return false;
    const char* ean = c + kTypeWidth;
    const char* stock = ean + kEanWidth;
    const char* yearText = stock + kStockWidth;
    const char* number = yearText + 2;
    const char* jba = number + kLineNumberWidth;
    const char* date = jba + kInventoryJbaWidth;
    int64_t yearColumn = 0;
    if (!NominalDate(date, &yearColumn)) return false;
    int64_t stockValue = 0;
    int64_t numberValue = 0;
    if (!NominalColumn(stock, kStockWidth, &stockValue) ||
        yearText[0] != static_cast<char>('0' + yearColumn / 10) ||
        yearText[1] != static_cast<char>('0' + yearColumn % 10) ||
        !DigitsBefore(number + kLineNumberWidth, kLineNumberWidth, &numberValue)) {
        return false;
    }
    const size_t fill = LeadingSpaces(ean, kEanWidth);
    line->ean.assign(ean + fill, kEanWidth - fill);
    line->stock = static_cast<int32_t>(stockValue);
    line->year = static_cast<int32_t>(yearColumn);
    line->lineNumber = static_cast<int32_t>(numberValue);
    line->jbaNumber.assign(jba, kInventoryJbaWidth);
    line->date.assign(date, kDateWidth);
    return true;
}

bool ParseInventoryLine(const std::string& text, const std::string& preferredJba,
                        std::optional<int64_t> expectedNumber, InventoryLine* line, Finding* fault,
                        std::vector<int64_t>* readings) {
    if (readings == nullptr && ReadNominalInventoryLine(text, line)) return true;
    return ParseInventoryLineInFull(text, preferredJba, expectedNumber, line, fault, readings);
}

// Parses an inventory data line from its fixed prefix and suffix inwards.
bool ParseInventoryLineInFull(const std::string& text, const std::string& preferredJba,
                              std::optional<int64_t> expectedNumber, InventoryLine* line, Finding* fault,
                              std::vector<int64_t>* readings) {
    const std::string type = RecordTypeText();
    if (text.compare(0, type.size(), type) != 0) {
        *fault = FaultAt(Make(findingfields::recordType{}), 1);
        return false;
    }
    if (text.size() < kMinInventoryLength) {
        *fault = Make(findingfields::lineShort{.length = static_cast<int64_t>(text.size()),
                                               .shortest = static_cast<int64_t>(kMinInventoryLength)});
        return false;
    }
    const std::string date = text.substr(text.size() - kDateWidth);
    if (!IsDate(date)) {
        *fault = FaultAt(Make(findingfields::badDate{.field = "date", .value = date}),
                         text.size() - kDateWidth + 1);
        return false;
    }
    const std::string year = YearText(date);
    // EAN, stock, year, line number and JBA number, between the type and the date.
    const std::string middle = text.substr(kTypeWidth, text.size() - kTypeWidth - kDateWidth);
    std::string preferred = preferredJba;
    if (preferred.size() < kInventoryJbaWidth) preferred.resize(kInventoryJbaWidth, ' ');

    // Of the splits that read, the one whose number continues the line before wins,
    // then the one with the preferred JBA number, then the one found first: the
    // narrowest line number, JBA number and stock.
    const int topScore = (expectedNumber ? 2 : 0) + 1;
    int bestScore = -1;
    std::optional<InventoryLine> best;
    const bool found = ForEachInventorySplit(
        middle, year, kLineNumberWidth,
        [](const std::string& number) {
            return AllDigits(number) && (number.size() == 8 || number[0] != '0');
        },
        [&](const InventorySplit& split, int64_t stock, std::string& ean) {
            int64_t number = 0;
            if (!ReadLineNumber(middle.substr(split.numberAt, split.numberChars), &number)) return false;
            InventoryLine candidate;
            candidate.ean = std::move(ean);
            candidate.stock = static_cast<int32_t>(stock);
            candidate.year = std::stoi(year);
            candidate.lineNumber = static_cast<int32_t>(number);
            candidate.jbaNumber = middle.substr(split.jbaAt);
            candidate.date = date;
            if (readings != nullptr) {
                if (std::find(readings->begin(), readings->end(), number) == readings->end())
                    readings->push_back(number);
                return false;
            }
            const int score = (number == expectedNumber ? 2 : 0) + (candidate.jbaNumber == preferred ? 1 : 0);
            if (score == topScore) {
                *line = candidate;
                return true;
            }
            if (score > bestScore) {
                best = candidate;
                bestScore = score;
            }
            return false;
        });
    if (found) return true;
    if (readings != nullptr) return !readings->empty();
    // A line number of nine or ten digits after a zero, which "%08d" never prints, where
    // it says more than the line's reading: it continues the line before, or the JBA
    // number after it is the preferred one; where the line has no reading, wherever
    // the columns around it read.
    const bool widened = ForEachInventorySplit(
        middle, year, kLineNumberWidth + 1,
        [](const std::string& number) { return number[0] == '0' && AllDigits(number); },
        [&](const InventorySplit& split, int64_t, std::string&) {
            const std::string number = middle.substr(split.numberAt, split.numberChars);
            const int score = (std::stoll(number) == expectedNumber ? 2 : 0) +
                              (middle.compare(split.jbaAt, std::string::npos, preferred) == 0 ? 1 : 0);
            if (score <= bestScore) return false;
            *fault = FaultAt(Make(findingfields::leadingZero{.field = "line number", .value = number}),
                             kTypeWidth + 1 + split.numberAt);
            return true;
        });
    if (widened) return false;
    if (best) {
        *line = *best;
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
    const size_t middleColumn = kTypeWidth + 1;
    if (!ReadPrinted(stock, kStockWidth, kMaxUnits, &ignored)) {
        *fault =
            FaultAt(Make(findingfields::badNumber{.field = "stock", .value = stock}), middleColumn + stockAt);
    } else if (yearColumn != year) {
        *fault = FaultAt(Make(findingfields::yearColumn{.value = yearColumn, .expected = year}),
                         middleColumn + yearAt);
    } else if (!AllDigits(number)) {
        *fault = FaultAt(Make(findingfields::badLineNumber{.value = number}), middleColumn + numberAt);
    } else {
        *fault = FaultAt(Make(findingfields::jbaColumn{
                             .found = static_cast<int64_t>(middle.size() - numberAt - kLineNumberWidth)}),
                         middleColumn + numberAt + kLineNumberWidth);
    }
    return false;
}

bool ParseSalesLine(const std::string& text, SalesLine* line, std::string* fault) {
    Finding finding;
    if (ParseSalesLine(text, line, &finding)) return true;
    *fault = Sentence(finding, {});
    return false;
}

bool ParseInventoryLine(const std::string& text, const std::string& preferredJba, InventoryLine* line,
                        std::string* fault) {
    Finding finding;
    if (ParseInventoryLine(text, preferredJba, line, &finding)) return true;
    *fault = Sentence(finding, {});
    return false;
}

}  // namespace exportcheck
