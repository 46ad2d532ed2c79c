// The export line parsers: lines read back from their fixed ends whatever the width of
// the columns between, the number that continues the line before where a line reads in
// more than one way, the fault of a line that does not read, the quick reading of the
// common line against the full one, and the EAN test's plain text services.
#include "tools/check/export_check.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "check_fixture.h"
#include "contracts/ean.h"
#include "contracts/export_columns.h"
#include "tests/support/table_rows.h"

namespace {

using checktest::InventoryText;
using checktest::kSales1;
using checktest::Left;
using checktest::ModuleInventory;
using checktest::ModuleSales;
using checktest::SalesText;
using exportcheck::SalesLine;

// A line that is legitimately longer or shorter than its nominal width, and the values
// read from it.
struct SalesRow {
    const char* label{};
    // The whole line as the module would print it. The rows build it from its columns, so a column
    // wider than nominal shifts what follows it.
    std::string text{};
    // The rows fill this by position, so they depend on the order in which SalesLine declares its
    // members. Reordering members of the same type there would still compile and would swap the
    // expected values here.
    exportcheck::SalesLine expected{};
};

PRINTS_LABEL(SalesRow)

class SalesLines : public ::testing::TestWithParam<SalesRow> {};

// Uses the overload without an expected line number, so a row must be readable from its own
// columns alone. Columns are compared one by one with EXPECT, which lets one run report more than
// one wrong column.
TEST_P(SalesLines, ReadBackTheirColumns) {
    const SalesRow& c = GetParam();
    exportcheck::SalesLine line;
    exportcheck::Finding fault;
    // ASSERT ends the row when the line is refused, since the columns compared below would then
    // mean nothing. The parser's own fault goes into the message and says which column stopped it.
    ASSERT_TRUE(exportcheck::ParseSalesLine(c.text, &line, &fault)) << exportcheck::Sentence(fault, {});
    EXPECT_EQ(line.date, c.expected.date);
    // Compared as text, so the zeros in front must survive: "00012" is expected back as "00012",
    // not as 12.
    EXPECT_EQ(line.documentNumber, c.expected.documentNumber);
    EXPECT_EQ(line.ean, c.expected.ean);
    // The sign is a column of its own and is not derived from the quantity. A quantity under one
    // unit prints as "00000" with "-" before it, and there the sign is the only sign of a negative
    // line.
    EXPECT_EQ(line.sign, c.expected.sign);
    EXPECT_EQ(line.quantity, c.expected.quantity);
    // Needs 64 bits: the widest amount in the table, 92233720368547758, is far beyond what 32 bits
    // hold.
    EXPECT_EQ(line.amount, c.expected.amount);
    EXPECT_EQ(line.jbaNumber, c.expected.jbaNumber);
    // The year column counts from 2000 and is a signed number: 2009 gives "9", 2000 gives "0" and
    // 1999 gives "-1". A one-digit year makes the line one character shorter than nominal.
    EXPECT_EQ(line.year, c.expected.year);
    EXPECT_EQ(line.lineNumber, c.expected.lineNumber);
}

// The JBA number comes back at the full width of its column, fill included, so the expected value
// carries the same fill. This and the constant below must stay above the tables that copy them,
// because objects of one source file are initialized in the order they are written.
const std::string kJba20 = Left(20, "JBA-4711");
// Five characters more than the 50 an EAN nominally takes, so the column overflows and pushes the
// sign and what follows it to the right.
const std::string kLongEan = "1234567890123456789012345678901234567890123456789012345";  // 55 characters

// The year is what settles the width of a long line number. For 2147483647 after year "26", eight
// digits from the end give 47483647 with "21" before it, nine give 147483647 with "62" before it,
// and only ten leave "26", the year of the date 20261218. The same holds for 100000000, where
// eight digits would leave "61". A number of 99999999 still fits the nominal eight.
const SalesRow kSalesLinesRows[] = {
    {.label = "nominal",
     .text = SalesText("20261218", "00012", "5901234123457", '+', "00002", "0000000123", "JBA-4711", "26",
                       "00000006"),
     .expected = {"20261218", "00012", "5901234123457", '+', 2, 123, kJba20, 26, 6}},
    {.label = "year 2009 one digit",
     .text =
         SalesText("20090105", "00012", "96385074", '+', "00002", "0000000123", "JBA-4711", "9", "00000001"),
     .expected = {"20090105", "00012", "96385074", '+', 2, 123, kJba20, 9, 1}},
    {.label = "year 1999 negative",
     .text =
         SalesText("19991231", "00012", "96385074", '+', "00002", "0000000123", "JBA-4711", "-1", "00000001"),
     .expected = {"19991231", "00012", "96385074", '+', 2, 123, kJba20, -1, 1}},
    {.label = "long document number",
     .text = SalesText("20261218", "1234567", "96385074", '+', "00002", "0000000123", "JBA-4711", "26",
                       "00000002"),
     .expected = {"20261218", "1234567", "96385074", '+', 2, 123, kJba20, 26, 2}},
    {.label = "long ean",
     .text =
         SalesText("20261218", "00012", kLongEan, '+', "00002", "0000000123", "JBA-4711", "26", "00000003"),
     .expected = {"20261218", "00012", kLongEan, '+', 2, 123, kJba20, 26, 3}},
    {.label = "empty ean",
     .text = SalesText("20261218", "00012", "", '+', "00002", "0000000123", "JBA-4711", "26", "00000003"),
     .expected = {"20261218", "00012", "", '+', 2, 123, kJba20, 26, 3}},
    {.label = "negative quantity and amount",
     .text =
         SalesText("20261218", "00012", "96385074", '-', "-0002", "-000000001", "JBA-4711", "26", "00000004"),
     .expected = {"20261218", "00012", "96385074", '-', -2, -1, kJba20, 26, 4}},
    {.label = "quantity under one unit negative",
     .text =
         SalesText("20261218", "00012", "96385074", '-', "00000", "0000000000", "JBA-4711", "26", "00000004"),
     .expected = {"20261218", "00012", "96385074", '-', 0, 0, kJba20, 26, 4}},
    {.label = "long quantity",
     .text = SalesText("20261218", "00012", "96385074", '+', "123456", "0000000123", "JBA-4711", "26",
                       "00000005"),
     .expected = {"20261218", "00012", "96385074", '+', 123456, 123, kJba20, 26, 5}},
    {.label = "long negative quantity",
     .text = SalesText("20261218", "00012", "96385074", '-', "-2000000", "-000000001", "JBA-4711", "26",
                       "00000005"),
     .expected = {"20261218", "00012", "96385074", '-', -2000000, -1, kJba20, 26, 5}},
    {.label = "long amount",
     .text = SalesText("20261218", "00012", "96385074", '+', "00002", "-12345678901", "JBA-4711", "26",
                       "00000005"),
     .expected = {"20261218", "00012", "96385074", '+', 2, -12345678901LL, kJba20, 26, 5}},
    {.label = "number 99999999",
     .text = ModuleSales("20261218", 26, "0000000123", "JBA-4711", 99999999),
     .expected = {"20261218", "00012", "96385074", '+', 2, 123, kJba20, 26, 99999999}},
    {.label = "number 100000000 nine digits",
     .text = ModuleSales("20261218", 26, "0000000123", "JBA-4711", 100000000),
     .expected = {"20261218", "00012", "96385074", '+', 2, 123, kJba20, 26, 100000000}},
    {.label = "number 2147483647 ten digits",
     .text = ModuleSales("20261218", 26, "0000000123", "JBA-4711", 2147483647),
     .expected = {"20261218", "00012", "96385074", '+', 2, 123, kJba20, 26, 2147483647}},
    {.label = "full jba of digits",
     .text = SalesText("20261218", "00012", "96385074", '+', "00002", "0000000123", "12345678901234567890",
                       "26", "00000005"),
     .expected = {"20261218", "00012", "96385074", '+', 2, 123, "12345678901234567890", 26, 5}},
    // "-0030" and 16 digits also split as "-00309223372" and ten digits, but that
    // quantity would have a leading zero: the line is read as the module printed it.
    {.label = "negative quantity before a long amount",
     .text = SalesText("20261218", "00012", "96385074", '-', "-0030", "9223372036854775", "JBA-4711", "26",
                       "00000005"),
     .expected = {"20261218", "00012", "96385074", '-', -30, 9223372036854775LL, kJba20, 26, 5}},
    // A quantity under one unit and an amount of more than ten digits: the amount's
    // digits are not taken for a widened quantity.
    {.label = "zero quantity before an amount of twelve digits",
     .text = SalesText("20261218", "00012", "96385074", '+', "00000", "123456789012", "JBA-4711", "26",
                       "00000005"),
     .expected = {"20261218", "00012", "96385074", '+', 0, 123456789012LL, kJba20, 26, 5}},
    {.label = "zero quantity before an amount of eleven digits",
     .text = SalesText("20261218", "00012", "96385074", '-', "00000", "20000000123", "JBA-4711", "26",
                       "00000005"),
     .expected = {"20261218", "00012", "96385074", '-', 0, 20000000123LL, kJba20, 26, 5}},
    {.label = "zero quantity before the widest amount",
     .text = SalesText("20261218", "00012", "96385074", '+', "00000", "92233720368547758", "JBA-4711", "26",
                       "00000005"),
     .expected = {"20261218", "00012", "96385074", '+', 0, 92233720368547758LL, kJba20, 26, 5}},
    // 2000 is divisible by 400: a leap year, though divisible by 100.
    {.label = "leap day of a year divisible by 400",
     .text =
         SalesText("20000229", "00012", "96385074", '+', "00002", "0000000123", "JBA-4711", "0", "00000001"),
     .expected = {"20000229", "00012", "96385074", '+', 2, 123, kJba20, 0, 1}}};
TABLE_ROWS(ExportCheck, SalesLines, kSalesLinesRows);

// In an inventory line the number stands before a JBA number of varying width, so the year in
// front of the number cannot tell where the number ends. That is why these rows carry a JBA number
// to prefer.
struct InventoryRow {
    const char* label{};
    std::string text{};
    // Given without fill, while the column read back keeps it: "JBA-4711" is passed in and
    // "JBA-4711   " is expected. Empty means that no JBA number is preferred.
    std::string preferredJba{};
    exportcheck::InventoryLine expected{};
};

PRINTS_LABEL(InventoryRow)

class InventoryLines : public ::testing::TestWithParam<InventoryRow> {};

// Calls the overload that takes a preferred JBA number and no expected line number, so where the
// digits could be split in more than one way only the JBA number can choose a wider one.
TEST_P(InventoryLines, ReadBackTheirColumns) {
    const InventoryRow& c = GetParam();
    exportcheck::InventoryLine line;
    exportcheck::Finding fault;
    ASSERT_TRUE(exportcheck::ParseInventoryLine(c.text, c.preferredJba, &line, &fault))
        << exportcheck::Sentence(fault, {});
    // The fill around a short EAN is dropped, but spaces inside the code are part of it: the long
    // EAN of five groups must come back with its four spaces in place.
    EXPECT_EQ(line.ean, c.expected.ean);
    EXPECT_EQ(line.stock, c.expected.stock);
    EXPECT_EQ(line.year, c.expected.year);
    EXPECT_EQ(line.lineNumber, c.expected.lineNumber);
    // The JBA column is at least 11 characters wide and keeps its fill. A longer number widens the
    // column and comes back whole.
    EXPECT_EQ(line.jbaNumber, c.expected.jbaNumber);
    // The date is the last column, so it has to be found from the end of the line:
    // "VF-12345-ABCDE" has 14 characters, which puts the date three places further right than
    // nominal.
    EXPECT_EQ(line.date, c.expected.date);
}

// The rows with nine and ten digits need their preferred JBA number. In the text
// "2147483647JBA-4711   " the first eight digits alone also make a number, 21474836, followed by
// the JBA column "47JBA-4711   ", whose 13 characters are within the 11 to 20 allowed. Since the
// narrowest reading wins when nothing speaks against it, dropping "JBA-4711" from those rows would
// change the expected number.
const InventoryRow kInventoryLinesRows[] = {
    {.label = "nominal",
     .text = InventoryText("5901234123457", "00002", "26", "00000001", "JBA-4711", "20261218"),
     .preferredJba = "JBA-4711",
     .expected = {"5901234123457", 2, 26, 1, "JBA-4711   ", "20261218"}},
    {.label = "year 2009 one digit",
     .text = InventoryText("5901234123457", "00002", "9", "00000001", "JBA-4711", "20090105"),
     .preferredJba = "JBA-4711",
     .expected = {"5901234123457", 2, 9, 1, "JBA-4711   ", "20090105"}},
    {.label = "negative stock",
     .text = InventoryText("96385074", "-0002", "26", "00000002", "JBA", "20261218"),
     .preferredJba = "",
     .expected = {"96385074", -2, 26, 2, "JBA        ", "20261218"}},
    {.label = "long jba moves the date",
     .text = InventoryText("96385074", "00002", "26", "00000003", "VF-12345-ABCDE", "20261218"),
     .preferredJba = "",
     .expected = {"96385074", 2, 26, 3, "VF-12345-ABCDE", "20261218"}},
    {.label = "long jba of digits",
     .text = InventoryText("96385074", "00002", "26", "00000003", "12345678901234567890", "20261218"),
     .preferredJba = "12345678901234567890",
     .expected = {"96385074", 2, 26, 3, "12345678901234567890", "20261218"}},
    {.label = "long ean",
     .text = InventoryText(kLongEan, "00002", "26", "00000004", "JBA-4711", "20261218"),
     .preferredJba = "JBA-4711",
     .expected = {kLongEan, 2, 26, 4, "JBA-4711   ", "20261218"}},
    {.label = "number 99999999",
     .text = ModuleInventory("JBA-4711", 99999999),
     .preferredJba = "JBA-4711",
     .expected = {"96385074", 2, 26, 99999999, "JBA-4711   ", "20261218"}},
    {.label = "number 100000000 nine digits",
     .text = ModuleInventory("JBA-4711", 100000000),
     .preferredJba = "JBA-4711",
     .expected = {"96385074", 2, 26, 100000000, "JBA-4711   ", "20261218"}},
    {.label = "number 2147483647 ten digits",
     .text = ModuleInventory("JBA-4711", 2147483647),
     .preferredJba = "JBA-4711",
     .expected = {"96385074", 2, 26, 2147483647, "JBA-4711   ", "20261218"}},
    {.label = "long EAN with spaces in it",
     .text = InventoryText("1234567890 1234567890 1234567890 1234567890 1234567890", "00002", "26",
                           "00000004", "JBA-4711", "20261218"),
     .preferredJba = "JBA-4711",
     .expected = {"1234567890 1234567890 1234567890 1234567890 1234567890", 2, 26, 4, "JBA-4711   ",
                  "20261218"}},
    {.label = "long stock",
     .text = InventoryText("96385074", "1234567", "26", "00000005", "JBA-4711", "20261218"),
     .preferredJba = "JBA-4711",
     .expected = {"96385074", 1234567, 26, 5, "JBA-4711   ", "20261218"}}};
TABLE_ROWS(ExportCheck, InventoryLines, kInventoryLinesRows);

// A line that reads with more than one width of its line number: the reading of the
// number that continues the line before wins, else the narrowest; the inventory
// line's preferred JBA number counts after the number.
struct AmbiguousRow {
    const char* label{};
    bool sales{};
    std::string text{};
    // Only inventory rows pass this on; the sales parser has no such parameter, and sales rows
    // leave it empty.
    std::string preferredJba{};
    // The number that would continue the line before. Without a value there is no line before,
    // which is not the same as a number that fits none of the readings, such as 5 or 7 in the rows
    // below.
    std::optional<int64_t> expectedNumber{};
    // Left at zero in rows that expect a refusal, where it is not compared.
    int32_t lineNumber{};
    // The JBA column that goes with the chosen number, fill included. It moves when the number's
    // width changes, so checking both shows that the whole split was taken and not just the
    // number.
    std::string jbaNumber{};
    const char* fault{};  // where the line is refused
};

PRINTS_LABEL(AmbiguousRow)

class AmbiguousLines : public ::testing::TestWithParam<AmbiguousRow> {};

// One test serves three kinds of row. Sales rows must parse, inventory rows with a fault must be
// refused with exactly that sentence, and the other inventory rows must parse to the number and
// JBA number given.
TEST_P(AmbiguousLines, ReadTheNumberThatContinues) {
    const AmbiguousRow& c = GetParam();
    exportcheck::Finding fault;
    // The sales branch comes first and does not look at the fault, so a row that expects a refusal
    // has to be an inventory row.
    if (c.sales) {
        exportcheck::SalesLine line;
        ASSERT_TRUE(exportcheck::ParseSalesLine(c.text, c.expectedNumber, &line, &fault))
            << exportcheck::Sentence(fault, {});
        EXPECT_EQ(line.lineNumber, c.lineNumber);
        EXPECT_EQ(line.jbaNumber, c.jbaNumber);
    } else if (c.fault != nullptr) {
        exportcheck::InventoryLine line;
        EXPECT_FALSE(
            exportcheck::ParseInventoryLine(c.text, c.preferredJba, c.expectedNumber, &line, &fault));
        // The complete sentence is compared, so the test fixes which reading the fault is told
        // about: the widened number with its zero, rather than some other split that also failed.
        EXPECT_EQ(exportcheck::Sentence(fault, {}), c.fault);
    } else {
        exportcheck::InventoryLine line;
        // Both hints go in together. Their rank shows only in a row where they point to different
        // readings, as where 100000000 continues but the preferred "012345678901" belongs to
        // 10000000.
        ASSERT_TRUE(exportcheck::ParseInventoryLine(c.text, c.preferredJba, c.expectedNumber, &line, &fault))
            << exportcheck::Sentence(fault, {});
        EXPECT_EQ(line.lineNumber, c.lineNumber);
        EXPECT_EQ(line.jbaNumber, c.jbaNumber);
    }
}

// A sales line of 2022 numbered 212345678 after a long amount and a JBA number of
// digits also reads as number 12345678 with the year's "2" and the number's first
// "2" as its year, the JBA number one place to the right and the amount one digit
// longer.
const std::string kSales212345678 =
    ModuleSales("20220105", 22, "-12345678901", "12345678901234567890", 212345678);
// After the year stand the digits "10000000012345678901". Eight of them as the number leave a JBA
// number of 12 characters, "012345678901"; nine leave 11, "12345678901". Both widths are allowed,
// so the line has two readings. Ten digits would leave only 10 characters, one fewer than the
// column's least width.
const std::string kStock100000000 = ModuleInventory("12345678901", 100000000);

// The rows run through the rank of the hints: the continuing number first, then the preferred JBA
// number, then the narrowest reading. In the last three rows "012345678" and "JBA        " read
// either as nine digits with the JBA column intact, or as 01234567 and "8JBA        ". An expected
// 12345678 or the preferred "JBA" points to the nine digits, and the line is refused for the zero.
// An expected 1234567 points to the narrow reading, and the line is accepted.
const AmbiguousRow kAmbiguousLinesRows[] = {
    {.label = "sales continuing",
     .sales = true,
     .text = kSales212345678,
     .preferredJba = "",
     .expectedNumber = 212345678,
     .lineNumber = 212345678,
     .jbaNumber = "12345678901234567890"},
    {.label = "sales narrowest without a line before",
     .sales = true,
     .text = kSales212345678,
     .preferredJba = "",
     .expectedNumber = std::nullopt,
     .lineNumber = 12345678,
     .jbaNumber = "23456789012345678902"},
    {.label = "sales narrowest when none continues",
     .sales = true,
     .text = kSales212345678,
     .preferredJba = "",
     .expectedNumber = 5,
     .lineNumber = 12345678,
     .jbaNumber = "23456789012345678902"},
    {.label = "inventory continuing",
     .sales = false,
     .text = kStock100000000,
     .preferredJba = "",
     .expectedNumber = 100000000,
     .lineNumber = 100000000,
     .jbaNumber = "12345678901"},
    {.label = "inventory narrowest without a line before",
     .sales = false,
     .text = kStock100000000,
     .preferredJba = "",
     .expectedNumber = std::nullopt,
     .lineNumber = 10000000,
     .jbaNumber = "012345678901"},
    {.label = "inventory continuing before the preferred jba",
     .sales = false,
     .text = kStock100000000,
     .preferredJba = "012345678901",
     .expectedNumber = 100000000,
     .lineNumber = 100000000,
     .jbaNumber = "12345678901"},
    {.label = "inventory preferred jba when none continues",
     .sales = false,
     .text = kStock100000000,
     .preferredJba = "12345678901",
     .expectedNumber = 7,
     .lineNumber = 100000000,
     .jbaNumber = "12345678901"},
    // Beyond eight digits a number has no leading zero. Where nine digits with one
    // continue the line before, the zero is named; where nothing says so, the line
    // reads as 1234567 and a JBA number that begins with the 8.
    {.label = "inventory no leading zero beyond eight digits",
     .sales = false,
     .text = checktest::InventoryText("96385074", "00002", "26", "012345678", "JBA", "20261218"),
     .preferredJba = "",
     .expectedNumber = 12345678,
     .fault = "line number \"012345678\" is widened with a leading zero, which the module never prints"},
    {.label = "inventory leading zero named by the preferred jba",
     .sales = false,
     .text = checktest::InventoryText("96385074", "00002", "26", "012345678", "JBA", "20261218"),
     .preferredJba = "JBA",
     .expectedNumber = std::nullopt,
     .fault = "line number \"012345678\" is widened with a leading zero, which the module never prints"},
    {.label = "inventory nine digits with a zero and nothing against the narrow reading",
     .sales = false,
     .text = checktest::InventoryText("96385074", "00002", "26", "012345678", "JBA", "20261218"),
     .preferredJba = "",
     .expectedNumber = 1234567,
     .lineNumber = 1234567,
     .jbaNumber = "8JBA        "}};
TABLE_ROWS(ExportCheck, AmbiguousLines, kAmbiguousLinesRows);

// A line that does not parse and the fault named for it.
struct FaultRow {
    const char* label{};
    bool sales{};
    std::string text{};
    // Set in each row and compared with the parser's sentence as a whole, so a change of wording
    // in the checker must be made here too.
    const char* fault{};
};

PRINTS_LABEL(FaultRow)

class BrokenLines : public ::testing::TestWithParam<FaultRow> {};

// The parser must refuse the line and also name the right cause. One wrong character can upset
// several columns or several splits at once, so these rows also fix which fault is reported out of
// those that apply.
TEST_P(BrokenLines, NameWhatIsWrong) {
    const FaultRow& c = GetParam();
    exportcheck::Finding fault;
    if (c.sales) {
        exportcheck::SalesLine line;
        EXPECT_FALSE(exportcheck::ParseSalesLine(c.text, &line, &fault));
    } else {
        exportcheck::InventoryLine line;
        // No JBA number is preferred and no line number expected, so the fault comes from the line
        // alone.
        EXPECT_FALSE(exportcheck::ParseInventoryLine(c.text, "", &line, &fault));
    }
    EXPECT_EQ(exportcheck::Sentence(fault, {}), c.fault);
}

// Some faults name a column other than the one that was changed. With the amount "00000000123" the
// last ten digits are taken as the amount, the five before them, "00020", as the quantity, and the
// "0" before that stands where the sign belongs. With 2147483648, one past the largest number, ten
// digits are not allowed; the last eight, 47483648, leave "21" as the year. The shortest length,
// 112, is the nominal 113 less one character for a year of one digit.
const FaultRow kBrokenLinesRows[] = {
    {.label = "record type",
     .sales = true,
     .text = "X" + kSales1.substr(1),
     .fault = "does not begin with the record type \"R   \""},
    {.label = "invalid date",
     .sales = true,
     .text = SalesText("20260230", "00012", "96385074", '+', "00002", "0000000123", "JBA", "26", "00000001"),
     .fault = "document date \"20260230\" is not a date YYYYMMDD"},
    {.label = "year not of the date",
     .sales = true,
     .text = SalesText("20261218", "00012", "96385074", '+', "00002", "0000000123", "JBA", "25", "00000001"),
     .fault = "year column \"25\" is not \"26\", the year of the line's date"},
    {.label = "quoted capital letters",
     .sales = true,
     .text =  // Mazovia Ć Ę where the year belongs: quoted as the letters themselves.
     SalesText("20261218", "00012", "96385074", '+', "00002", "0000000123", "JBA", "\x95\x90", "00000001"),
     .fault = "year column \"\xC4\x86\xC4\x98\" is not \"26\", the year of the line's date"},
    {.label = "sign against quantity",
     .sales = true,
     .text = SalesText("20261218", "00012", "96385074", '+', "-0002", "0000000123", "JBA", "26", "00000001"),
     .fault = "sign \"+\" does not match the quantity \"-0002\""},
    {.label = "zeros after a long amount",
     .sales = true,
     .text = SalesText("20261218", "00012", "96385074", '+', "00002", "00000000123", "JBA", "26", "00000001"),
     .fault = "sign \"0\" is neither + nor -"},
    {.label = "ean fill one too many",
     .sales = true,
     .text = SalesText("20261218", "00012", "96385074", '+', "00002", "0000000123", "JBA", "26", "00000001")
                 .insert(20, " "),
     .fault = "the document number and EAN columns do not line up (56 characters between the date and the "
              "sign, 55 expected)"},
    {.label = "letters in document number",
     .sales = true,
     .text = SalesText("20261218", "00a12", "96385074", '+', "00002", "0000000123", "JBA", "26", "00000001"),
     .fault = "document number \"00a12\" is not a number"},
    {.label = "line number letters",
     .sales = true,
     .text = SalesText("20261218", "00012", "96385074", '+', "00002", "0000000123", "JBA", "26", "0000O001"),
     .fault = "line number \"0000O001\" is not 8 digits"},
    // Beyond eight digits a number has no leading zero, and none passes 2147483647:
    // the eight digits at the end then leave the wrong year column before them.
    {.label = "line number leading zero nine digits",
     .sales = true,
     .text = SalesText("20261218", "00012", "96385074", '+', "00002", "0000000123", "JBA", "26", "012345678"),
     .fault = "line number \"012345678\" is widened with a leading zero, which the module never prints"},
    {.label = "line number leading zero ten digits",
     .sales = true,
     .text =
         SalesText("20261218", "00012", "96385074", '+', "00002", "0000000123", "JBA", "26", "0123456789"),
     .fault = "line number \"0123456789\" is widened with a leading zero, which the module never prints"},
    {.label = "line number past 2147483647",
     .sales = true,
     .text =
         SalesText("20261218", "00012", "96385074", '+', "00002", "0000000123", "JBA", "26", "2147483648"),
     .fault = "year column \"21\" is not \"26\", the year of the line's date"},
    {.label = "no leap day in a year divisible by 100 and not by 400",
     .sales = true,
     .text = SalesText("21000229", "00012", "96385074", '+', "00002", "0000000123", "JBA", "100", "00000001"),
     .fault = "document date \"21000229\" is not a date YYYYMMDD"},
    {.label = "no leap day in a year not divisible by 4",
     .sales = true,
     .text = SalesText("20270229", "00012", "96385074", '+', "00002", "0000000123", "JBA", "27", "00000001"),
     .fault = "document date \"20270229\" is not a date YYYYMMDD"},
    {.label = "truncated",
     .sales = true,
     .text = kSales1.substr(0, 100),
     .fault = "is 100 characters long, the shortest line of this file has 112"},
    {.label = "inventory date",
     .sales = false,
     .text = InventoryText("96385074", "00002", "26", "00000001", "JBA", "2026121X"),
     .fault = "date \"2026121X\" is not a date YYYYMMDD"},
    {.label = "inventory JBA number too long",
     .sales = false,
     .text = InventoryText("96385074", "00002", "26", "00000001", "JBA-4711-0000000000000", "20261218"),
     .fault = "the JBA number column does not fit (22 characters between the line number and the date, 11 to "
              "20 expected)"},
    {.label = "inventory year",
     .sales = false,
     .text = InventoryText("96385074", "00002", "25", "00000001", "JBA", "20261218"),
     .fault = "year column \"25\" is not \"26\", the year of the line's date"}};
TABLE_ROWS(ExportCheck, BrokenLines, kBrokenLinesRows);

// The checker's own string services give the module's EAN test the host's answers:
// leading zeros removed one at a time, a code judged on its first 29 characters.
struct PlainEanRow {
    // The code is handed over exactly as written here, with its leading zeros and any trailing
    // space, because how those are treated is what the rows check.
    const char* label{};
    std::string code{};
    bool valid{};
};

PRINTS_LABEL(PlainEanRow)

class PlainEan : public ::testing::TestWithParam<PlainEanRow> {};

// Runs the module's own EAN test and swaps only the string services beneath it, so a wrong answer
// here points to the services as much as to the test itself.
TEST_P(PlainEan, AnswersAsWithTheHostsServices) {
    const PlainEanRow& c = GetParam();
    EXPECT_EQ(IsValidEan(c.code.c_str(), exportcheck::kPlainTextServices), c.valid) << c.code;
}

// 5901234123457 adds up to 17 + 3 * 22 = 83, so its check digit is 7 and the same code ending in 8
// fails. 2000000000015 has a correct check digit too (2 + 3 * 1 = 5, so 5) and is still refused.
// The 26 zeros and "123457" make 32 characters; the first 29 end in "123", so the check digit 7 is
// cut off although it is right for 12345. "0000012345" is left with five digits once its zeros are
// gone.
const PlainEanRow kPlainEanRows[] = {
    {.label = "ean13", .code = "5901234123457", .valid = true},
    {.label = "wrong check digit", .code = "5901234123458", .valid = false},
    {.label = "leading zeros", .code = "0036000291452", .valid = true},
    {.label = "zeros leave five", .code = "0000012345", .valid = false},
    {.label = "in store", .code = "2000000000015", .valid = false},
    {.label = "zeros push the check digit out", .code = std::string(26, '0') + "123457", .valid = false},
    {.label = "trailing space", .code = "5901234123457 ", .valid = false},
    {.label = "empty", .code = "", .valid = false}};
TABLE_ROWS(ExportCheck, PlainEan, kPlainEanRows);

using exportcheck::SalesLine;

// Where the quick reading takes a line, the full one takes it too, with the same
// columns. `quick` holds the line read before, as in a file's check.
void ExpectReadAsInFull(const std::string& text, SalesLine* quick, size_t* taken) {
    // A line the quick reading declines proves nothing either way and is not compared: it may be
    // broken, or good but not nominal. The agreement is required in one direction only, so the
    // count of lines taken has to show that the comparison ran at all.
    if (!exportcheck::ReadNominalSalesLine(text, quick)) return;
    ++*taken;
    SalesLine full;
    exportcheck::Finding fault;
    // The full reading gets no expected number, as the quick one is given none. A failed ASSERT
    // leaves only this function, so the caller goes on with its next line.
    ASSERT_TRUE(exportcheck::ParseSalesLineInFull(text, std::nullopt, &full, &fault))
        << "taken quickly, refused in full: \"" << text << "\": " << exportcheck::Sentence(fault, {});
    // Since `quick` is not cleared between lines, a column the quick reading forgot to set would
    // still hold the value of an earlier line. Comparing all nine columns catches that whenever
    // the two lines differ there.
    EXPECT_EQ(quick->date, full.date) << text;
    EXPECT_EQ(quick->documentNumber, full.documentNumber) << text;
    EXPECT_EQ(quick->ean, full.ean) << text;
    EXPECT_EQ(quick->sign, full.sign) << text;
    EXPECT_EQ(quick->quantity, full.quantity) << text;
    EXPECT_EQ(quick->amount, full.amount) << text;
    EXPECT_EQ(quick->jbaNumber, full.jbaNumber) << text;
    EXPECT_EQ(quick->year, full.year) << text;
    EXPECT_EQ(quick->lineNumber, full.lineNumber) << text;
}

// Calls `check` with each of the lines (all `length` long) with every character in
// turn replaced by each of the characters that make a column read otherwise, then with
// lines changed at random in up to four places.
template <typename Check>
void ForEachChanged(const std::vector<std::string>& lines, size_t length, unsigned seed, Check check) {
    // The length 14 is one more than the 13 characters written, so the terminating zero byte
    // belongs to the set as well; without the explicit length it would be lost. "/" and ":" are
    // the ASCII neighbours of "0" and "9" and catch a digit test that is off by one at either end.
    // The byte \xA5 lies outside ASCII and is negative where char is signed.
    const std::string replacements = std::string(" 0159-+AR/:\xA5\r", 14);
    for (const std::string& line : lines) {
        // Catches a sample that is not of nominal length, for instance after a column was edited.
        // The quick reading could decline such a line in all its variants and the test would lose
        // that sample unnoticed.
        ASSERT_EQ(line.size(), length) << line;
        for (size_t at = 0; at < line.size(); ++at) {
            // Where the replacement equals the character already there, the line goes through
            // unchanged, so the samples themselves are checked too. For lines of 113 characters
            // this makes 113 * 14 = 1582 calls for each sample.
            for (char c : replacements) {
                std::string changed = line;
                changed[at] = c;
                check(changed);
            }
        }
    }
    // A fixed seed and the bare generator, whose sequence the C++ standard defines, give the same
    // lines in each run and with each library, so a failure can be repeated.
    std::mt19937 random(seed);
    for (int i = 0; i < 20000; ++i) {
        // Takes the samples in turn: with four of them each is the base of 5000 of the 20000
        // lines.
        std::string changed = lines[static_cast<size_t>(i) % lines.size()];
        // Gives 1 to 4 changes. Fewer characters may differ in the end, as a position can be drawn
        // twice or a character replaced by itself.
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < changes; ++k) {
            changed[random() % changed.size()] = replacements[random() % replacements.size()];
        }
        check(changed);
    }
}

// Nominal lines with every character in turn replaced by each of the characters that
// make a column read otherwise, and lines changed at random in several places.
TEST(ExportCheck, NominalSalesLinesReadAsEverySplitTried) {
    // The samples sit at the edges of the nominal widths: an EAN that is empty, filled to 50
    // characters or has a space inside, negative and zero quantities, the largest five-digit
    // quantity and ten-digit amount, a JBA number that is empty or fills its 20 characters, and
    // line numbers 00000000 and 99999999. The years lie between 2010 and 2099, where the year
    // column has two digits.
    const std::vector<std::string> lines = {
        checktest::SalesText("20261103", "00001", "5901234123457", '+', "00002", "0000000123", "JBA-4711",
                             "26", "00000001"),
        checktest::SalesText("20240229", "99999", "", '-', "-0030", "-000000123", "", "24", "99999999"),
        checktest::SalesText("20991231", "01234", std::string(50, '7'), '-', "00000", "0000000000",
                             "ABCDEFGHIJKLMNOPQRST", "99", "00000000"),
        checktest::SalesText("20100101", "00000", "1 2", '+', "99999", "9999999999", "  x ", "10",
                             "12345678"),
    };
    size_t taken = 0;
    size_t tried = 0;
    // Declared outside the loop of lines so that it carries over from one line to the next.
    SalesLine quick;
    // 113 is the sum of the nominal columns: 4 for the record type, 8 for the date, 55 for
    // document number and EAN, 1 for the sign, 5 for the quantity, 10 for the amount, 20 for the
    // JBA number, 2 for the year and 8 for the line number.
    ForEachChanged(lines, 113, 19, [&](const std::string& changed) {
        ExpectReadAsInFull(changed, &quick, &taken);
        ++tried;
    });
    // Both ways were taken: lines read quickly, and lines left to the full reading.
    EXPECT_GT(taken, 0u);
    // If the quick reading took even the lines with a letter in the date or the amount, the two
    // counts would be equal.
    EXPECT_LT(taken, tried);
}

// The same for inventory lines: where the quick reading takes one, the full one, with
// or without a JBA number preferred, reads the same columns.
TEST(ExportCheck, NominalInventoryLinesReadAsEverySplitTried) {
    // As for sales, the samples reach the edges of the nominal widths: an empty EAN and one of 50
    // characters, a JBA number that is empty and one that fills its 11 characters, and line
    // numbers 00000000 and 99999999.
    const std::vector<std::string> lines = {
        checktest::InventoryText("5901234123457", "00002", "26", "00000001", "JBA-4711", "20261218"),
        checktest::InventoryText("", "-0030", "24", "99999999", "", "20240229"),
        checktest::InventoryText(std::string(50, '7'), "99999", "99", "00000000", "ABCDEFGHIJK", "20991231"),
        checktest::InventoryText("1 2", "00000", "10", "12345678", " x ", "20100101"),
    };
    size_t taken = 0;
    size_t tried = 0;
    // Has to return nothing, because ASSERT_TRUE leaves the function it stands in with a plain
    // return. A failure therefore ends the check of this one line, and the remaining lines are
    // still tried.
    auto expectReadAsInFull = [&](const std::string& text) {
        ++tried;
        // A new object for each line, unlike the sales test, where the line read before is kept.
        exportcheck::InventoryLine quick;
        if (!exportcheck::ReadNominalInventoryLine(text, &quick)) return;
        ++taken;
        // The quick reading is not told of a preferred JBA number, so it may take a line only if
        // no preference could change the result. The values tried are none, one that matches the
        // first sample and one that matches the third, and changed lines meet preferences that no
        // longer fit them.
        for (const std::string preferred : {"", "JBA-4711", "ABCDEFGHIJK"}) {
            exportcheck::InventoryLine full;
            exportcheck::Finding fault;
            ASSERT_TRUE(exportcheck::ParseInventoryLineInFull(text, preferred, std::nullopt, &full, &fault))
                << "taken quickly, refused in full: \"" << text << "\": " << exportcheck::Sentence(fault, {});
            EXPECT_EQ(quick.ean, full.ean) << text;
            EXPECT_EQ(quick.stock, full.stock) << text;
            EXPECT_EQ(quick.year, full.year) << text;
            EXPECT_EQ(quick.lineNumber, full.lineNumber) << text;
            EXPECT_EQ(quick.jbaNumber, full.jbaNumber) << text;
            EXPECT_EQ(quick.date, full.date) << text;
        }
    };
    // 88 is the length with a stock of five characters, a year of two, a number of eight and a JBA
    // column of 11. The seed differs from the one for sales, so the random changes follow another
    // sequence.
    ForEachChanged(lines, 88, 17, expectReadAsInFull);
    // Guards against a test that passes without comparing anything: were no line taken quickly,
    // the lambda would return early each time and none of its checks would run.
    EXPECT_GT(taken, 0u);
    EXPECT_LT(taken, tried);
}

}  // namespace
