// The byte count of a printed line (exportfile::PrintedBytes): what a line gives on the
// disk of a text-mode file, from its format and values, against the C runtime's own
// printf with one more byte for each line feed.
#include "report/export_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "contracts/export_columns.h"
#include "report/export_lines.h"
#include "tests/support/table_rows.h"

namespace {

using exportfile::CountedText;
using exportfile::CountText;
using exportfile::PrintedBytes;
using exportfile::PrintValue;

// One line to count. A value is its text for %s or its number for %d and %c, with the other member
// left null or 0; the optional third and fourth members give a text's characters and its bytes on
// disk. The row {"12345678", 0, 2, 3} under "%5s" is 3 blanks plus 3 disk bytes, 6 in all,
// whatever the text itself holds.
struct BytesCase {
    const char* label;
    const char* format;
    std::vector<PrintValue> values;
    // Width is filled by characters and the CR is added afterwards: "a\nb" under "%5s" is 2
    // blanks, 3 characters and 1 CR, so 6. A line that cannot be counted must answer kUnknownBytes
    // and not a partial sum.
    uint64_t bytes;
};
PRINTS_LABEL(BytesCase)

const BytesCase kBytesCases[] = {
    {.label = "widths fill short values",
     .format = "%-4s%5d",
     .values = {{"R", 0}, {nullptr, 42}},
     .bytes = 9},
    {.label = "a longer value is printed whole",
     .format = "%05d",
     .values = {{nullptr, 1234567}},
     .bytes = 7},
    {.label = "the minus sign counts in the width", .format = "%05d", .values = {{nullptr, -2}}, .bytes = 5},
    {.label = "the lowest number", .format = "%d", .values = {{nullptr, INT32_MIN}}, .bytes = 11},
    {.label = "zero", .format = "%d", .values = {{nullptr, 0}}, .bytes = 1},
    {.label = "a line feed of the format is CR LF", .format = "%s\n", .values = {{"ab", 0}}, .bytes = 4},
    {.label = "a line feed in a text value is CR LF", .format = "%5s", .values = {{"a\nb", 0}}, .bytes = 6},
    {.label = "a line feed as a character",
     .format = "%c%c",
     .values = {{nullptr, '\n'}, {nullptr, '+'}},
     .bytes = 3},
    {.label = "a counted text by its count, not read again",
     .format = "%5s",
     .values = {{"12345678", 0, 2, 3}},
     .bytes = 6},
    {.label = "a percent sign", .format = "100%%", .values = {}, .bytes = 4},
    {.label = "END alone", .format = "END", .values = {}, .bytes = 3},
    {.label = "fewer values than conversions",
     .format = "%d%d",
     .values = {{nullptr, 1}},
     .bytes = exportfile::kUnknownBytes},
    {.label = "a conversion cut off at the end",
     .format = "R%",
     .values = {},
     .bytes = exportfile::kUnknownBytes},
    {.label = "more conversions than a shape holds",
     .format = "%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c",
     .values = std::vector<PrintValue>(17, PrintValue{nullptr, 'x'}),
     .bytes = exportfile::kUnknownBytes},
};

class LineBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(LineBytes, AreWhatTheDiskGets) {
    const BytesCase& c = GetParam();
    // The count passed is the vector's own, so the row "%d%d" with one value shows that a second
    // value is not looked for behind the first.
    EXPECT_EQ(PrintedBytes(c.format, c.values.data(), static_cast<int>(c.values.size())), c.bytes);
}

TABLE_ROWS(Rows, LineBytes, kBytesCases);

// The columns that the writers make themselves and hand over counted: the date text is
// what its format prints, and the amount's length is that of its text.
TEST(ColumnTexts, AreWhatTheirFormatsPrintWithTheirLengths) {
    // Values on both sides of each change in digit count, with negatives and both ends of the
    // type. Year and month run through all 16 by 16 pairs.
    const int16_t parts[] = {0,    1,     9,         10, 99, 100, 999,  2026,
                             9999, 10000, INT16_MAX, -1, -9, -10, -999, INT16_MIN};
    char text[exportfile::kDateTextSize];
    char expected[64];
    for (const int16_t year : parts) {
        for (const int16_t other : parts) {
            // The day takes the opposite sign of the month, so signs are mixed within one text.
            // INT16_MIN has no positive counterpart in 16 bits and comes back from the cast as
            // itself.
            const int16_t day = static_cast<int16_t>(-other);
            exportfile::FormatDateText(year, other, day, text);
            snprintf(expected, sizeof(expected), exportfile::kDateTextFormat, year, other, day);
            EXPECT_STREQ(text, expected) << year << " " << other;
        }
    }
    char amount[exportfile::kAmountTextSize];
    // Only the length is compared here, not the digits. Whole numbers far beyond 64 bits are among
    // the values, so the length must hold for very long texts too.
    for (const double value : {0.0, 99.0, -100.0, 123456789.0, -9e18, 1e300, -1e300}) {
        const int length = exportfile::FormatAmount(value, amount);
        EXPECT_EQ(length, static_cast<int>(strlen(amount))) << value;
    }
}

TEST(LineBytes, OfACountedTextAreThoseOfTheTextRead) {
    for (const char* text : {"", "R", "a\nb", "\n\n", "5901234123457"}) {
        const CountedText counted = CountText(text);
        // Without the two counts the text itself is read; the next array hands the same text over
        // already counted. Both must agree. For "a\nb" under "%5s|" that is 2 blanks, 3
        // characters, 1 CR and the bar, so 7.
        const PrintValue read[] = {{text, 0}};
        const PrintValue known[] = {{text, 0, counted.characters, counted.diskBytes}};
        EXPECT_EQ(counted.text, text);
        EXPECT_EQ(PrintedBytes("%5s|", known, 1), PrintedBytes("%5s|", read, 1)) << text;
        EXPECT_EQ(PrintedBytes("%-20s", known, 1), PrintedBytes("%-20s", read, 1)) << text;
    }
}

// The bytes of printf's own text, with a CR before each line feed.
uint64_t DiskBytesOf(const std::string& printed) {
    uint64_t bytes = printed.size();
    for (char c : printed) bytes += c == '\n' ? 1 : 0;
    return bytes;
}

TEST(LineBytes, OfBothFilesLinesMatchTheRuntimesPrintf) {
    // Both lines are printed into this one buffer, so the sales comparison has to be done before
    // the inventory line overwrites it.
    char text[1024];
    for (const char* jba : {"", "VF-0042", "12345678901234567890"}) {
        for (int32_t number : {1, 99999999, 100000000, INT32_MAX}) {
            // Of the four numbers only 100000000 is even, so the negative year is printed with
            // that one and 26 with the other three.
            const int year = number % 2 == 0 ? -1 : 26;
            const int sales = snprintf(text, sizeof(text), exportfile::kSalesLineFormat, "R", "20261002",
                                       "00001", "5901234123457", '-', -2, "-000000001", jba, year, number);
            // The same arguments in the same order as in the snprintf call above. The '-' travels
            // as a number, as it does for printf's %c. A column added to the format needs its
            // value in both places and a higher count in the call below.
            const PrintValue salesValues[] = {
                {"R", 0},      {"20261002", 0},   {"00001", 0}, {"5901234123457", 0}, {nullptr, '-'},
                {nullptr, -2}, {"-000000001", 0}, {jba, 0},     {nullptr, year},      {nullptr, number}};
            EXPECT_EQ(PrintedBytes(exportfile::kSalesLineFormat, salesValues, 10),
                      DiskBytesOf(std::string(text, static_cast<size_t>(sales))))
                << jba << " " << number;
            const int inventory = snprintf(text, sizeof(text), exportfile::kInventoryLineFormat, "R", "",
                                           -12345, year, number, jba, "20261204");
            const PrintValue inventoryValues[] = {{"R", 0},        {"", 0},           {nullptr, -12345},
                                                  {nullptr, year}, {nullptr, number}, {jba, 0},
                                                  {"20261204", 0}};
            EXPECT_EQ(PrintedBytes(exportfile::kInventoryLineFormat, inventoryValues, 7),
                      DiskBytesOf(std::string(text, static_cast<size_t>(inventory))))
                << jba << " " << number;
        }
    }
}

}  // namespace
