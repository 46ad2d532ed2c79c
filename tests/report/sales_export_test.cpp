// The sales writer: VELMORA\SALES.TXT from the simulated host's document headers and
// lines, compared byte for byte, and its failing cursors. (What both writers promise
// alike, missing tables and failed writes among it: writer_contract_test.cpp.)
#include "report/sales_export.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "contracts/export_columns.h"
#include "framework/host_interface.h"
#include "hostsim/control/tarnok_control_files.h"
#include "hostsim/control/tarnok_control_tables.h"
#include "report/options_dialog.h"
#include "tests/support/expected_lines.h"
#include "tests/support/host_texts.h"
#include "tests/support/table_rows.h"
#include "tests/support/test_support.h"
#include "tests/support/writer_fixture.h"

namespace {

using test::SalesLine;

// The report object over a zeroed record: period 2019, JBA0001, group 1 and
// warehouse 1 selected.
class SalesExport : public test::WriterFixture {
  protected:
    // The base SetUp has to run first, since the values below are written into the record it
    // prepares. The dates are DDMMYYYY text, so the period is the whole of 2019. EanOnly is left
    // at zero, which is why tests with an empty EAN code still get their lines.
    void SetUp() override {
        WriterFixture::SetUp();
        Set(options().DateFrom, "01012019");
        Set(options().DateTo, "31122019");
        Set(options().JbaNumber, "JBA0001");
        Select(options().GroupSelected, 1);
        Select(options().WarehouseSelected, 1);
    }
    // The number is the index itself: Select(flags, 1) sets flags[1] and leaves slot 0 alone.
    // There is no range check, so the caller must pass a number that lies inside the array.
    static void Select(int16_t* flags, int number, int16_t on = 1) {
        memcpy(flags + number, &on, sizeof(on));
    }
    // Tells the two cursors apart by the number in the open call's third argument: 68 belongs to
    // the lines, 24 to the headers. A lines cursor is opened for a header inside the period even
    // if that header has no lines, so the count shows how many headers passed the date filter.
    static int LineCursorOpens() {
        int n = 0;
        for (const TarnokCall& call : test::CallsOf(host::kHostCursorOpen)) n += call.args[2] == 68 ? 1 : 0;
        return n;
    }
};

// One header with one line: every column from its source field.
struct ColumnCase {
    const char* label;
    // The column takes the digits in front of the first slash, skips other characters and pads
    // with zeros to five: "FV 12/2019" gives 00012, "A1B2C3" gives 00123, and "/15/2019" has
    // nothing before its slash and gives 00000. Longer digit runs are printed whole and push the
    // later columns to the right.
    const char* number = "FV 12/2019";
    const char* numberColumn = "00012";
    // Day, month, year in the host's order; the file has year, month, day, so 15032019 becomes
    // 20190315.
    const char* date = "15032019";
    const char* dateColumn = "20190315";
    // The year less 2000, without padding: 2019 gives 19, but 2009 gives a single 9 and makes the
    // line one character shorter.
    const char* yearColumn = "19";
    // Counted in thousandths and cut towards zero, so 2500 is written as 2 and 999 as 0.
    const char* quantity = "2500";
    // The sign character comes from the raw quantity and the number after it is printed with its
    // own sign. So -2500 gives "-" and "-0002", together "--0002", while -999 keeps its minus in
    // front of a zero: "-00000".
    const char* quantityColumns = "+00002";  // sign and quantity
    // Pasted into the JSON without quotes, so a row that needs a string, such as NaN, brings its
    // own.
    const char* amount = "12345.99";         // JSON value
    // The amount divided by 100 and cut towards zero, ten characters wide with the sign included:
    // 12345.99 gives 0000000123 and -150.5 gives -000000001. 1e30 is held at the largest 64-bit
    // integer before the division, hence 92233720368547758; NaN and minus infinity give zero.
    const char* amountColumn = "0000000123";
    const char* ean = "5901234123457";
    const char* jba = "JBA0001";  // 21 characters: the whole field, no NUL
    // At most 20 characters reach the file: a field filled with 21 letters and no NUL loses its
    // last one.
    const char* jbaColumn = "JBA0001";
};
PRINTS_LABEL(ColumnCase)

const ColumnCase kColumnCases[] = {
    {.label = "plain line"},
    {.label = "number 2019/000123", .number = "2019/000123", .numberColumn = "02019"},
    {.label = "number A1B2C3 without slash", .number = "A1B2C3", .numberColumn = "00123"},
    {.label = "number /15/2019 has no digit", .number = "/15/2019", .numberColumn = "00000"},
    {.label = "empty number", .number = "", .numberColumn = "00000"},
    {.label = "number 1234567/2019 moves the columns", .number = "1234567/2019", .numberColumn = "1234567"},
    {.label = "thirty digits printed whole",
     .number = "123456789012345678901234567890/2019",
     .numberColumn = "123456789012345678901234567890"},
    {.label = "ten digits beyond 2^31", .number = "9999999999/1", .numberColumn = "9999999999"},
    {.label = "leading zeros dropped", .number = "0000000042/1", .numberColumn = "00042"},
    {.label = "high bytes are no digits", .number = "\\u00b2\\u00927x/1", .numberColumn = "00007"},
    {.label = "quantity -2500", .quantity = "-2500", .quantityColumns = "--0002"},
    {.label = "quantity 999", .quantity = "999", .quantityColumns = "+00000"},
    {.label = "quantity -999", .quantity = "-999", .quantityColumns = "-00000"},
    {.label = "quantity beyond five digits", .quantity = "2147483647", .quantityColumns = "+2147483"},
    {.label = "amount -150.5", .amount = "-150.5", .amountColumn = "-000000001"},
    {.label = "amount 99.99", .amount = "99.99", .amountColumn = "0000000000"},
    {.label = "amount beyond 2^31", .amount = "300000000000.75", .amountColumn = "3000000000"},
    {.label = "negative amount beyond 2^31", .amount = "-300000000099", .amountColumn = "-3000000000"},
    {.label = "amount beyond 2^63", .amount = "1e30", .amountColumn = "92233720368547758"},
    {.label = "amount NaN", .amount = "\"nan\"", .amountColumn = "0000000000"},
    {.label = "amount -infinity", .amount = "\"-inf\"", .amountColumn = "0000000000"},
    {.label = "year 2009 is one digit", .date = "01022009", .dateColumn = "20090201", .yearColumn = "9"},
    {.label = "empty EAN gives fifty spaces", .ean = ""},
    {.label = "sixteen-character EAN", .ean = "ABCDEFGHIJKLMNOP"},
    {.label = "Mazovia EAN bytes unchanged", .ean = "\\u0092\\u00a2\\u0086"},
    {.label = "empty JBA number", .jba = "", .jbaColumn = ""},
    {.label = "twenty-character JBA number",
     .jba = "ABCDEFGHIJKLMNOPQRST",
     .jbaColumn = "ABCDEFGHIJKLMNOPQRST"},
    {.label = "unterminated JBA number stops at 20",
     .jba = "ABCDEFGHIJKLMNOPQRSTU",
     .jbaColumn = "ABCDEFGHIJKLMNOPQRST"},
};

// JSON's \u00XX escapes as the host bytes they stand for.
std::string HostBytes(const char* json) {
    std::string out;
    for (const char* p = json; *p != '\0'; ++p) {
        // The C++ literals hold a backslash, a u and four hex digits as six separate characters,
        // which the host loader turns into one byte. The expected text needs the same change. Four
        // digits must follow the u; text without escapes passes through unchanged.
        if (p[0] == '\\' && p[1] == 'u') {
            out.push_back(static_cast<char>(strtol(std::string(p + 2, 4).c_str(), nullptr, 16)));
            // Five here and one from the loop's own step pass the six characters of the escape.
            p += 5;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

class SalesColumn : public SalesExport, public ::testing::WithParamInterface<ColumnCase> {};

// One header with one line is built from the row, and the whole file is compared, not just the
// column in question. A column that changes its width or shifts its neighbours therefore fails the
// row too.
TEST_P(SalesColumn, ComesFromItsFieldAsTheReceiverReadsIt) {
    const ColumnCase& c = GetParam();
    Load(std::string("{\"headers\": [{\"number\": \"") + c.number + "\", \"date\": \"" + c.date +
         "\", \"key\": 5, \"lines\": [{\"ean\": \"" + c.ean + "\", \"quantity\": " + c.quantity +
         ", \"amount\": " + c.amount + "}]}]}");
    // A line is numbered one above the stored counter, so zero here makes the expected line number
    // 1.
    options().SalesLineCounter = 0;
    // Wider than the fixture's 2019, because the row dated 01022009 would otherwise be filtered
    // out and leave a bare END.
    Set(options().DateFrom, "01012000");
    Set(options().DateTo, "31122099");
    Set(options().JbaNumber, c.jba);
    ASSERT_EQ(WriteSalesFile(report()), 0);
    EXPECT_EQ(test::FileBytes(exportfile::kSalesFileName), SalesLine({.date = c.dateColumn,
                                                                      .number = HostBytes(c.numberColumn),
                                                                      .ean = HostBytes(c.ean),
                                                                      .quantity = c.quantityColumns,
                                                                      .amount = c.amountColumn,
                                                                      .jba = c.jbaColumn,
                                                                      .year = c.yearColumn,
                                                                      .counter = 1}) +
                                                               "END");
}

TABLE_ROWS(Rows, SalesColumn, kColumnCases);

// The two documents differ in the width of the year column: 2019 is written as 19 and gives 113
// characters, 2009 is written as 9 and gives 112.
TEST_F(SalesExport, FullWidthLinesAre113And112CharactersBeforeCrLf) {
    Load(R"({"headers": [{"number": "1/1", "date": "31122019", "key": 1, "lines": [{}]},
                         {"number": "2/1", "date": "01012009", "key": 2, "lines": [{}]}]})");
    Set(options().DateFrom, "01012000");
    ASSERT_EQ(WriteSalesFile(report()), 0);
    const std::string bytes = test::FileBytes(exportfile::kSalesFileName);
    // Two lines with their two-byte line ends and the three letters of END: 113 + 2 + 112 + 2 + 3
    // = 232. Nothing follows END, not even a line end.
    ASSERT_EQ(bytes.size(), 113u + 2 + 112 + 2 + 3);
    EXPECT_EQ(bytes.substr(113, 2), "\r\n");
    EXPECT_EQ(bytes.substr(113 + 2 + 112, 2), "\r\n");
    EXPECT_EQ(bytes.substr(bytes.size() - 3), "END");
}

// An expected line of a selection: its header's date column, its quantity in
// thousands and its EAN code; every other column as the loader's defaults give it.
struct Expected {
    // In the file's form, year first. The test also derives the year column from it.
    const char* date;
    // Must not be negative: the test puts a fixed plus sign in front of it.
    int thousands;
    const char* ean = "";
};

// Headers and lines over several documents: which lines are written, in which order.
struct SelectionCase {
    const char* label;
    const char* json;
    // Applied after the fixture's defaults, so a row states just what differs from period 2019,
    // group 1 and warehouse 1.
    std::function<void(ReportOptions&)> options;
    // In the order in which the host delivers headers and lines; the writer does not sort by date.
    std::vector<Expected> expected;
    // One for each header inside the period, however many of its lines are then filtered out. It
    // shows that lines of other documents are not even asked for.
    int lineCursorOpens;
};
PRINTS_LABEL(SelectionCase)

const SelectionCase kSelectionCases[] = {
    {.label = "both period ends are inclusive; lines outside are never read",
     .json = R"({"headers": [{"date": "09032019", "key": 1, "lines": [{"quantity": 1000}]},
                     {"date": "10032019", "key": 2, "lines": [{"quantity": 2000}]},
                     {"date": "15032019", "key": 3, "lines": [{"quantity": 3000}, {"quantity": 4000}]},
                     {"date": "20032019", "key": 4, "lines": [{"quantity": 5000}]},
                     {"date": "21032019", "key": 5, "lines": [{"quantity": 6000}]}]})",
     .options =
         [](ReportOptions& o) {
             // Eight characters without a NUL: the ninth byte keeps the terminator that the
             // fixture's Set left there.
             memcpy(o.DateFrom, "10032019", 8);
             memcpy(o.DateTo, "20032019", 8);
         },
     .expected = {{"20190310", 2}, {"20190315", 3}, {"20190315", 4}, {"20190320", 5}},
     .lineCursorOpens = 3},
    {.label = "DateFrom after DateTo passes no header",
     .json = R"({"headers": [{"date": "15032019", "key": 1, "lines": [{}]}]})",
     .options =
         [](ReportOptions& o) {
             memcpy(o.DateFrom, "20032019", 8);
             memcpy(o.DateTo, "10032019", 8);
         },
     .expected = {},
     .lineCursorOpens = 0},
    {.label = "a period across a year end and a leap day",
     .json = R"({"headers": [{"date": "29022020", "key": 1, "lines": [{"quantity": 1000}]},
                     {"date": "31122019", "key": 2, "lines": [{"quantity": 2000}]},
                     {"date": "01032020", "key": 3, "lines": [{"quantity": 3000}]}]})",
     .options =
         [](ReportOptions& o) {
             // Compared as the text stands, 31122019 would be greater than 29022020 and the period
             // would be empty. The row passes only if the year counts before month and day. The
             // 2020 document comes first in the data and stays first in the file.
             memcpy(o.DateFrom, "31122019", 8);
             memcpy(o.DateTo, "29022020", 8);
         },
     .expected = {{"20200229", 1}, {"20191231", 2}},
     .lineCursorOpens = 2},
    {.label = "lines go with their own header's key, not with their neighbours",
     .json =
         R"({"headers": [{"date": "15032019", "key": 900, "lines": [{"quantity": 1000}, {"quantity": 2000}]},
                     {"date": "16032019", "key": -7, "lines": [{"quantity": 3000}]},
                     {"date": "17032019", "key": 901}]})",
     .options = [](ReportOptions&) {},
     .expected = {{"20190315", 1}, {"20190315", 2}, {"20190316", 3}},
     .lineCursorOpens = 3},
    {.label = "skip rules: flag word, flag bit 0, zero quantity, unselected group or warehouse",
     .json = R"({"headers": [{"date": "15032019", "key": 1, "lines": [
          {"quantity": 1000, "flagWord": 0},
          {"quantity": 2000, "lineFlags": 1},
          {"quantity": 3000, "lineFlags": 254},
          {"quantity": 0},
          {"quantity": 5000, "group": 2},
          {"quantity": 6000, "warehouse": 2},
          {"quantity": 7000, "flagWord": 65535, "lineFlags": 255},
          {"quantity": 8000, "group": 450, "warehouse": 100},
          {"quantity": 9000, "flagWord": -32768}]}]})",
     .options =
         [](ReportOptions& o) {
             // 450 and 100 are the highest group and warehouse numbers that can be selected; the
             // next row shows that 451 and 101 select nothing.
             o.GroupSelected[450] = 1;
             o.WarehouseSelected[100] = 1;
         },
     .expected = {{"20190315", 3}, {"20190315", 8}, {"20190315", 9}},
     .lineCursorOpens = 1},
    {.label = "numbers outside the selection arrays select nothing",
     .json = R"({"headers": [{"date": "15032019", "key": 1, "lines": [
          {"quantity": 1000, "group": 451},
          {"quantity": 2000, "group": -1},
          {"quantity": 3000, "warehouse": 101},
          {"quantity": 4000, "warehouse": -1},
          {"quantity": 5000, "group": 32767, "warehouse": -32768},
          {"quantity": 6000}]}]})",
     .options =
         [](ReportOptions& o) {
             // The neighbours of both arrays are nonzero: a read past either end would select.
             o.GroupSelected[0] = 1;
             o.GroupSelected[450] = 1;
             o.WarehouseSelected[0] = 1;
             o.WarehouseSelected[100] = 1;
             // Each 16-bit half of this value is 1, so a flag read that strays into either half
             // would look like a selection. The counter is now 65537, and the one line written
             // gets number 65538.
             o.SalesLineCounter = 0x00010001;
         },
     .expected = {{"20190315", 6}},
     .lineCursorOpens = 1},
    {.label = "EanOnly passes only a valid EAN code",
     .json = R"({"headers": [{"date": "15032019", "key": 1, "lines": [
          {"quantity": 1000, "ean": "5901234123457"},
          {"quantity": 2000, "ean": "5901234123458"},
          {"quantity": 3000, "ean": ""},
          {"quantity": 4000, "ean": "96385074"}]}]})",
     .options = [](ReportOptions& o) { o.EanOnly = 1; },
     .expected = {{"20190315", 1, "5901234123457"}, {"20190315", 4, "96385074"}},
     .lineCursorOpens = 1},
    {.label = "EanOnly clear passes every code",
     .json = R"({"headers": [{"date": "15032019", "key": 1, "lines": [
          {"quantity": 1000, "ean": "5901234123458"},
          {"quantity": 2000, "ean": ""}]}]})",
     .options = [](ReportOptions&) {},
     .expected = {{"20190315", 1, "5901234123458"}, {"20190315", 2}},
     .lineCursorOpens = 1},
    {.label = "an EAN code without NUL up to the line's end is read no further",
     .json = R"({"headers": [{"date": "15032019", "key": 1, "lines": [
          {"quantity": 1000, "fill": {"from": 123, "char": "8"}},
          {"quantity": 2000, "ean": "5901234123457"}]}]})",
     .options = [](ReportOptions& o) { o.EanOnly = 1; },
     .expected = {{"20190315", 2, "5901234123457"}},
     .lineCursorOpens = 1},
};

class SalesSelection : public SalesExport, public ::testing::WithParamInterface<SelectionCase> {};

// Each row writes one file and compares it whole, so a wrong line, a wrong order and a gap in the
// numbering all show. In the EanOnly rows 5901234123457 and the eight-digit 96385074 have correct
// check digits, while 5901234123458 is one off in its last digit.
TEST_P(SalesSelection, LinesPassTheFiltersInTheHostsOrder) {
    const SelectionCase& c = GetParam();
    Load(c.json);
    c.options(options());
    // Read after the row's options are applied, because a row may preset the counter.
    const int first = options().SalesLineCounter;
    std::string expected;
    int counter = first;
    // The rows expect dates in 2019 and 2020 alone, so the third character is enough to choose the
    // year column: "20200229" has a 2 there and gives 20, "20190310" has a 1 and gives 19. Skipped
    // lines use up no number.
    for (const Expected& e : c.expected) {
        expected += SalesLine({.date = e.date,
                               .ean = e.ean,
                               .quantity = test::Printf("+%05d", e.thousands),
                               .year = e.date[2] == '2' ? "20" : "19",
                               .counter = ++counter});
    }
    ASSERT_EQ(WriteSalesFile(report()), 0);
    EXPECT_EQ(test::FileBytes(exportfile::kSalesFileName), expected + "END");
    // The report's own record moves on by the number of lines written, besides the numbers in the
    // file.
    EXPECT_EQ(options().SalesLineCounter, counter);
    EXPECT_EQ(LineCursorOpens(), c.lineCursorOpens);
    ExpectEveryCursorClosed();
    EXPECT_TRUE(test::Boxes().empty());
}

TABLE_ROWS(Rows, SalesSelection, kSelectionCases);

TEST_F(SalesExport, DocumentNumberRunningToTheHeadersEndKeeps255Digits) {
    // Every byte from the number text to the record's end is '7': the date is no host
    // date (the host splits it into zeros) and the key reads 0x37373737.
    Load(R"({"headers": [{"fill": {"from": 19, "char": "7"}, "lines": [{"quantity": 1000}]}]})");
    // Empty period fields also count as zeros, so the document whose date splits into zeros lies
    // inside the period.
    Set(options().DateFrom, "");
    Set(options().DateTo, "");
    ASSERT_EQ(WriteSalesFile(report()), 0);
    // The last key call is the one for the lines cursor. Its fourth argument is the header's key,
    // four bytes of 0x37, the character '7'.
    EXPECT_EQ(test::CallsOf(host::kHostCursorKey).back().args[3], 0x37373737u);
    // With year 0 the year column is 0 - 2000, written as -2000. The number is cut at 255 digits
    // although the run of sevens goes on to the record's end.
    EXPECT_EQ(test::FileBytes(exportfile::kSalesFileName),
              SalesLine({.date = "00000000", .number = std::string(255, '7'), .year = "-2000"}) + "END");
}

// No host data is loaded, so there is no header to pass. The run still succeeds, writes END and
// saves the options record, which must match the one in memory byte for byte.
TEST_F(SalesExport, AnEmptyPeriodGivesExactlyEndAndStillSaves) {
    options().SalesLineCounter = 41;
    ASSERT_EQ(WriteSalesFile(report()), 0);
    EXPECT_EQ(test::FileBytes(exportfile::kSalesFileName), "END");
    EXPECT_EQ(test::FileBytes("Velmora.dat"), test::RecordBytes(options()));
}

TEST_F(SalesExport, UnterminatedPeriodFieldsReachTheHostAsTheirEightCharacters) {
    // A damaged options file: both dates fill their nine bytes, without a NUL. Read on,
    // "01012019" would run into "31122019..." and the host would take no date at all
    // (day 0), letting the document of 1 December 2018 through.
    memcpy(options().DateFrom, "01012019X", 9);
    memcpy(options().DateTo, "31122019Y", 9);
    Load(R"({"headers": [
        {"number": "FV 1/2018", "date": "01122018", "key": 1, "lines": [{}]},
        {"number": "FV 2/2019", "date": "02012019", "key": 2, "lines": [{}]}]})");
    ASSERT_EQ(WriteSalesFile(report()), 0);
    const std::string bytes = test::FileBytes(exportfile::kSalesFileName);
    EXPECT_EQ(bytes.find("20181201"), std::string::npos) << bytes;
    // Date and number columns adjoin, so this is 20190102 followed by 00002. It proves that the
    // second document was written and the period did not just reject both.
    EXPECT_NE(bytes.find("2019010200002"), std::string::npos) << bytes;
}

// Pins the arguments of the host calls by position. The values link up: what a table setup is
// given first comes back in the cursor open, and so does the address of the key record.
TEST_F(SalesExport, TheHostsCallsGoInTheirOrderWithTheirFixedValues) {
    Load(R"({"headers": [{"date": "15032019", "key": 77, "lines": [{}]}]})");
    ASSERT_EQ(WriteSalesFile(report()), 0);
    const auto tables = test::CallsOf(host::kHostTable);
    ASSERT_EQ(tables.size(), 2u);
    // 44 is the headers' table and 45 the lines' table; both are asked for, in this order.
    EXPECT_EQ(tables[0].args[0], 44u);
    EXPECT_EQ(tables[1].args[0], 45u);
    const auto setups = test::CallsOf(host::kHostTableSetup);
    ASSERT_EQ(setups.size(), 2u);
    EXPECT_EQ(setups[0].args[1], 255u);
    EXPECT_EQ(setups[1].args[1], 255u);
    const auto opens = test::CallsOf(host::kHostFileOpen);
    ASSERT_EQ(opens.size(), 2u);  // the export file, then Velmora.dat for the save
    // The call log holds the address and not the text, so this reads the string after the writer
    // has returned. The name and the mode must therefore live longer than the call.
    EXPECT_STREQ(reinterpret_cast<const char*>(opens[0].args[0]), exportfile::kSalesFileName);
    // Text mode is what turns the writer's line feeds into the CR LF pairs that the expected files
    // contain.
    EXPECT_STREQ(reinterpret_cast<const char*>(opens[0].args[1]), "wt");
    EXPECT_EQ(opens[0].args[2], 64u);
    EXPECT_EQ(opens[0].args[3], 0u);
    // All bits set, which is -1 when read as a signed 32-bit number.
    EXPECT_EQ(opens[0].args[4], 0xFFFFFFFFu);
    const auto keys = test::CallsOf(host::kHostCursorKey);
    ASSERT_EQ(keys.size(), 2u);
    // The third value is an address that differs between runs, so it is compared with itself here
    // and checked against the cursor open below.
    EXPECT_EQ(std::vector<uint32_t>(keys[0].args, keys[0].args + 4),
              (std::vector<uint32_t>{24, 0, keys[0].args[2], 0}));
    EXPECT_EQ(keys[1].args[0], 68u);
    // The lines are looked up by their header's key, the 77 of the loaded document.
    EXPECT_EQ(keys[1].args[3], 77u);
    const auto cursorOpens = test::CallsOf(host::kHostCursorOpen);
    ASSERT_EQ(cursorOpens.size(), 2u);
    EXPECT_EQ(cursorOpens[0].args[1], setups[0].args[0]);
    EXPECT_EQ(cursorOpens[0].args[3], keys[0].args[2]);
    EXPECT_EQ(cursorOpens[1].args[1], setups[1].args[0]);
    // Joined with OR, the result is zero only if both arguments are zero.
    EXPECT_EQ(cursorOpens[1].args[4] | cursorOpens[1].args[5], 0u);
    // Cursor and key records lie apart on the stack with their full sizes.
    EXPECT_GE(cursorOpens[0].args[0] > keys[0].args[2] ? cursorOpens[0].args[0] - keys[0].args[2]
                                                       : keys[0].args[2] - cursorOpens[0].args[0],
              188u);
    ExpectEveryCursorClosed();
}

// A cursor that fails, and the lines (date, thousands) still written.
struct CursorFaultCase {
    const char* label;
    // Makes one host call fail, counted over header and lines cursors together. Opens run: 1
    // headers, 2 first document's lines, 3 second document's lines. Steps run: 1 first header, 2
    // its line, 3 the end of its lines, 4 second header.
    std::function<void()> arm;
    // A lines cursor that fails costs its own document and the loop goes on; a failing header step
    // ends the loop, since there is no further document to reach.
    std::vector<std::pair<const char*, int>> expected;
};
PRINTS_LABEL(CursorFaultCase)

const CursorFaultCase kCursorFaultCases[] = {
    {.label = "header cursor does not open", .arm = [] { TarnokFailCursorOpenAt(1); }, .expected = {}},
    {.label = "second header's lines cursor does not open",
     .arm = [] { TarnokFailCursorOpenAt(3); },
     .expected = {{"20190315", 1}, {"20190317", 3}}},
    {.label = "header cursor step gives 0",
     .arm = [] { TarnokCursorNextZeroAt(4); },
     .expected = {{"20190315", 1}}},
    {.label = "lines cursor step gives 0",
     .arm = [] { TarnokCursorNextZeroAt(2); },
     .expected = {{"20190316", 2}, {"20190317", 3}}},
};

class SalesCursorFault : public SalesExport, public ::testing::WithParamInterface<CursorFaultCase> {};

// A failing cursor is not a failed export: the writer returns 0, closes the file with END and
// saves the options. What was opened must be closed on these paths too.
TEST_P(SalesCursorFault, ClosesEveryOpenAndKeepsGoingWhereItMay) {
    const CursorFaultCase& c = GetParam();
    Load(R"({"headers": [{"date": "15032019", "key": 1, "lines": [{"quantity": 1000}]},
                         {"date": "16032019", "key": 2, "lines": [{"quantity": 2000}]},
                         {"date": "17032019", "key": 3, "lines": [{"quantity": 3000}]}]})");
    // Armed after the data is loaded and directly before the write, so that the fault hits the
    // writer's own calls.
    c.arm();
    std::string expected;
    int counter = 0;
    // Numbers follow the lines that were written, not the documents: if the second document is
    // lost, the line of 17 March gets number 2.
    for (const auto& [date, thousands] : c.expected) {
        expected +=
            SalesLine({.date = date, .quantity = test::Printf("+%05d", thousands), .counter = ++counter});
    }
    ASSERT_EQ(WriteSalesFile(report()), 0);
    EXPECT_EQ(test::FileBytes(exportfile::kSalesFileName), expected + "END");
    EXPECT_TRUE(test::FileExists("Velmora.dat"));
    ExpectEveryCursorClosed();
}

TABLE_ROWS(Rows, SalesCursorFault, kCursorFaultCases);

}  // namespace
