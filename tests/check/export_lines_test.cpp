// One delivery's export files: lines read back from their fixed ends whatever the
// width of the columns between, damaged files named with their fault and line, and
// the totals.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "check_fixture.h"
#include "contracts/export_columns.h"
#include "tools/check/check_report.h"
#include "tools/check/export_check.h"

namespace {

using checktest::InventoryText;
using checktest::kCrLf;
using checktest::Left;
using checktest::OptionsBytes;
using checktest::SalesText;

// The three files of one run: sales lines 6 to 8 after an earlier run that ended at 5,
// inventory lines 1 to 3 of a first run; every EAN valid except the empty one.
struct Files {
    std::string sales;
    std::string inventory;
    std::string options;
};

const std::string kSales1 =
    SalesText("20261217", "00012", "5901234123457", '+', "00002", "0000000123", "JBA-4711", "26", "00000006");
const std::string kSales2 =
    SalesText("20261217", "00013", "4006381333931", '-', "-0001", "-000000010", "JBA-4711", "26", "00000007");
// A document number of seven digits moves the later columns right.
const std::string kSales3 =
    SalesText("20261218", "1234567", "96385074", '+', "00003", "0000001000", "JBA-4711", "26", "00000008");
const std::string kStock1 = InventoryText("5901234123457", "00002", "26", "00000001", "JBA-4711", "20261218");
const std::string kStock2 = InventoryText("5901234123457", "00005", "26", "00000002", "JBA-4711", "20261218");
const std::string kStock3 = InventoryText("", "-0001", "26", "00000003", "JBA-4711", "20261218");

// Lines printed with the module's own formats, without their line ends.
template <typename... Args>
std::string ModuleLine(const char* format, Args... args) {
    char text[512];
    const int n = snprintf(text, sizeof(text), format, args...);
    return std::string(text, static_cast<size_t>(n) - 1);
}
std::string ModuleSales(const char* date, int year, const char* amount, const char* jba, int32_t number) {
    return ModuleLine(exportfile::kSalesLineFormat, exportfile::kRecordType, date, "00012", "96385074", '+',
                      2, amount, jba, year, number);
}
std::string ModuleInventory(const char* jba, int32_t number) {
    return ModuleLine(exportfile::kInventoryLineFormat, exportfile::kRecordType, "96385074", 2, 26, number,
                      jba, "20261218");
}

Files CleanFiles() {
    return {kSales1 + kCrLf + kSales2 + kCrLf + kSales3 + kCrLf + "END",
            kStock1 + kCrLf + kStock2 + kCrLf + kStock3 + kCrLf + "END", OptionsBytes("JBA-4711", 0, 8, 3)};
}

// Writes the three files into a folder.
void WriteFiles(const std::string& folder, const Files& files) {
    std::filesystem::create_directories(folder + "/VELMORA");
    checktest::WriteBytes(folder + "/VELMORA/SALES.TXT", files.sales);
    checktest::WriteBytes(folder + "/VELMORA/INVENTORY.TXT", files.inventory);
    checktest::WriteBytes(folder + "/Velmora.dat", files.options);
}

// The check's status and its report from the second line on (the first names the
// folder).
struct CheckResult {
    int status;
    std::string report;
};
CheckResult RunCheck(const std::string& folder) {
    FILE* out = tmpfile();
    EXPECT_NE(out, nullptr);
    if (out == nullptr) return {-1, ""};
    const int status = exportcheck::RunCheckCommand({folder}, out, stderr);
    rewind(out);
    std::string report;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), out)) > 0;) report.append(buffer, n);
    fclose(out);
    return {status, report.substr(report.find('\n') + 1)};
}

CheckResult Check(const std::string& name, const Files& files) {
    checktest::ScratchFolder scratch(name);
    WriteFiles("shop", files);
    return RunCheck("shop");
}

TEST(ExportCheck, CleanFilesAreUndamagedWithTheirTotals) {
    const Files files = CleanFiles();
    const CheckResult result = Check("clean", files);
    EXPECT_EQ(result.status, exportcheck::kCheckClean);
    EXPECT_EQ(result.report,
              "Velmora.dat: 1153 bytes\n"
              "  EanOnly 0 (off), SalesLineCounter 8, InventoryLineCounter 3, JBA number \"JBA-4711\"\n"
              "VELMORA/SALES.TXT: 3 data lines, numbers 00000006 to 00000008\n"
              "  note: the first number, 00000006, continues from 00000005, the counter of an earlier run, "
              "which this file alone cannot confirm\n"
              "  totals by document date:\n"
              "    20261217: 2 lines, quantity 1, amount 113\n"
              "    20261218: 1 line, quantity 3, amount 1000\n"
              "    all dates: 3 lines, quantity 4, amount 1113\n"
              "VELMORA/INVENTORY.TXT: 3 data lines, numbers 00000001 to 00000003\n"
              "  note: the first number, 00000001, continues from 00000000, the counter of an earlier run, "
              "which this file alone cannot confirm (0: a first run, or the options file was zeroed)\n"
              "  note: 1 line(s) with an EAN that fails the EAN test (EanOnly is 0): line 3\n"
              "  stock by EAN on 20261218:\n"
              "    (no EAN): 1 line, stock -1\n"
              "    \"5901234123457\": 2 lines, stock 7\n"
              "result: undamaged\n");
}

TEST(ExportCheck, FilesWithoutDataLinesAreUndamaged) {
    const Files files{"END", "END", OptionsBytes("", 0, 5, 0)};
    const CheckResult result = Check("empty", files);
    EXPECT_EQ(result.status, exportcheck::kCheckClean) << result.report;
    EXPECT_NE(
        result.report.find("  note: no data line to compare with SalesLineCounter 00000005 in Velmora.dat\n"),
        std::string::npos)
        << result.report;
}

// Past 99999999 the line number takes nine digits and the line one more character.
// The inventory lines' JBA number begins with digits and differs from the options
// file's, so only the number that continues the line before tells 100000000 and
// "12345678901" from 10000000 and "012345678901".
Files FilesAcross100000000() {
    std::string sales;
    std::string inventory;
    for (int32_t n = 99999998; n <= 100000001; ++n) {
        sales += ModuleSales("20261218", 26, "0000000123", "JBA-4711", n) + kCrLf;
        inventory += ModuleInventory("12345678901", n) + kCrLf;
    }
    return {sales + "END", inventory + "END", OptionsBytes("JBA-4711", 0, 100000001, 100000001)};
}

TEST(ExportCheck, NumbersContinueFrom99999999To100000000) {
    const CheckResult result = Check("across_100000000", FilesAcross100000000());
    EXPECT_EQ(result.status, exportcheck::kCheckClean) << result.report;
    for (const char* expected :
         {"VELMORA/SALES.TXT: 4 data lines, numbers 99999998 to 100000001\n",
          "VELMORA/INVENTORY.TXT: 4 data lines, numbers 99999998 to 100000001\n", "result: undamaged\n"}) {
        EXPECT_NE(result.report.find(expected), std::string::npos) << expected << result.report;
    }
}

// One damaged file: what is changed in the clean files, and the one problem reported.
struct DamageCase {
    const char* label;
    std::function<void(Files&)> damage;
    const char* problem;
};

void PrintTo(const DamageCase& row, std::ostream* out) { *out << row.label; }

class DamagedFiles : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFiles, NameTheFaultAndItsLine) {
    const DamageCase& c = GetParam();
    Files files = CleanFiles();
    c.damage(files);
    const CheckResult result = Check(c.label, files);
    EXPECT_EQ(result.status, exportcheck::kCheckDamaged) << result.report;
    EXPECT_NE(result.report.find(std::string("  problem: ") + c.problem + "\n"), std::string::npos)
        << result.report;
    // Nothing else is taken for damage.
    EXPECT_NE(result.report.find("result: damaged, 1 problem\n"), std::string::npos) << result.report;
}

// Sales lines with their number changed.
std::string SalesNumbered(const char* number) {
    return SalesText("20261218", "00014", "5901234123457", '+', "00001", "0000000100", "JBA-4711", "26",
                     number);
}

INSTANTIATE_TEST_SUITE_P(
    ExportCheck, DamagedFiles,
    ::testing::Values(
        DamageCase{"missing_cr",
                   [](Files& f) { f.sales = kSales1 + kCrLf + kSales2 + "\n" + kSales3 + kCrLf + "END"; },
                   "line 2: ends with LF without CR"},
        DamageCase{"gap",
                   [](Files& f) {
                       f.sales =
                           kSales1 + kCrLf + kSales2 + kCrLf + SalesNumbered("00000009") + kCrLf + "END";
                       f.options = OptionsBytes("JBA-4711", 0, 9, 3);
                   },
                   "line 3: number 00000009 follows 00000007: 00000008 is missing"},
        DamageCase{"wide_gap",
                   [](Files& f) {
                       f.inventory =
                           kStock1 + kCrLf +
                           InventoryText("4006381333931", "00001", "26", "00000005", "JBA-4711", "20261218") +
                           kCrLf + "END";
                       f.options = OptionsBytes("JBA-4711", 0, 8, 5);
                   },
                   "line 2: number 00000005 follows 00000001: 00000002 to 00000004 are missing"},
        DamageCase{"repeat",
                   [](Files& f) {
                       f.sales =
                           kSales1 + kCrLf + kSales2 + kCrLf + SalesNumbered("00000007") + kCrLf + "END";
                       f.options = OptionsBytes("JBA-4711", 0, 7, 3);
                   },
                   "line 3: number 00000007 repeats the number of line 2"},
        DamageCase{"going_back",
                   [](Files& f) {
                       f.sales =
                           kSales1 + kCrLf + kSales2 + kCrLf + SalesNumbered("00000003") + kCrLf + "END";
                       f.options = OptionsBytes("JBA-4711", 0, 3, 3);
                   },
                   "line 3: number 00000003 follows 00000007: the numbers go back"},
        DamageCase{"sales_counter", [](Files& f) { f.options = OptionsBytes("JBA-4711", 0, 9, 3); },
                   "last number 00000008 differs from SalesLineCounter 00000009 in Velmora.dat"},
        DamageCase{"inventory_counter", [](Files& f) { f.options = OptionsBytes("JBA-4711", 0, 8, 2); },
                   "last number 00000003 differs from InventoryLineCounter 00000002 in Velmora.dat"},
        DamageCase{"end_missing", [](Files& f) { f.sales.resize(f.sales.size() - 3); },
                   "END missing: the file ends after the line end of line 3"},
        DamageCase{"end_missing_after_a_line", [](Files& f) { f.inventory.resize(f.inventory.size() - 5); },
                   "line 3: has no line end, and END is missing after it"},
        DamageCase{"end_then_line_end", [](Files& f) { f.sales += kCrLf; },
                   "END is followed by a line end; the file must end with the bytes E N D"},
        DamageCase{"end_then_lf", [](Files& f) { f.inventory += "\n"; },
                   "END is followed by a line end; the file must end with the bytes E N D"},
        DamageCase{"end_not_last",
                   [](Files& f) {
                       f.sales = kSales1 + kCrLf + kSales2 + kCrLf + "END" + kCrLf + kSales3 + kCrLf + "END";
                   },
                   "line 3: END is not the last line"},
        DamageCase{"end_without_line_end",
                   [](Files& f) { f.sales = kSales1 + kCrLf + kSales2 + kCrLf + kSales3 + "END"; },
                   "line 3: END follows it without a line end between them"},
        DamageCase{"letters_in_quantity",
                   [](Files& f) {
                       f.sales = kSales1 + kCrLf +
                                 SalesText("20261217", "00013", "4006381333931", '+', "00a02", "0000000010",
                                           "JBA-4711", "26", "00000007") +
                                 kCrLf + kSales3 + kCrLf + "END";
                   },
                   "line 2: quantity \"00a02\" is not a number"},
        DamageCase{"letters_in_stock",
                   [](Files& f) {
                       f.inventory =
                           kStock1 + kCrLf +
                           InventoryText("5901234123457", "0O005", "26", "00000002", "JBA-4711", "20261218") +
                           kCrLf + kStock3 + kCrLf + "END";
                   },
                   "line 2: stock \"0O005\" is not a number"},
        DamageCase{"inventory_date_changes",
                   [](Files& f) {
                       f.inventory =
                           kStock1 + kCrLf +
                           InventoryText("5901234123457", "00005", "26", "00000002", "JBA-4711", "20261219") +
                           kCrLf + kStock3 + kCrLf + "END";
                   },
                   "line 2: date 20261219 differs from the 20261218 of the lines before"},
        DamageCase{"short_velmora_dat", [](Files& f) { f.options.resize(1152); },
                   "the file has 1152 bytes, the options record 1153"},
        DamageCase{"long_velmora_dat", [](Files& f) { f.options += '\0'; },
                   "the file has 1154 bytes, the options record 1153"},
        DamageCase{"damaged_line_numbered_100000000",
                   [](Files& f) {
                       f = FilesAcross100000000();
                       const std::string good =
                           ModuleSales("20261218", 26, "0000000123", "JBA-4711", 100000000);
                       const std::string bad =
                           ModuleSales("20261218", 26, "00000001x3", "JBA-4711", 100000000);
                       f.sales.replace(f.sales.find(good), good.size(), bad);
                   },
                   "line 3: amount \"00000001x3\" is not a number"},
        DamageCase{"invalid_ean_with_ean_only",
                   [](Files& f) {
                       f.sales = kSales1 + kCrLf +
                                 SalesText("20261217", "00013", "5901234123458", '-', "-0001", "-000000010",
                                           "JBA-4711", "26", "00000007") +
                                 kCrLf + kSales3 + kCrLf + "END";
                       f.inventory = kStock1 + kCrLf + kStock2 + kCrLf + "END";
                       f.options = OptionsBytes("JBA-4711", 1, 8, 2);
                   },
                   "line 2: EAN \"5901234123458\" fails the EAN test, but EanOnly is set in Velmora.dat"}),
    [](const ::testing::TestParamInfo<DamageCase>& row) { return std::string(row.param.label); });

// A line that is legitimately longer or shorter than its nominal width, and the values
// read from it.
struct SalesCase {
    const char* label;
    std::string text;
    exportcheck::SalesLine expected;
};

void PrintTo(const SalesCase& row, std::ostream* out) { *out << row.label; }

class SalesLines : public ::testing::TestWithParam<SalesCase> {};

TEST_P(SalesLines, ReadBackTheirColumns) {
    const SalesCase& c = GetParam();
    exportcheck::SalesLine line;
    std::string fault;
    ASSERT_TRUE(exportcheck::ParseSalesLine(c.text, &line, &fault)) << fault;
    EXPECT_EQ(line.date, c.expected.date);
    EXPECT_EQ(line.documentNumber, c.expected.documentNumber);
    EXPECT_EQ(line.ean, c.expected.ean);
    EXPECT_EQ(line.sign, c.expected.sign);
    EXPECT_EQ(line.quantity, c.expected.quantity);
    EXPECT_EQ(line.amount, c.expected.amount);
    EXPECT_EQ(line.jbaNumber, c.expected.jbaNumber);
    EXPECT_EQ(line.year, c.expected.year);
    EXPECT_EQ(line.lineNumber, c.expected.lineNumber);
}

const std::string kJba20 = Left(20, "JBA-4711");
const std::string kLongEan = "1234567890123456789012345678901234567890123456789012345";  // 55 characters

INSTANTIATE_TEST_SUITE_P(
    ExportCheck, SalesLines,
    ::testing::Values(SalesCase{"nominal",
                                SalesText("20261218", "00012", "5901234123457", '+', "00002", "0000000123",
                                          "JBA-4711", "26", "00000006"),
                                {"20261218", "00012", "5901234123457", '+', 2, 123, kJba20, 26, 6}},
                      SalesCase{"year_2009_one_digit",
                                SalesText("20090105", "00012", "96385074", '+', "00002", "0000000123",
                                          "JBA-4711", "9", "00000001"),
                                {"20090105", "00012", "96385074", '+', 2, 123, kJba20, 9, 1}},
                      SalesCase{"year_1999_negative",
                                SalesText("19991231", "00012", "96385074", '+', "00002", "0000000123",
                                          "JBA-4711", "-1", "00000001"),
                                {"19991231", "00012", "96385074", '+', 2, 123, kJba20, -1, 1}},
                      SalesCase{"long_document_number",
                                SalesText("20261218", "1234567", "96385074", '+', "00002", "0000000123",
                                          "JBA-4711", "26", "00000002"),
                                {"20261218", "1234567", "96385074", '+', 2, 123, kJba20, 26, 2}},
                      SalesCase{"long_ean",
                                SalesText("20261218", "00012", kLongEan, '+', "00002", "0000000123",
                                          "JBA-4711", "26", "00000003"),
                                {"20261218", "00012", kLongEan, '+', 2, 123, kJba20, 26, 3}},
                      SalesCase{"empty_ean",
                                SalesText("20261218", "00012", "", '+', "00002", "0000000123", "JBA-4711",
                                          "26", "00000003"),
                                {"20261218", "00012", "", '+', 2, 123, kJba20, 26, 3}},
                      SalesCase{"negative_quantity_and_amount",
                                SalesText("20261218", "00012", "96385074", '-', "-0002", "-000000001",
                                          "JBA-4711", "26", "00000004"),
                                {"20261218", "00012", "96385074", '-', -2, -1, kJba20, 26, 4}},
                      SalesCase{"quantity_under_one_unit_negative",
                                SalesText("20261218", "00012", "96385074", '-', "00000", "0000000000",
                                          "JBA-4711", "26", "00000004"),
                                {"20261218", "00012", "96385074", '-', 0, 0, kJba20, 26, 4}},
                      SalesCase{"long_quantity",
                                SalesText("20261218", "00012", "96385074", '+', "123456", "0000000123",
                                          "JBA-4711", "26", "00000005"),
                                {"20261218", "00012", "96385074", '+', 123456, 123, kJba20, 26, 5}},
                      SalesCase{"long_negative_quantity",
                                SalesText("20261218", "00012", "96385074", '-', "-2000000", "-000000001",
                                          "JBA-4711", "26", "00000005"),
                                {"20261218", "00012", "96385074", '-', -2000000, -1, kJba20, 26, 5}},
                      SalesCase{"long_amount",
                                SalesText("20261218", "00012", "96385074", '+', "00002", "-12345678901",
                                          "JBA-4711", "26", "00000005"),
                                {"20261218", "00012", "96385074", '+', 2, -12345678901LL, kJba20, 26, 5}},
                      SalesCase{"number_99999999",
                                ModuleSales("20261218", 26, "0000000123", "JBA-4711", 99999999),
                                {"20261218", "00012", "96385074", '+', 2, 123, kJba20, 26, 99999999}},
                      SalesCase{"number_100000000_nine_digits",
                                ModuleSales("20261218", 26, "0000000123", "JBA-4711", 100000000),
                                {"20261218", "00012", "96385074", '+', 2, 123, kJba20, 26, 100000000}},
                      SalesCase{"number_2147483647_ten_digits",
                                ModuleSales("20261218", 26, "0000000123", "JBA-4711", 2147483647),
                                {"20261218", "00012", "96385074", '+', 2, 123, kJba20, 26, 2147483647}},
                      SalesCase{
                          "full_jba_of_digits",
                          SalesText("20261218", "00012", "96385074", '+', "00002", "0000000123",
                                    "12345678901234567890", "26", "00000005"),
                          {"20261218", "00012", "96385074", '+', 2, 123, "12345678901234567890", 26, 5}}),
    [](const ::testing::TestParamInfo<SalesCase>& row) { return std::string(row.param.label); });

struct InventoryCase {
    const char* label;
    std::string text;
    std::string preferredJba;
    exportcheck::InventoryLine expected;
};

void PrintTo(const InventoryCase& row, std::ostream* out) { *out << row.label; }

class InventoryLines : public ::testing::TestWithParam<InventoryCase> {};

TEST_P(InventoryLines, ReadBackTheirColumns) {
    const InventoryCase& c = GetParam();
    exportcheck::InventoryLine line;
    std::string fault;
    ASSERT_TRUE(exportcheck::ParseInventoryLine(c.text, c.preferredJba, &line, &fault)) << fault;
    EXPECT_EQ(line.ean, c.expected.ean);
    EXPECT_EQ(line.stock, c.expected.stock);
    EXPECT_EQ(line.year, c.expected.year);
    EXPECT_EQ(line.lineNumber, c.expected.lineNumber);
    EXPECT_EQ(line.jbaNumber, c.expected.jbaNumber);
    EXPECT_EQ(line.date, c.expected.date);
}

INSTANTIATE_TEST_SUITE_P(
    ExportCheck, InventoryLines,
    ::testing::Values(
        InventoryCase{"nominal",
                      InventoryText("5901234123457", "00002", "26", "00000001", "JBA-4711", "20261218"),
                      "JBA-4711",
                      {"5901234123457", 2, 26, 1, "JBA-4711   ", "20261218"}},
        InventoryCase{"year_2009_one_digit",
                      InventoryText("5901234123457", "00002", "9", "00000001", "JBA-4711", "20090105"),
                      "JBA-4711",
                      {"5901234123457", 2, 9, 1, "JBA-4711   ", "20090105"}},
        InventoryCase{"negative_stock",
                      InventoryText("96385074", "-0002", "26", "00000002", "JBA", "20261218"),
                      "",
                      {"96385074", -2, 26, 2, "JBA        ", "20261218"}},
        InventoryCase{"long_jba_moves_the_date",
                      InventoryText("96385074", "00002", "26", "00000003", "VF-12345-ABCDE", "20261218"),
                      "",
                      {"96385074", 2, 26, 3, "VF-12345-ABCDE", "20261218"}},
        InventoryCase{
            "long_jba_of_digits",
            InventoryText("96385074", "00002", "26", "00000003", "12345678901234567890", "20261218"),
            "12345678901234567890",
            {"96385074", 2, 26, 3, "12345678901234567890", "20261218"}},
        InventoryCase{"long_ean",
                      InventoryText(kLongEan, "00002", "26", "00000004", "JBA-4711", "20261218"),
                      "JBA-4711",
                      {kLongEan, 2, 26, 4, "JBA-4711   ", "20261218"}},
        InventoryCase{"number_99999999",
                      ModuleInventory("JBA-4711", 99999999),
                      "JBA-4711",
                      {"96385074", 2, 26, 99999999, "JBA-4711   ", "20261218"}},
        InventoryCase{"number_100000000_nine_digits",
                      ModuleInventory("JBA-4711", 100000000),
                      "JBA-4711",
                      {"96385074", 2, 26, 100000000, "JBA-4711   ", "20261218"}},
        InventoryCase{"number_2147483647_ten_digits",
                      ModuleInventory("JBA-4711", 2147483647),
                      "JBA-4711",
                      {"96385074", 2, 26, 2147483647, "JBA-4711   ", "20261218"}},
        InventoryCase{"long_stock",
                      InventoryText("96385074", "1234567", "26", "00000005", "JBA-4711", "20261218"),
                      "JBA-4711",
                      {"96385074", 1234567, 26, 5, "JBA-4711   ", "20261218"}}),
    [](const ::testing::TestParamInfo<InventoryCase>& row) { return std::string(row.param.label); });

// A line that reads with more than one width of its line number: the reading of the
// number that continues the line before wins, else the narrowest; the inventory
// line's preferred JBA number counts after the number.
struct AmbiguousCase {
    const char* label;
    bool sales;
    std::string text;
    std::string preferredJba;
    std::optional<int64_t> expectedNumber;
    int32_t lineNumber;
    std::string jbaNumber;
};

void PrintTo(const AmbiguousCase& row, std::ostream* out) { *out << row.label; }

class AmbiguousLines : public ::testing::TestWithParam<AmbiguousCase> {};

TEST_P(AmbiguousLines, ReadTheNumberThatContinues) {
    const AmbiguousCase& c = GetParam();
    std::string fault;
    if (c.sales) {
        exportcheck::SalesLine line;
        ASSERT_TRUE(exportcheck::ParseSalesLine(c.text, c.expectedNumber, &line, &fault)) << fault;
        EXPECT_EQ(line.lineNumber, c.lineNumber);
        EXPECT_EQ(line.jbaNumber, c.jbaNumber);
    } else {
        exportcheck::InventoryLine line;
        ASSERT_TRUE(exportcheck::ParseInventoryLine(c.text, c.preferredJba, c.expectedNumber, &line, &fault))
            << fault;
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
const std::string kStock100000000 = ModuleInventory("12345678901", 100000000);

INSTANTIATE_TEST_SUITE_P(
    ExportCheck, AmbiguousLines,
    ::testing::Values(AmbiguousCase{"sales_continuing", true, kSales212345678, "", 212345678, 212345678,
                                    "12345678901234567890"},
                      AmbiguousCase{"sales_narrowest_without_a_line_before", true, kSales212345678, "",
                                    std::nullopt, 12345678, "23456789012345678902"},
                      AmbiguousCase{"sales_narrowest_when_none_continues", true, kSales212345678, "", 5,
                                    12345678, "23456789012345678902"},
                      AmbiguousCase{"inventory_continuing", false, kStock100000000, "", 100000000, 100000000,
                                    "12345678901"},
                      AmbiguousCase{"inventory_narrowest_without_a_line_before", false, kStock100000000, "",
                                    std::nullopt, 10000000, "012345678901"},
                      AmbiguousCase{"inventory_continuing_before_the_preferred_jba", false, kStock100000000,
                                    "012345678901", 100000000, 100000000, "12345678901"},
                      AmbiguousCase{"inventory_preferred_jba_when_none_continues", false, kStock100000000,
                                    "12345678901", 7, 100000000, "12345678901"},
                      // Beyond eight digits a number has no leading zero: not 12345678 in nine digits,
                      // but 1234567 and a JBA number that begins with the 8.
                      AmbiguousCase{
                          "inventory_no_leading_zero_beyond_eight_digits", false,
                          checktest::InventoryText("96385074", "00002", "26", "012345678", "JBA", "20261218"),
                          "", 12345678, 1234567, "8JBA        "}),
    [](const ::testing::TestParamInfo<AmbiguousCase>& row) { return std::string(row.param.label); });

// A line that does not parse and the fault named for it.
struct FaultCase {
    const char* label;
    bool sales;
    std::string text;
    const char* fault;
};

void PrintTo(const FaultCase& row, std::ostream* out) { *out << row.label; }

class BrokenLines : public ::testing::TestWithParam<FaultCase> {};

TEST_P(BrokenLines, NameWhatIsWrong) {
    const FaultCase& c = GetParam();
    std::string fault;
    if (c.sales) {
        exportcheck::SalesLine line;
        EXPECT_FALSE(exportcheck::ParseSalesLine(c.text, &line, &fault));
    } else {
        exportcheck::InventoryLine line;
        EXPECT_FALSE(exportcheck::ParseInventoryLine(c.text, "", &line, &fault));
    }
    EXPECT_EQ(fault, c.fault);
}

INSTANTIATE_TEST_SUITE_P(
    ExportCheck, BrokenLines,
    ::testing::Values(
        FaultCase{"record_type", true, "X" + kSales1.substr(1),
                  "does not begin with the record type \"R   \""},
        FaultCase{
            "invalid_date", true,
            SalesText("20260230", "00012", "96385074", '+', "00002", "0000000123", "JBA", "26", "00000001"),
            "document date \"20260230\" is not a date YYYYMMDD"},
        FaultCase{
            "year_not_of_the_date", true,
            SalesText("20261218", "00012", "96385074", '+', "00002", "0000000123", "JBA", "25", "00000001"),
            "year column \"25\" before the line number is not \"26\", the year of the document date"},
        FaultCase{"quoted_capital_letters", true,
                  // Mazovia Ć Ę where the year belongs: quoted as the letters themselves.
                  SalesText("20261218", "00012", "96385074", '+', "00002", "0000000123", "JBA", "\x95\x90",
                            "00000001"),
                  "year column \"\xC4\x86\xC4\x98\" before the line number is not \"26\", the year of the "
                  "document date"},
        FaultCase{
            "sign_against_quantity", true,
            SalesText("20261218", "00012", "96385074", '+', "-0002", "0000000123", "JBA", "26", "00000001"),
            "sign \"+\" does not match the quantity \"-0002\""},
        FaultCase{
            "zeros_after_a_long_amount", true,
            SalesText("20261218", "00012", "96385074", '+', "00002", "00000000123", "JBA", "26", "00000001"),
            "sign \"0\" is neither + nor -"},
        FaultCase{
            "ean_fill_one_too_many", true,
            SalesText("20261218", "00012", "96385074", '+', "00002", "0000000123", "JBA", "26", "00000001")
                .insert(20, " "),
            "the document number and EAN columns do not line up (56 characters between the date and the "
            "sign, 55 expected)"},
        FaultCase{
            "letters_in_document_number", true,
            SalesText("20261218", "00a12", "96385074", '+', "00002", "0000000123", "JBA", "26", "00000001"),
            "document number \"00a12\" is not a number"},
        FaultCase{
            "line_number_letters", true,
            SalesText("20261218", "00012", "96385074", '+', "00002", "0000000123", "JBA", "26", "0000O001"),
            "line number \"0000O001\" is not 8 digits"},
        // Beyond eight digits a number has no leading zero, and none passes 2147483647:
        // the eight digits at the end then leave the wrong year column before them.
        FaultCase{
            "line_number_leading_zero_nine_digits", true,
            SalesText("20261218", "00012", "96385074", '+', "00002", "0000000123", "JBA", "26", "012345678"),
            "year column \"60\" before the line number is not \"26\", the year of the document date"},
        FaultCase{
            "line_number_leading_zero_ten_digits", true,
            SalesText("20261218", "00012", "96385074", '+', "00002", "0000000123", "JBA", "26", "0123456789"),
            "year column \"01\" before the line number is not \"26\", the year of the document date"},
        FaultCase{
            "line_number_past_2147483647", true,
            SalesText("20261218", "00012", "96385074", '+', "00002", "0000000123", "JBA", "26", "2147483648"),
            "year column \"21\" before the line number is not \"26\", the year of the document date"},
        FaultCase{"truncated", true, kSales1.substr(0, 100),
                  "is 100 characters long, the shortest sales line has 112"},
        FaultCase{"inventory_date", false,
                  InventoryText("96385074", "00002", "26", "00000001", "JBA", "2026121X"),
                  "date \"2026121X\" is not a date YYYYMMDD"},
        FaultCase{"inventory_year", false,
                  InventoryText("96385074", "00002", "25", "00000001", "JBA", "20261218"),
                  "year column \"25\" is not \"26\", the year of the date"}),
    [](const ::testing::TestParamInfo<FaultCase>& row) { return std::string(row.param.label); });

}  // namespace

namespace {

// The checker's own string services give the module's EAN test the host's answers:
// leading zeros removed one at a time, a code judged on its first 29 characters.
struct PlainEanCase {
    const char* label;
    std::string code;
    bool valid;
};

void PrintTo(const PlainEanCase& row, std::ostream* out) { *out << row.label; }

class PlainEan : public ::testing::TestWithParam<PlainEanCase> {};

TEST_P(PlainEan, AnswersAsWithTheHostsServices) {
    const PlainEanCase& c = GetParam();
    EXPECT_EQ(IsValidEan(c.code.c_str(), exportcheck::kPlainTextServices), c.valid) << c.code;
}

INSTANTIATE_TEST_SUITE_P(
    ExportCheck, PlainEan,
    ::testing::Values(PlainEanCase{"ean13", "5901234123457", true},
                      PlainEanCase{"wrong_check_digit", "5901234123458", false},
                      PlainEanCase{"leading_zeros", "0036000291452", true},
                      PlainEanCase{"zeros_leave_five", "0000012345", false},
                      PlainEanCase{"in_store", "2000000000015", false},
                      PlainEanCase{"zeros_push_the_check_digit_out", std::string(26, '0') + "123457", false},
                      PlainEanCase{"trailing_space", "5901234123457 ", false},
                      PlainEanCase{"empty", "", false}),
    [](const ::testing::TestParamInfo<PlainEanCase>& row) { return std::string(row.param.label); });

}  // namespace
