// One delivery's export files: lines read back from their fixed ends whatever the
// width of the columns between, damaged files named with their fault and line, and
// the totals.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

#include "../support/table_rows.h"
#include "check_fixture.h"
#include "contracts/export_columns.h"
#include "contracts/polish_letters.h"
#include "tools/check/check_command.h"
#include "tools/check/export_check.h"
#include "tools/check/file_check.h"

namespace {

using checktest::InventoryText;
using checktest::kCrLf;
using checktest::Left;
using checktest::OptionsBytes;
using checktest::SalesText;

// The three files of one run: sales lines 6 to 8 after an earlier run that ended at 5,
// inventory lines 1 to 3 of a first run; every EAN valid except the empty one.
struct Files {
    // Each member holds a file's raw bytes as the module leaves them: data lines ended with CR LF,
    // then END with nothing after it. The damage rows below edit these strings before they are
    // written to disk.
    std::string sales{};
    std::string inventory{};
    std::string options{};
};

// The first two lines share the date 20261217, so the report adds them together: quantity 2 - 1 =
// 1 and amount 123 - 10 = 113. Tests that swap out a line keep its number, 00000006 here, so that
// the sequence stays unbroken.
const std::string kSales1 =
    SalesText("20261217", "00012", "5901234123457", '+', "00002", "0000000123", "JBA-4711", "26", "00000006");
// A line that takes goods back: the sign column is '-' and agrees with the minus in quantity and
// amount. A sign that disagrees with the quantity is a fault of its own, as a row of
// kBrokenLinesRows shows.
const std::string kSales2 =
    SalesText("20261217", "00013", "4006381333931", '-', "-0001", "-000000010", "JBA-4711", "26", "00000007");
// A document number of seven digits moves the later columns right.
const std::string kSales3 =
    SalesText("20261218", "1234567", "96385074", '+', "00003", "0000001000", "JBA-4711", "26", "00000008");
// The first two inventory lines carry the same EAN, so that the report has something to add up:
// stock 2 + 5 = 7.
const std::string kStock1 = InventoryText("5901234123457", "00002", "26", "00000001", "JBA-4711", "20261218");
const std::string kStock2 = InventoryText("5901234123457", "00005", "26", "00000002", "JBA-4711", "20261218");
// The empty EAN fails the EAN test. That is a mere note while EanOnly is 0, but counts as damage
// once EanOnly is set, so a test that sets EanOnly has to leave this line out.
const std::string kStock3 = InventoryText("", "-0001", "26", "00000003", "JBA-4711", "20261218");

// Lines printed with the module's own formats, without their line ends.
template <typename... Args>
std::string ModuleLine(const char* format, Args... args) {
    // The printed line has to fit in these 512 bytes, since snprintf returns the length the text
    // would have had without the limit. The arguments go through a C format, so they must be plain
    // C types that match it: const char* and not std::string.
    char text[512];
    const int n = snprintf(text, sizeof(text), format, args...);
    // The count n includes the one-character line end of the format, which n - 1 cuts off. Callers
    // add kCrLf themselves where they build a file.
    return std::string(text, static_cast<size_t>(n) - 1);
}
// Fixes the document number, EAN, sign and quantity, and leaves open the columns whose width the
// tests vary. The year is the column's value, not the calendar year, and has to agree with the
// date: 22 for 20220105. Taking the line number as an integer lets the module's format decide its
// width, so 99999999 prints eight digits and 100000000 nine.
std::string ModuleSales(const char* date, int year, const char* amount, const char* jba, int32_t number) {
    return ModuleLine(exportfile::kSalesLineFormat, exportfile::kRecordType, date, "00012", "96385074", '+',
                      2, amount, jba, year, number);
}
// The year 26 and the date 20261218 are fixed together because the parser refuses a line whose
// year column is not that of its date. Only the JBA number and the line number vary.
std::string ModuleInventory(const char* jba, int32_t number) {
    return ModuleLine(exportfile::kInventoryLineFormat, exportfile::kRecordType, "96385074", 2, 26, number,
                      jba, "20261218");
}

// The common starting point of the damage rows. The numbers given to OptionsBytes are EanOnly, the
// sales counter and the inventory counter; 8 and 3 equal the last line numbers of the two files. A
// test that changes a last number must change its counter too, or it gets a second problem.
Files CleanFiles() {
    return {kSales1 + kCrLf + kSales2 + kCrLf + kSales3 + kCrLf + "END",
            kStock1 + kCrLf + kStock2 + kCrLf + kStock3 + kCrLf + "END", OptionsBytes("JBA-4711", 0, 8, 3)};
}

// The shop's JBA number with Polish letters, in Mazovia: "Łódź-7".
const std::string kPolishJba =
    "\x9C\xA2"
    "d\xA6-7";

// The clean files of a shop whose JBA number has Polish letters.
Files PolishFiles() {
    Files files;
    // Both loops put the Polish JBA number into the finished clean lines rather than build new
    // ones, so nothing else differs from CleanFiles.
    for (const std::string& line : {kSales1, kSales2, kSales3}) {
        std::string text = line;
        // The search is for the JBA number padded to its 20 characters, and the replacement is
        // padded to the same width, so the year and line number behind it stay in place. In
        // Mazovia each letter is one byte, which makes "Łódź-7" six bytes long. The text must be
        // found: replace throws on npos.
        text.replace(text.find(Left(20, "JBA-4711")), 20, Left(20, kPolishJba));
        files.sales += text + kCrLf;
    }
    for (const std::string& line : {kStock1, kStock2, kStock3}) {
        std::string text = line;
        // The inventory line pads the JBA number to 11 characters instead of 20. Keeping that
        // width matters here because the date stands behind it.
        text.replace(text.find(Left(11, "JBA-4711")), 11, Left(11, kPolishJba));
        files.inventory += text + kCrLf;
    }
    files.sales += "END";
    files.inventory += "END";
    files.options = OptionsBytes(kPolishJba, 0, 8, 3);
    return files;
}

// A file's Polish letters as UTF-8 or as Windows-1250, as a conversion on the way
// gives them.
std::string AsUtf8(const std::string& text) {
    std::string out;
    for (char c : text) {
        // The cast keeps bytes from 80 upward positive. Where char is signed, the Mazovia Ł (9C)
        // would otherwise arrive as a negative number.
        const codepage::PolishLetter* letter = codepage::FromMazovia(static_cast<unsigned char>(c));
        // A Polish letter becomes two bytes in UTF-8, so the text grows and later columns move
        // right: by three places for "Łódź-7" with its three letters. Bytes that are no Polish
        // letter are copied as they are.
        out += letter != nullptr ? std::string(letter->utf8) : std::string(1, c);
    }
    return out;
}
std::string AsWindows1250(const std::string& text) {
    std::string out;
    for (char c : text) {
        const codepage::PolishLetter* letter = codepage::FromMazovia(static_cast<unsigned char>(c));
        // Windows-1250 also has one byte for a letter, so unlike the UTF-8 conversion this one
        // leaves all columns where they were; the bytes alone can give it away.
        out += letter != nullptr ? static_cast<char>(letter->windows1250) : c;
    }
    return out;
}

// Every CR LF of a text as LF.
std::string AllLf(std::string text) {
    // Erasing one character at the place found removes the CR and keeps the LF. The search starts
    // again from the front after each removal and ends when no CR LF is left.
    for (size_t at; (at = text.find(kCrLf)) != std::string::npos;) text.erase(at, 1);
    return text;
}

// Writes the three files into a folder.
void WriteFiles(const std::string& folder, const Files& files) {
    // The two text files belong in the VELMORA folder, the options file beside it. Creating the
    // inner folder also creates the outer one.
    std::filesystem::create_directories(folder + "/VELMORA");
    checktest::WriteBytes(folder + "/VELMORA/SALES.TXT", files.sales);
    checktest::WriteBytes(folder + "/VELMORA/INVENTORY.TXT", files.inventory);
    checktest::WriteBytes(folder + "/Velmora.dat", files.options);
}

// The check's status and its report from the second line on (the first names the
// folder).
struct CheckResult {
    // The status is -1 if the report could not be captured at all; otherwise it is what
    // RunCheckCommand returned.
    int status{};
    std::string report{};
};
CheckResult RunCheck(const std::string& folder) {
    FILE* out = tmpfile();
    // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and cannot be
    // used in a function that returns a result. The plain test after it does the leaving.
    EXPECT_NE(out, nullptr);
    if (out == nullptr) return {-1, ""};
    const int status = exportcheck::RunCheckCommand({folder}, out, stderr);
    // The command leaves the stream's position at the end of what it wrote, so without the rewind
    // the loop below would read nothing.
    rewind(out);
    std::string report;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), out)) > 0;) report.append(buffer, n);
    fclose(out);
    // Drops the first line, whose folder name the expected texts do not repeat. If the report had
    // no line end, find would give npos, npos + 1 is 0, and the whole text would be kept.
    return {status, report.substr(report.find('\n') + 1)};
}

CheckResult Check(const std::string& name, const Files& files) {
    // The scratch folder object has to live until RunCheck has returned, so it is a named local
    // and not a temporary. The files are written and checked under the same relative name, "shop".
    checktest::ScratchFolder scratch(name);
    WriteFiles("shop", files);
    return RunCheck("shop");
}

TEST(ExportCheck, CleanFilesAreUndamagedWithTheirTotals) {
    const Files files = CleanFiles();
    const CheckResult result = Check("clean", files);
    EXPECT_EQ(result.status, exportcheck::kCheckClean);
    // The report is compared as a whole and not searched for parts, so an extra warning or a
    // changed order fails here. The totals follow from the constants above: 113 + 1000 = 1113 for
    // sales, 2 + 5 = 7 for the stock of the one EAN, and -1 for the line with none.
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

// The guide's own example inventory lines past 99999999, as the receiving party gets
// them: without Velmora.dat, their first number judged by the lines after it.
TEST(ExportCheck, GuidesLinesPast99999999ReadWithoutVelmoraDat) {
    // Opened in binary so that the guide's line ends arrive unchanged on any platform. If the
    // guide cannot be opened, the string stays empty and the assertion on the heading stops the
    // test.
    std::ifstream in(std::string(VELMORA_CHECK_SOURCE_ROOT) + "/docs/file-format.md", std::ios::binary);
    const std::string guide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The heading, the blank line and the opening fence are matched as one text, so the example
    // must follow its heading directly. Rewording the guide here means changing this string as
    // well.
    const std::string heading = "Line numbers past 99,999,999 take a ninth digit:\n\n```\n";
    const size_t from = guide.find(heading);
    ASSERT_NE(from, std::string::npos);
    const size_t begin = from + heading.size();
    // Takes what lies between the opening fence and the next one. The line end before the closing
    // fence is included, so the END added later stands on a line of its own.
    std::string inventory = guide.substr(begin, guide.find("```", begin) - begin);
    // Turns each LF of the guide into the CR LF of an export file. After the insertion the LF
    // stands at at + 1, so the search goes on at at + 2; going on at at + 1 would find the same LF
    // again and never end.
    for (size_t at = 0; (at = inventory.find('\n', at)) != std::string::npos; at += 2)
        inventory.insert(at, "\r");
    checktest::ScratchFolder scratch("guide_past_99999999");
    std::filesystem::create_directories("shop");
    // The file lies directly in the checked folder, not in VELMORA, and has neither sales file nor
    // options file beside it. The report therefore names it without a folder.
    checktest::WriteBytes("shop/INVENTORY.TXT", inventory + "END");
    const CheckResult result = RunCheck("shop");
    EXPECT_EQ(result.status, exportcheck::kCheckClean) << result.report;
    EXPECT_NE(result.report.find("INVENTORY.TXT: 4 data lines, numbers 100000000 to 100000003\n"),
              std::string::npos)
        << result.report;
}

// The text report lists 40 problems of a file and counts the rest; JSON and CSV list
// every one, with its code, line and column.
TEST(ExportCheck, EveryProblemIsListedInJsonAndCsv) {
    Files files = CleanFiles();
    files.sales.clear();
    // Forty-five lines, numbered 6 to 50, each with the same damage in its amount: five more than
    // the 40 that the text report lists. The bad amount keeps its ten characters, so that the
    // other columns still line up.
    for (int n = 6; n <= 50; ++n) {
        files.sales += SalesText("20261217", "00012", "5901234123457", '+', "00002", "00000001x3", "JBA-4711",
                                 "26", exportcheck::NumberText(n)) +
                       kCrLf;
    }
    files.sales += "END";
    // The sales counter is set to 50, the number of the last line, so that the count of problems
    // stays at exactly 45.
    files.options = OptionsBytes("JBA-4711", 0, 50, 3);
    checktest::ScratchFolder scratch("every_problem");
    WriteFiles("shop", files);
    const CheckResult text = RunCheck("shop");
    // Text and the two other formats are run on the same files, so the difference in what they
    // list comes from the format alone: 45 - 40 = 5 left out here, none below.
    EXPECT_NE(text.report.find("  ... and 5 more problems not listed here"), std::string::npos)
        << text.report;
    EXPECT_NE(text.report.find("result: damaged, 45 problems\n"), std::string::npos) << text.report;
    for (const char* format : {"json", "csv"}) {
        FILE* out = tmpfile();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(exportcheck::RunCheckCommand({"--format", format, "shop"}, out, stderr),
                  exportcheck::kCheckDamaged);
        rewind(out);
        std::string report;
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), out)) > 0;) report.append(buffer, n);
        fclose(out);
        // The problem's code as each format writes it. In CSV the following field is matched along
        // with it, so that the word is counted as a code and not where it might stand in other
        // text.
        const std::string one =
            std::string(format) == "json" ? "\"code\": \"badNumber\"" : "\"badNumber\",\"damage\"";
        size_t count = 0;
        // Counts the places where the code occurs; moving on by one character is enough to get
        // past the match just found.
        for (size_t at = 0; (at = report.find(one, at)) != std::string::npos; ++at) ++count;
        EXPECT_EQ(count, 45u) << format;
        // Looks for the last of the 45 lines, which a cut-off list would lack. In CSV the column
        // is matched too: 4 characters of record type, 8 of date, 55 up to the sign, the sign and
        // 5 of quantity make 73, so the amount begins at column 74. The place named is where the
        // column begins, not where the x stands.
        const std::string last = std::string(format) == "json" ? "\"line\": 45,\n" : "\"45\",\"74\"";
        EXPECT_NE(report.find(last), std::string::npos) << format;
    }
}

TEST(ExportCheck, FilesWithoutDataLinesAreUndamaged) {
    // A day without sales or stock lines: the file is END alone. The sales counter of 5 has no
    // last number to be compared with, which must give a note and leave the status clean.
    const Files files{"END", "END", OptionsBytes("", 0, 5, 0)};
    const CheckResult result = Check("empty", files);
    EXPECT_EQ(result.status, exportcheck::kCheckClean) << result.report;
    EXPECT_NE(
        result.report.find("  note: no data line to compare with SalesLineCounter 00000005 in Velmora.dat\n"),
        std::string::npos)
        << result.report;
}

// Past 99999999 the line number takes nine digits and the line one more character.
// Both files' JBA number begins with digits and differs from the options file's, so
// only the number that continues the line before tells 100000000 and "12345678901"
// from 10000000 and "012345678901".
Files FilesAcross100000000() {
    std::string sales;
    std::string inventory;
    for (int32_t n = 99999998; n <= 100000001; ++n) {
        sales += ModuleSales("20261218", 26, "0000000123", "12345678901", n) + kCrLf;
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

// One changed file: what is changed in the clean files, the one line of the report
// that names it, and the check's status and problems.
struct DamageRow {
    const char* label{};
    // Gets the clean files and changes them in place. It may replace one file, all of them, or
    // only the options.
    std::function<void(Files&)> damage;
    // The whole line of the report without its indent; the test adds the two spaces before it and
    // the line end after it.
    std::string said{};  // "problem: ...", "warning: ..." or "note: ..."
    int status = exportcheck::kCheckDamaged;
    // How many problems the summary has to count. Most rows leave the default of 1, which is what
    // shows that one cause is not reported a second time under another name. Notes and warnings
    // count as 0.
    int problems = 1;
};
PRINTS_LABEL(DamageRow)

class DamagedFiles : public ::testing::TestWithParam<DamageRow> {};

TEST_P(DamagedFiles, NameTheFaultAndItsLine) {
    const DamageRow& row = GetParam();
    Files files = CleanFiles();
    row.damage(files);
    const CheckResult result = Check(test::TestNameOf(row.label), files);
    EXPECT_EQ(result.status, row.status) << result.report;
    // With the indent and the line end included, the text must be one complete line; a sentence
    // with something added at its end does not match.
    EXPECT_NE(result.report.find("  " + row.said + "\n"), std::string::npos) << result.report;
    // Nothing else is taken for damage.
    const std::string summary = row.problems == 0 ? "result: undamaged"
                                                  : "result: damaged, " + std::to_string(row.problems) +
                                                        (row.problems == 1 ? " problem\n" : " problems\n");
    // A row can name its fault and still fail here, when the same damage also brings, say, a gap
    // in the numbers or a counter that differs.
    EXPECT_NE(result.report.find(summary), std::string::npos) << result.report;
}

// Sales lines with their number changed.
std::string SalesNumbered(const char* number) {
    return SalesText("20261218", "00014", "5901234123457", '+', "00001", "0000000100", "JBA-4711", "26",
                     number);
}

// Each row begins with the clean files and aims at one finding. Where the damage changes a file's
// last number, the row moves the counter in Velmora.dat along with it; the two counter rows do the
// reverse and change the counter alone.
const DamageRow kDamagedFilesRows[] = {
    {.label = "missing cr",
     .damage = [](Files& f) { f.sales = kSales1 + kCrLf + kSales2 + "\n" + kSales3 + kCrLf + "END"; },
     .said = "problem: line 2: ends with LF without CR"},
    {.label = "gap",
     .damage =
         [](Files& f) {
             f.sales = kSales1 + kCrLf + kSales2 + kCrLf + SalesNumbered("00000009") + kCrLf + "END";
             // The counter follows the new last number, 9. With the clean value 8 the report would
             // also say that the last number differs from it.
             f.options = OptionsBytes("JBA-4711", 0, 9, 3);
         },
     .said = "problem: line 3: number 00000009 follows 00000007: 00000008 missing"},
    {.label = "wide gap",
     .damage =
         [](Files& f) {
             // After number 1 comes number 5, so 2 to 4 are named as a range, where the row before
             // names its single lost number by itself.
             f.inventory = kStock1 + kCrLf +
                           InventoryText("4006381333931", "00001", "26", "00000005", "JBA-4711", "20261218") +
                           kCrLf + "END";
             f.options = OptionsBytes("JBA-4711", 0, 8, 5);
         },
     .said = "problem: line 2: number 00000005 follows 00000001: 00000002 to 00000004 missing"},
    {.label = "repeat",
     .damage =
         [](Files& f) {
             f.sales = kSales1 + kCrLf + kSales2 + kCrLf + SalesNumbered("00000007") + kCrLf + "END";
             // The last number is now 7, so the counter is 7 as well and the repeat remains the
             // one problem.
             f.options = OptionsBytes("JBA-4711", 0, 7, 3);
         },
     .said = "problem: line 3: number 00000007 repeats the number of line 2"},
    {.label = "going back",
     .damage =
         [](Files& f) {
             f.sales = kSales1 + kCrLf + kSales2 + kCrLf + SalesNumbered("00000003") + kCrLf + "END";
             // The counter agrees with the number that went back, 3. That the last line matches
             // Velmora.dat must not hide the step from 7 down to 3.
             f.options = OptionsBytes("JBA-4711", 0, 3, 3);
         },
     .said = "problem: line 3: number 00000003 follows 00000007: the numbers go back"},
    {.label = "sales counter",
     .damage = [](Files& f) { f.options = OptionsBytes("JBA-4711", 0, 9, 3); },
     .said = "problem: last number 00000008 differs from SalesLineCounter 00000009 in Velmora.dat"},
    {.label = "inventory counter",
     .damage = [](Files& f) { f.options = OptionsBytes("JBA-4711", 0, 8, 2); },
     .said = "problem: last number 00000003 differs from InventoryLineCounter 00000002 in Velmora.dat"},
    {.label = "end missing",
     .damage = [](Files& f) { f.sales.resize(f.sales.size() - 3); },
     .said = "problem: END missing: the file ends after the line end of line 3"},
    {.label = "end missing after a line",
     .damage = [](Files& f) { f.inventory.resize(f.inventory.size() - 5); },
     .said = "problem: line 3: has no line end, and END is missing after it"},
    {.label = "end then line end",
     .damage = [](Files& f) { f.sales += kCrLf; },
     .said = "warning: END is followed by a line end: the data is complete, but the module ends the file "
             "with the "
             "bytes E N D",
     .status = exportcheck::kCheckClean,
     .problems = 0},
    {.label = "end then lf",
     .damage = [](Files& f) { f.inventory += "\n"; },
     .said = "warning: END is followed by a line end: the data is complete, but the module ends the file "
             "with the "
             "bytes E N D",
     .status = exportcheck::kCheckClean,
     .problems = 0},
    {.label = "end not last",
     .damage =
         [](Files& f) {
             // The END in the middle is the file's third line and a proper END closes the file.
             // One problem is expected, so neither the data line behind the first END nor the
             // sales counter of 8 may add another.
             f.sales = kSales1 + kCrLf + kSales2 + kCrLf + "END" + kCrLf + kSales3 + kCrLf + "END";
         },
     .said = "problem: line 3: END is not the last line"},
    {.label = "end without line end",
     .damage = [](Files& f) { f.sales = kSales1 + kCrLf + kSales2 + kCrLf + kSales3 + "END"; },
     .said = "problem: line 3: END follows it without a line end between them"},
    {.label = "letters in quantity",
     .damage =
         [](Files& f) {
             f.sales = kSales1 + kCrLf +
                       SalesText("20261217", "00013", "4006381333931", '+', "00a02", "0000000010", "JBA-4711",
                                 "26", "00000007") +
                       kCrLf + kSales3 + kCrLf + "END";
         },
     .said = "problem: line 2: quantity \"00a02\" is not a number"},
    {.label = "letters in stock",
     .damage =
         [](Files& f) {
             // The stock has a capital letter O in place of a digit. As in the sales row before
             // it, the lines around it must not be reported for the line that failed.
             f.inventory = kStock1 + kCrLf +
                           InventoryText("5901234123457", "0O005", "26", "00000002", "JBA-4711", "20261218") +
                           kCrLf + kStock3 + kCrLf + "END";
         },
     .said = "problem: line 2: stock \"0O005\" is not a number"},
    {.label = "inventory date changes",
     .damage =
         [](Files& f) {
             f.inventory = kStock1 + kCrLf +
                           InventoryText("5901234123457", "00005", "26", "00000002", "JBA-4711", "20261219") +
                           kCrLf + kStock3 + kCrLf + "END";
         },
     .said = "problem: line 2: date 20261219 differs from the 20261218 of the lines before"},
    {.label = "short velmora dat",
     .damage = [](Files& f) { f.options.resize(1152); },
     .said =
         "problem: the file has 1152 bytes, the options record 1153: its counters and EanOnly are not known"},
    {.label = "long velmora dat",
     .damage = [](Files& f) { f.options += '\0'; },
     .said = "note: the file has 1154 bytes: the options record is its first 1153, as the module reads it",
     .status = exportcheck::kCheckClean,
     .problems = 0},
    {.label = "damaged line numbered 100000000",
     .damage =
         [](Files& f) {
             f = FilesAcross100000000();
             // Rebuilt with the same arguments that FilesAcross100000000 uses, so the text is
             // found in the file. The damaged line has the same length, and only its amount
             // differs.
             const std::string good = ModuleSales("20261218", 26, "0000000123", "12345678901", 100000000);
             const std::string bad = ModuleSales("20261218", 26, "00000001x3", "12345678901", 100000000);
             f.sales.replace(f.sales.find(good), good.size(), bad);
         },
     .said = "problem: line 3: amount \"00000001x3\" is not a number"},
    {.label = "invalid ean with ean only",
     .damage =
         [](Files& f) {
             // The last digit of the EAN is changed from 7 to 8, which breaks its check digit;
             // everything else on the line is sound.
             f.sales = kSales1 + kCrLf +
                       SalesText("20261217", "00013", "5901234123458", '-', "-0001", "-000000010", "JBA-4711",
                                 "26", "00000007") +
                       kCrLf + kSales3 + kCrLf + "END";
             // The third inventory line has an empty EAN, which would be a second problem with
             // EanOnly set. It is left out, and the inventory counter below goes down to 2 to
             // match.
             f.inventory = kStock1 + kCrLf + kStock2 + kCrLf + "END";
             f.options = OptionsBytes("JBA-4711", 1, 8, 2);
         },
     .said = "problem: line 2: EAN \"5901234123458\" fails the EAN test, but EanOnly is set in Velmora.dat"},
    {.label = "Polish letters of the JBA number in Mazovia are clean",
     .damage = [](Files& f) { f = PolishFiles(); },
     .said = "EanOnly 0 (off), SalesLineCounter 8, InventoryLineCounter 3, JBA number \"\xC5\x81\xC3\xB3"
             "d\xC5\xBA-7\"",
     .status = exportcheck::kCheckClean,
     .problems = 0},
    {.label = "sales file converted to UTF-8 is one finding",
     .damage =
         [](Files& f) {
             f = PolishFiles();
             // Each line grows by three bytes, so its length and its later columns no longer fit.
             // The row asks for one finding that names the conversion, at column 84 where the JBA
             // number begins, instead of a list of lines that do not read.
             f.sales = AsUtf8(f.sales);
         },
     .said = "problem: line 1: UTF-8 text at column 84, in 3 line(s) of the file: the file was converted "
             "from the "
             "host's code page (Mazovia) on its way"},
    {.label = "inventory file converted to UTF-8 is one finding",
     .damage =
         [](Files& f) {
             f = PolishFiles();
             // The JBA number of an inventory line begins at column 70, after 69 characters of
             // record type, EAN, stock, year and number.
             f.inventory = AsUtf8(f.inventory);
         },
     .said = "problem: line 1: UTF-8 text at column 70, in 3 line(s) of the file: the file was converted "
             "from the "
             "host's code page (Mazovia) on its way"},
    {.label = "sales file in Windows-1250 is one finding",
     .damage =
         [](Files& f) {
             f = PolishFiles();
             // The finding points at column 85, the second byte of the JBA number, and not at 84.
             // The Ł of Windows-1250 is the byte A3, which in Mazovia is also a letter, Ó; the ó
             // that follows, F3, is the first byte that is not a Mazovia letter.
             f.sales = AsWindows1250(f.sales);
         },
     .said =
         "problem: line 1: Polish letters of Windows-1250 at column 85, in 3 line(s) of the file, not of the "
         "host's code page (Mazovia): the file was converted on its way"},
    {.label = "byte-order mark",
     .damage = [](Files& f) { f.sales = "\xEF\xBB\xBF" + f.sales; },
     .said = "problem: line 1: begins with a UTF-8 byte-order mark: the file was converted from the host's "
             "code page "
             "(Mazovia) on its way"},
    {.label = "every line end LF is one finding",
     .damage = [](Files& f) { f.sales = AllLf(f.sales); },
     .said = "problem: every line end is LF without CR (3 of them): converted on the way, as by a text-mode "
             "transfer; "
             "the lines are read as they are"},
    {.label = "two sales lines joined by a bare CR after a long document number",
     .damage = [](Files& f) { f.sales = kSales1 + kCrLf + kSales2 + "\r" + kSales3 + kCrLf + "END"; },
     .said = "problem: line 2: a CR inside the line at column 114: two lines joined into one, or one broken"},
    {.label = "document number widened with a leading zero",
     .damage =
         [](Files& f) {
             // Swaps the first line and leaves its CR LF in place. The number 000012 is one digit
             // wider than the five the module pads to, and a number wide enough to pass five
             // digits has no zero in front: 1234567 in the third clean line reads without
             // complaint.
             f.sales.replace(0, kSales1.size(),
                             SalesText("20261217", "000012", "5901234123457", '+', "00002", "0000000123",
                                       "JBA-4711", "26", "00000006"));
         },
     .said =
         "problem: line 1: document number \"000012\" is widened with a leading zero, which the module never "
         "prints"},
    {.label = "quantity widened with a leading zero",
     .damage =
         [](Files& f) {
             // The same rule for the quantity, which is padded to five digits: 000002 would need a
             // sixth digit only if the first one were not zero.
             f.sales.replace(0, kSales1.size(),
                             SalesText("20261217", "00012", "5901234123457", '+', "000002", "0000000123",
                                       "JBA-4711", "26", "00000006"));
         },
     .said = "problem: line 1: quantity \"000002\" is widened with a leading zero, which the module never "
             "prints"},
    {.label = "EAN column one short after a long document number",
     .damage =
         [](Files& f) {
             std::string line = kSales3;
             // The place 4 + 8 + 7 = 19 comes right after the record type, the date and the
             // seven-digit document number. A document number two digits over its width should
             // give 55 + 2 = 57 characters before the sign; with one removed there are 56.
             line.erase(4 + 8 + 7, 1);
             f.sales = kSales1 + kCrLf + kSales2 + kCrLf + line + kCrLf + "END";
         },
     .said = "problem: line 3: the document number and EAN columns do not line up (56 characters between the "
             "date "
             "and the sign, 55 expected)"},
    {.label = "EAN column one long after a long document number",
     .damage =
         [](Files& f) {
             std::string line = kSales3;
             // The opposite case: one character too many, 58 where the seven-digit document number
             // accounts for 57. The widening of the document number explains two extra characters
             // and no more.
             line.insert(4 + 8 + 7, " ");
             f.sales = kSales1 + kCrLf + kSales2 + kCrLf + line + kCrLf + "END";
         },
     .said = "problem: line 3: the document number and EAN columns do not line up (58 characters between the "
             "date "
             "and the sign, 55 expected)"},
    {.label = "a line that lost a digit of its number gives no number",
     .damage =
         [](Files& f) {
             std::string line = kSales2;
             // Removes one zero from 00000007. The last eight characters are then 60000007, with
             // the 6 of the year 26 in front, which looks like a line number. The length tells: a
             // line of 2026 has a two-digit year and at least 113 characters, and this one has
             // 112. One problem is expected, so no jump to 60000007 may be reported.
             line.erase(line.size() - 2, 1);
             f.sales = kSales1 + kCrLf + line + kCrLf + kSales3 + kCrLf + "END";
         },
     .said = "problem: line 2: is 112 characters long, a line dated 20261217 has at least 113"},
    {.label = "a last line cut after its EAN's digits gives no number",
     .damage = [](Files& f) { f.sales = kSales1 + kCrLf + kSales2 + kCrLf + kSales3.substr(0, 69); },
     .said = "problem: line 3: is 69 characters long, the shortest line of this file has 112",
     .problems = 2},
    {.label = "an over-long last line counts as the expected number",
     .damage =
         [](Files& f) {
             // A line of nothing but digits, longer than the 4096 characters the reader accepts.
             // It takes the place of number 8, the value of the sales counter, and the row expects
             // no second problem about the sequence or the counter.
             f.sales = kSales1 + kCrLf + kSales2 + kCrLf + std::string(5000, '7') + kCrLf + "END";
         },
     .said = "problem: line 3: is 5000 characters long; no line of the module is longer than 4096: not read"},
    {.label = "JBA number that changes within a file",
     .damage =
         [](Files& f) {
             f.sales = kSales1 + kCrLf +
                       SalesText("20261217", "00013", "4006381333931", '-', "-0001", "-000000010", "VF-0099",
                                 "26", "00000007") +
                       kCrLf + kSales3 + kCrLf + "END";
         },
     .said = "problem: line 2: JBA number \"VF-0099\" differs from the \"JBA-4711\" of the lines before (1 "
             "line(s) in "
             "all)"},
    {.label = "JBA number that changes within one document",
     .damage =
         [](Files& f) {
             // Here all three lines belong to document 00012, so a changed JBA number must be
             // found inside one document too, not just from one document to the next. The numbers
             // 6, 7 and 8 keep the sequence whole.
             f.sales = kSales1 + kCrLf +
                       SalesText("20261217", "00012", "5901234123457", '+', "00002", "0000000123", "VF-0099",
                                 "26", "00000007") +
                       kCrLf +
                       SalesText("20261217", "00012", "5901234123457", '+', "00002", "0000000123", "JBA-4711",
                                 "26", "00000008") +
                       kCrLf + "END";
         },
     .said = "problem: line 2: JBA number \"VF-0099\" differs from the \"JBA-4711\" of the lines before (1 "
             "line(s) in all)"},
};

TABLE_ROWS(ExportCheck, DamagedFiles, kDamagedFilesRows);

// A line that is legitimately longer or shorter than its nominal width, and the values
// read from it.
struct SalesRow {
    const char* label{};
    std::string text{};
    // The rows fill it by position: date, document number, EAN, sign, quantity, amount, JBA
    // number, year, line number. Date and document number stay text, so their leading zeros can be
    // compared.
    exportcheck::SalesLine expected{};
};

PRINTS_LABEL(SalesRow)

class SalesLines : public ::testing::TestWithParam<SalesRow> {};

TEST_P(SalesLines, ReadBackTheirColumns) {
    const SalesRow& c = GetParam();
    exportcheck::SalesLine line;
    exportcheck::Finding fault;
    // This form of the parser is given no number to expect. The fault is filled in for a line that
    // does not parse, and is printed here to show why a row failed.
    ASSERT_TRUE(exportcheck::ParseSalesLine(c.text, &line, &fault)) << exportcheck::Sentence(fault, {});
    EXPECT_EQ(line.date, c.expected.date);
    EXPECT_EQ(line.documentNumber, c.expected.documentNumber);
    EXPECT_EQ(line.ean, c.expected.ean);
    EXPECT_EQ(line.sign, c.expected.sign);
    EXPECT_EQ(line.quantity, c.expected.quantity);
    EXPECT_EQ(line.amount, c.expected.amount);
    // The JBA number comes back with its padding, 20 characters in a sales line, which is why the
    // rows compare it with kJba20 and not with the bare text.
    EXPECT_EQ(line.jbaNumber, c.expected.jbaNumber);
    // The year column is the year less 2000 and is not padded: 2026 gives 26, 2009 gives 9, 2000
    // gives 0 and 1999 gives -1. Its width changes the length of the line.
    EXPECT_EQ(line.year, c.expected.year);
    EXPECT_EQ(line.lineNumber, c.expected.lineNumber);
}

// Has to stand before the rows that copy it, as constants of one file that are built at run time
// are built in the order in which they are defined.
const std::string kJba20 = Left(20, "JBA-4711");
// Five characters longer than the 50 that the EAN column is padded to, so that the sign and all
// columns after it move five places to the right.
const std::string kLongEan = "1234567890123456789012345678901234567890123456789012345";  // 55 characters

// Apart from the nominal row, these lines each have something unusual in a column: a width, a
// sign, an empty value or a date at the edge of what is valid. The expected values show that the
// neighbours of a widened column keep their own text. The last line numbers go up to 2147483647,
// the largest a 32-bit counter can hold.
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
    // 2000 is divisible by 400: a leap year, though divisible by 100.
    {.label = "leap day of a year divisible by 400",
     .text =
         SalesText("20000229", "00012", "96385074", '+', "00002", "0000000123", "JBA-4711", "0", "00000001"),
     .expected = {"20000229", "00012", "96385074", '+', 2, 123, kJba20, 0, 1}}};
TABLE_ROWS(ExportCheck, SalesLines, kSalesLinesRows);

struct InventoryRow {
    const char* label{};
    std::string text{};
    // The JBA number that the parser favours when a line can be read in more than one way. An
    // empty text gives it no preference.
    std::string preferredJba{};
    // Filled by position, in the order of the inventory line: EAN, stock, year, line number, JBA
    // number, date.
    exportcheck::InventoryLine expected{};
};

PRINTS_LABEL(InventoryRow)

class InventoryLines : public ::testing::TestWithParam<InventoryRow> {};

TEST_P(InventoryLines, ReadBackTheirColumns) {
    const InventoryRow& c = GetParam();
    exportcheck::InventoryLine line;
    exportcheck::Finding fault;
    ASSERT_TRUE(exportcheck::ParseInventoryLine(c.text, c.preferredJba, &line, &fault))
        << exportcheck::Sentence(fault, {});
    EXPECT_EQ(line.ean, c.expected.ean);
    EXPECT_EQ(line.stock, c.expected.stock);
    EXPECT_EQ(line.year, c.expected.year);
    EXPECT_EQ(line.lineNumber, c.expected.lineNumber);
    // Padding is part of the value here as well, but to 11 characters: "JBA-4711" comes back with
    // three spaces. A longer JBA number has no padding and moves the date instead.
    EXPECT_EQ(line.jbaNumber, c.expected.jbaNumber);
    EXPECT_EQ(line.date, c.expected.date);
}

// The inventory line has the JBA number between the line number and the date, so a number of more
// than eight digits and a long JBA number both shift what follows. The EAN with spaces in it is 54
// characters long: spaces inside must not be taken for the end of the column.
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
    // Selects the parser. Sales rows leave preferredJba empty, since the sales parser takes no
    // such argument.
    bool sales{};
    std::string text{};
    std::string preferredJba{};
    // The number that would continue the line before, or no value if there is no line before. A
    // value that fits none of the possible readings, such as 5 or 7 below, decides nothing.
    std::optional<int64_t> expectedNumber{};
    int32_t lineNumber{};
    std::string jbaNumber{};
};

PRINTS_LABEL(AmbiguousRow)

class AmbiguousLines : public ::testing::TestWithParam<AmbiguousRow> {};

TEST_P(AmbiguousLines, ReadTheNumberThatContinues) {
    const AmbiguousRow& c = GetParam();
    exportcheck::Finding fault;
    // Both branches check the line number together with the JBA number, because a digit given to
    // the one is taken from the other.
    if (c.sales) {
        exportcheck::SalesLine line;
        ASSERT_TRUE(exportcheck::ParseSalesLine(c.text, c.expectedNumber, &line, &fault))
            << exportcheck::Sentence(fault, {});
        EXPECT_EQ(line.lineNumber, c.lineNumber);
        EXPECT_EQ(line.jbaNumber, c.jbaNumber);
    } else {
        exportcheck::InventoryLine line;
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
// After the year 26 the line goes on with 100000000 and 12345678901. Read with eight digits the
// number is 10000000, and the ninth digit, a 0, becomes the start of a twelve-character JBA
// number. Both readings are possible, as an inventory JBA number may be longer than 11 characters.
const std::string kStock100000000 = ModuleInventory("12345678901", 100000000);

// Each of the two texts is tried with different hints, so a change of result comes from the hint
// and not from the line. The order shown is: the number that continues, then for inventory the
// preferred JBA number, then the narrowest number.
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
    // Beyond eight digits a number has no leading zero: not 12345678 in nine digits,
    // but 1234567 and a JBA number that begins with the 8.
    {.label = "inventory no leading zero beyond eight digits",
     .sales = false,
     .text = checktest::InventoryText("96385074", "00002", "26", "012345678", "JBA", "20261218"),
     .preferredJba = "",
     .expectedNumber = 12345678,
     .lineNumber = 1234567,
     .jbaNumber = "8JBA        "}};
TABLE_ROWS(ExportCheck, AmbiguousLines, kAmbiguousLinesRows);

// A line that does not parse and the fault named for it.
struct FaultRow {
    const char* label{};
    bool sales{};
    std::string text{};
    // The sentence alone, without the name of a file or a line number, since the parser is given a
    // single line and knows neither.
    const char* fault{};
};

PRINTS_LABEL(FaultRow)

class BrokenLines : public ::testing::TestWithParam<FaultRow> {};

TEST_P(BrokenLines, NameWhatIsWrong) {
    const FaultRow& c = GetParam();
    exportcheck::Finding fault;
    if (c.sales) {
        exportcheck::SalesLine line;
        EXPECT_FALSE(exportcheck::ParseSalesLine(c.text, &line, &fault));
    } else {
        exportcheck::InventoryLine line;
        // With no preferred JBA number and no expected number, the fault named depends on the text
        // of the line alone.
        EXPECT_FALSE(exportcheck::ParseInventoryLine(c.text, "", &line, &fault));
    }
    // The complete sentence is compared, so the value it quotes has to come from the right column.
    EXPECT_EQ(exportcheck::Sentence(fault, {}), c.fault);
}

// Several sentences quote a neighbour, because columns are found from the end. With the amount
// 00000000123, one digit too long, the last ten digits are the amount, 00020 before them is the
// quantity, and a 0 stands where the sign belongs. With the number 012345678, the last eight
// digits 12345678 leave 60 as the year: the 6 of 26 and the unwanted 0.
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
     .fault = "year column \"60\" is not \"26\", the year of the line's date"},
    {.label = "line number leading zero ten digits",
     .sales = true,
     .text =
         SalesText("20261218", "00012", "96385074", '+', "00002", "0000000123", "JBA", "26", "0123456789"),
     .fault = "year column \"01\" is not \"26\", the year of the line's date"},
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
    {.label = "inventory year",
     .sales = false,
     .text = InventoryText("96385074", "00002", "25", "00000001", "JBA", "20261218"),
     .fault = "year column \"25\" is not \"26\", the year of the line's date"}};
TABLE_ROWS(ExportCheck, BrokenLines, kBrokenLinesRows);

}  // namespace

namespace {

// The checker's own string services give the module's EAN test the host's answers:
// leading zeros removed one at a time, a code judged on its first 29 characters.
struct PlainEanRow {
    const char* label{};
    std::string code{};
    bool valid{};
};

PRINTS_LABEL(PlainEanRow)

class PlainEan : public ::testing::TestWithParam<PlainEanRow> {};

TEST_P(PlainEan, AnswersAsWithTheHostsServices) {
    const PlainEanRow& c = GetParam();
    // The services are passed in as an argument, so the very EAN test of the module runs here with
    // the checker's plain string functions in place of the host's.
    EXPECT_EQ(IsValidEan(c.code.c_str(), exportcheck::kPlainTextServices), c.valid) << c.code;
}

// 0036000291452 is accepted without its zeros: 36000291452, weighted 1 and 3 in turn from the
// right, adds up to 60. 2000000000015 is refused although its check digit is right, 2 + 3 + 5 =
// 10. Of 26 zeros and 123457 the first 29 characters keep only 123 after the zeros.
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

// A sales file of several read chunks, with one damaged line where a chunk ends in it
// at a given place: read as if in one piece (the damage found on its line and column,
// every line counted), and undamaged without the damage. The first line's document
// number is widened (it still reads) to move the later lines against the chunks.
struct ChunkEndRow {
    const char* label;
    // Counted from 0 at the record type, so it has to be less than the length of a line with its
    // CR LF.
    size_t at;  // of the damaged line's bytes (its CR LF included), the first of a chunk
};
class ChunkEnds : public ::testing::TestWithParam<ChunkEndRow> {};

TEST_P(ChunkEnds, SplitNoLine) {
    // Has to equal the reader's own chunk size. With another value the test would still pass, but
    // the chunk would no longer end inside the damaged line.
    constexpr size_t kChunk = 1 << 16;  // the line reader's
    constexpr size_t kLine = exportfile::kSalesLineLength + 2;
    const size_t at = GetParam().at;
    // The digits that the first line needs in addition, so that byte "at" of some later line falls
    // exactly on the chunk's end. With lines of 113 + 2 = 115 bytes and at = 0, 65536 % 115 is
    // 101.
    const size_t widen = (kChunk - at) % kLine;
    const int64_t damaged = static_cast<int64_t>((kChunk - at - widen) / kLine) + 1;
    // At 115 bytes a line this makes over 172000 bytes, so the reader needs three chunks and many
    // lines follow the one that was split.
    constexpr int64_t kLines = 1500;
    // The sound file comes first: it shows that the split alone causes no finding. The second pass
    // then differs in one date.
    for (const bool damage : {false, true}) {
        std::string bytes;
        for (int64_t i = 1; i <= kLines; ++i) {
            char number[16];
            snprintf(number, sizeof(number), "%08lld", static_cast<long long>(i));
            // The bad date, with month 13 and day 40, has as many digits as the good one, so no
            // byte moves between the two passes.
            const std::string date = damage && i == damaged ? "20261340" : "20261103";
            // The ones come in front of 00001, so the widened number has no leading zero, which
            // would be a finding of its own. If nothing has to be added, the plain five digits
            // remain.
            const std::string document = i == 1 ? std::string(widen, '1') + "00001" : "00002";
            bytes += checktest::SalesText(date, document, "5901234123457", '+', "00002", "0000000123",
                                          "JBA-4711", "26", number) +
                     checktest::kCrLf;
        }
        bytes += exportfile::kEndLine;
        // The first line is longer by the added digits and the others are of equal length, which
        // gives the offset of the damaged line's first byte.
        const size_t start = widen + static_cast<size_t>(damaged - 1) * kLine;
        // Checks the arithmetic before anything is concluded from it: a change in the line's
        // layout stops the test here instead of letting it try the wrong place.
        ASSERT_EQ(start + at, kChunk);
        // The date begins after the four characters of the record type, so this confirms that the
        // computed offset is that of a line's start and that the right line was changed.
        ASSERT_EQ(bytes.compare(start + 4, 8, damage ? "20261340" : "20261103"), 0);
        FILE* in = tmpfile();
        ASSERT_NE(in, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), in);
        // Going back to the start is also what allows reading after writing on the same stream.
        rewind(in);
        exportcheck::ExportFileResult file;
        exportcheck::CheckSalesFile(in, {}, &file);
        fclose(in);
        // Data lines are counted whether they could be read or not, so the number is the same in
        // both passes. A line broken in two at the chunk's end would make it one higher.
        EXPECT_EQ(file.dataLines, kLines);
        EXPECT_FALSE(file.unreadable());
        if (!damage) {
            // The message may call front() because gtest evaluates it only when the expectation
            // fails, and then there is at least one finding.
            EXPECT_TRUE(file.findings.empty()) << exportcheck::Sentence(file.findings.front(), {});
            EXPECT_EQ(file.allDates.lines, kLines);
            // Each line has the amount 123, so the total is 1500 x 123 = 184500; a line lost or
            // read twice at the chunk's end would change it.
            EXPECT_EQ(file.allDates.amount, kLines * 123);
            continue;
        }
        // Exactly one finding also means that the line after the damaged one is not reported as a
        // gap in the numbers. The assertion has to come before the finding is taken by its index.
        ASSERT_EQ(file.findings.size(), 1u);
        EXPECT_EQ(file.findings[0].kind, exportcheck::Kind::badDate);
        EXPECT_EQ(file.findings[0].line, damaged);
        // Columns are counted from 1, so the date after the four characters of the record type
        // begins at column 5, wherever the chunk ended.
        EXPECT_EQ(file.findings[0].column, 5);
        // The totals take in only lines that could be read, so the damaged one is left out here
        // although it is among the data lines above.
        EXPECT_EQ(file.allDates.lines, kLines - 1);
    }
}
// The places run through the line from its first byte to its LF. With at = 8 the chunk ends in the
// middle of the date, which takes bytes 4 to 11, so the bad date itself comes in two halves. The
// last two rows put the whole line end, and then the LF alone, into the next chunk.
const ChunkEndRow kChunkEndRows[] = {
    {.label = "the line begins a chunk", .at = 0},
    {.label = "one byte before the chunk ends", .at = 1},
    {.label = "three bytes, fewer than the tail kept", .at = 3},
    {.label = "in the date", .at = 8},
    {.label = "in the middle", .at = 60},
    {.label = "the CR begins a chunk", .at = exportfile::kSalesLineLength},
    {.label = "the LF begins a chunk", .at = exportfile::kSalesLineLength + 1},
};
TABLE_ROWS(ExportCheck, ChunkEnds, kChunkEndRows);

}  // namespace
