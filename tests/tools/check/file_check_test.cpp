// One export file's check: clean files undamaged with their totals, every problem
// listed in every report, the numbers past 99999999, damaged files named with their
// fault and line, and the quick EAN test against the full one.
#include "tools/check/file_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "check_fixture.h"
#include "contracts/ean.h"
#include "contracts/export_columns.h"
#include "contracts/polish_letters.h"
#include "tests/support/table_rows.h"
#include "tools/check/check_command.h"
#include "tools/check/check_report.h"
#include "tools/check/export_check.h"
#include "tools/check/host_text.h"

namespace {

using checktest::InventoryText;
using checktest::kCrLf;
using checktest::kSales1;
using checktest::kSales2;
using checktest::kSales3;
using checktest::kStock1;
using checktest::kStock2;
using checktest::kStock3;
using checktest::Left;
using checktest::ModuleInventory;
using checktest::ModuleSales;
using checktest::OptionsBytes;
using checktest::SalesText;

// The three files of one run: sales lines 6 to 8 after an earlier run that ended at 5,
// inventory lines 1 to 3 of a first run; every EAN valid except the empty one.
struct Files {
    // Each member holds the complete bytes of its file, line ends and END included, so a test can
    // damage a file at any byte before it is written.
    std::string sales{};
    std::string inventory{};
    std::string options{};
};

// The three parts agree with each other: the sales lines end at number 8 and the inventory lines
// at 3, and the options record carries the counters 8 and 3 with EanOnly 0. A test that changes a
// last number has to change the counter as well, or the check reports a second problem.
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
    // Built from the clean lines, so that apart from the JBA number these files say the same as
    // the clean ones.
    Files files;
    for (const std::string& line : {kSales1, kSales2, kSales3}) {
        std::string text = line;
        // The column is replaced with its fill, 20 characters for 20. Replacing the eight
        // characters of the name alone with the six of the new one would shorten the line and move
        // the year and the number.
        text.replace(text.find(Left(20, "JBA-4711")), 20, Left(20, kPolishJba));
        files.sales += text + kCrLf;
    }
    for (const std::string& line : {kStock1, kStock2, kStock3}) {
        std::string text = line;
        // The JBA column of an inventory line is 11 characters wide, against 20 in a sales line.
        text.replace(text.find(Left(11, "JBA-4711")), 11, Left(11, kPolishJba));
        files.inventory += text + kCrLf;
    }
    files.sales += "END";
    files.inventory += "END";
    // The record takes the same Mazovia bytes as the lines, so the JBA number of the files and
    // that of the options agree.
    files.options = OptionsBytes(kPolishJba, 0, 8, 3);
    return files;
}

// A file's Polish letters as UTF-8 or as Windows-1250, as a conversion on the way
// gives them.
std::string AsUtf8(const std::string& text) {
    // A null from the lookup means that the byte is no Polish letter, and it is copied as it is. A
    // letter grows to two bytes, so whatever follows it on the line moves to the right and the
    // line gets longer.
    std::string out;
    for (char c : text) {
        const codepage::PolishLetter* letter = codepage::FromMazovia(static_cast<unsigned char>(c));
        out += letter != nullptr ? std::string(letter->utf8) : std::string(1, c);
    }
    return out;
}
std::string AsWindows1250(const std::string& text) {
    // One byte becomes one byte here, so the lines keep their length and their columns, and the
    // letters' values alone can show the conversion.
    std::string out;
    for (char c : text) {
        const codepage::PolishLetter* letter = codepage::FromMazovia(static_cast<unsigned char>(c));
        out += letter != nullptr ? static_cast<char>(letter->windows1250) : c;
    }
    return out;
}

// Text of Windows-1250 with its Polish letters as Mazovia's: the record's JBA number of a
// shop whose files were re-saved.
std::string AsMazovia(std::string text) {
    // Changed in place, which works because a letter takes one byte in both code pages.
    for (char& c : text) {
        const codepage::PolishLetter* letter = codepage::FromWindows1250(static_cast<unsigned char>(c));
        if (letter != nullptr) c = static_cast<char>(letter->mazovia);
    }
    return text;
}

// Every CR LF of a text as LF.
std::string AllLf(std::string text) {
    // Erasing one character at the place found removes the CR and leaves the LF. Each round takes
    // away one CR, so the search, which starts again from the front, comes to an end.
    for (size_t at; (at = text.find(kCrLf)) != std::string::npos;) text.erase(at, 1);
    return text;
}

// Writes the three files into a folder.
void WriteFiles(const std::string& folder, const Files& files) {
    // Makes the shop's folder and the one inside it in one call. The two export files go into the
    // inner folder, while the options file stays beside it.
    std::filesystem::create_directories(folder + "/VELMORA");
    checktest::WriteBytes(folder + "/VELMORA/SALES.TXT", files.sales);
    checktest::WriteBytes(folder + "/VELMORA/INVENTORY.TXT", files.inventory);
    checktest::WriteBytes(folder + "/Velmora.dat", files.options);
}

// The check's status and its report from the second line on (the first names the
// folder).
struct CheckResult {
    // The exit status of the command, or -1 when no temporary file could be opened and the check
    // did not run.
    int status{};
    std::string report{};
};
// The command prints to a stream, so a temporary file catches the report and is read back into a
// string. What the command has to say about its own failures goes to the test's stderr and is not
// part of the result.
CheckResult RunCheck(const std::string& folder) {
    FILE* out = tmpfile();
    EXPECT_NE(out, nullptr);
    // The ASSERT macros return without a value and cannot stand in a function that returns one,
    // hence the EXPECT and a return by hand.
    if (out == nullptr) return {-1, ""};
    const int status = exportcheck::RunCheckCommand({folder}, out, stderr);
    // A stream that was written must be repositioned before it is read. This also flushes what is
    // still buffered and goes back to the first byte.
    rewind(out);
    std::string report;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), out)) > 0;) report.append(buffer, n);
    fclose(out);
    // Cuts after the first line end. A report without a line end is kept whole: find then gives
    // npos, and npos + 1 wraps to 0.
    return {status, report.substr(report.find('\n') + 1)};
}

// Writes the files into a scratch folder of the given name and checks them there. The scratch
// object is made before anything is written and lives until the report has been read.
CheckResult Check(const std::string& name, const Files& files) {
    checktest::ScratchFolder scratch(name);
    WriteFiles("shop", files);
    return RunCheck("shop");
}

TEST(FileCheck, CleanFilesAreUndamagedWithTheirTotals) {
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

// The guide's own example inventory lines past 99999999, as the receiving party gets
// them: without Velmora.dat, their first number judged by the lines after it.
TEST(FileCheck, GuidesLinesPast99999999ReadWithoutVelmoraDat) {
    // The example is taken from the guide itself, so the guide and the check cannot drift apart
    // unnoticed. Binary mode keeps the line ends as they are stored.
    std::ifstream in(std::string(VELMORA_CHECK_SOURCE_ROOT) + "/docs/file-format.md", std::ios::binary);
    const std::string guide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string heading = "Line numbers past 99,999,999 take a ninth digit:\n\n```\n";
    const size_t from = guide.find(heading);
    // Has to stop the test: with npos, the sum below would wrap to a small offset and cut some
    // other part of the guide.
    ASSERT_NE(from, std::string::npos);
    const size_t begin = from + heading.size();
    // The block runs up to the next fence and keeps the LF of its last line, so END can be
    // appended directly.
    std::string inventory = guide.substr(begin, guide.find("```", begin) - begin);
    // Gives each LF its CR. After the insertion the LF stands one place further on, so the search
    // goes on two places later: "ab\n" is found at 2, becomes "ab\r\n", and the next search starts
    // at 4. A step of one would find the same LF again without end.
    for (size_t at = 0; (at = inventory.find('\n', at)) != std::string::npos; at += 2)
        inventory.insert(at, "\r");
    checktest::ScratchFolder scratch("guide_past_99999999");
    std::filesystem::create_directories("shop");
    // This file lies directly in the shop's folder, without VELMORA between them, and no options
    // file is written.
    checktest::WriteBytes("shop/INVENTORY.TXT", inventory + "END");
    const CheckResult result = RunCheck("shop");
    EXPECT_EQ(result.status, exportcheck::kCheckClean) << result.report;
    EXPECT_NE(result.report.find("INVENTORY.TXT: 4 data lines, numbers 100000000 to 100000003\n"),
              std::string::npos)
        << result.report;
}

// The text report lists 40 problems of a file and counts the rest; JSON and CSV list
// every one, with its code, line and column.
TEST(FileCheck, EveryProblemIsListedInJsonAndCsv) {
    Files files = CleanFiles();
    files.sales.clear();
    // The numbers 6 to 50 make 45 lines, each with a letter in its amount: 40 are listed in the
    // text report and 5 are counted. The numbers themselves stay readable and run on, so no gap
    // adds to the 45.
    for (int n = 6; n <= 50; ++n) {
        files.sales += SalesText("20261217", "00012", "5901234123457", '+', "00002", "00000001x3", "JBA-4711",
                                 "26", exportcheck::NumberText(n)) +
                       kCrLf;
    }
    files.sales += "END";
    // The sales counter is 50, the number of the last line, so that comparing the two gives no
    // further problem.
    files.options = OptionsBytes("JBA-4711", 0, 50, 3);
    checktest::ScratchFolder scratch("every_problem");
    WriteFiles("shop", files);
    const CheckResult text = RunCheck("shop");
    EXPECT_NE(text.report.find("  ... and 5 more problems not listed here"), std::string::npos)
        << text.report;
    EXPECT_NE(text.report.find("result: damaged, 45 problems\n"), std::string::npos) << text.report;
    for (const char* format : {"json", "csv"}) {
        // A fresh stream for each format, so the reports do not run into each other. The folder
        // written above is checked again unchanged.
        FILE* out = tmpfile();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(exportcheck::RunCheckCommand({"--format", format, "shop"}, out, stderr),
                  exportcheck::kCheckDamaged);
        rewind(out);
        std::string report;
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), out)) > 0;) report.append(buffer, n);
        fclose(out);
        // The text that one such finding leaves in each format. Counting it counts the findings,
        // without parsing the report.
        const std::string one =
            std::string(format) == "json" ? "\"code\": \"badNumber\"" : "\"badNumber\",\"damage\"";
        size_t count = 0;
        // Going on one character after a match keeps the same one from being counted twice.
        for (size_t at = 0; (at = report.find(one, at)) != std::string::npos; ++at) ++count;
        EXPECT_EQ(count, 45u) << format;
        const std::string last = std::string(format) == "json" ? "\"line\": 45,\n" : "\"45\",\"74\"";
        EXPECT_NE(report.find(last), std::string::npos) << format;
    }
}

TEST(FileCheck, FilesWithoutDataLinesAreUndamaged) {
    // Both exports consist of END alone. The sales counter of 5 has no line to be compared with,
    // and that is a note and not damage.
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
    // Two lines with eight digits come first and two with nine follow, so both files cross the
    // boundary in the middle, where a line before can tell the reading of the next.
    for (int32_t n = 99999998; n <= 100000001; ++n) {
        sales += ModuleSales("20261218", 26, "0000000123", "12345678901", n) + kCrLf;
        inventory += ModuleInventory("12345678901", n) + kCrLf;
    }
    // Both counters are the last number written, 100000001, so the check of the counters passes
    // with nine digits too.
    return {sales + "END", inventory + "END", OptionsBytes("JBA-4711", 0, 100000001, 100000001)};
}

TEST(FileCheck, NumbersContinueFrom99999999To100000000) {
    const CheckResult result = Check("across_100000000", FilesAcross100000000());
    EXPECT_EQ(result.status, exportcheck::kCheckClean) << result.report;
    for (const char* expected :
         {"VELMORA/SALES.TXT: 4 data lines, numbers 99999998 to 100000001\n",
          "VELMORA/INVENTORY.TXT: 4 data lines, numbers 99999998 to 100000001\n", "result: undamaged\n"}) {
        EXPECT_NE(result.report.find(expected), std::string::npos) << expected << result.report;
    }
}

// A delivery whose first lines read with more than one width of their number: the
// files present (an empty text: no such file), and what the report says of them. The
// reading that the lines after it continue wins; where two readings continue, the one
// that keeps one JBA number on the file's lines, then the other file's, then
// Velmora.dat's JBA number.
struct FirstReadingRow {
    // The label gives the test its name and also the name of its scratch folder.
    const char* label{};
    std::string sales{};
    std::string inventory{};
    std::string options{};
    // Each of these texts has to be found somewhere in the report.
    std::vector<std::string> said{};
};
PRINTS_LABEL(FirstReadingRow)

class FirstReadings : public ::testing::TestWithParam<FirstReadingRow> {};

TEST_P(FirstReadings, TakeTheNumberTheFileShows) {
    const FirstReadingRow& row = GetParam();
    checktest::ScratchFolder scratch(test::TestNameOf(row.label));
    std::filesystem::create_directories("shop/VELMORA");
    // An empty text must leave the file out instead of writing one without bytes: an empty export
    // file is a problem of its own (END missing), and the row would no longer be clean.
    if (!row.sales.empty()) checktest::WriteBytes("shop/VELMORA/SALES.TXT", row.sales);
    if (!row.inventory.empty()) checktest::WriteBytes("shop/VELMORA/INVENTORY.TXT", row.inventory);
    if (!row.options.empty()) checktest::WriteBytes("shop/Velmora.dat", row.options);
    const CheckResult result = RunCheck("shop");
    EXPECT_EQ(result.status, exportcheck::kCheckClean) << result.report;
    for (const std::string& said : row.said)
        EXPECT_NE(result.report.find(said), std::string::npos) << said << "\n" << result.report;
}

// In the first row the pair also reads as 99999999 with "9VF-0042" and then 100000000 with
// "0VF-0042". The numbers continue there too, but the JBA number changes, so the longer numbers
// win. In the row of 2099 the year and the number together are eleven nines, which hide where the
// number begins. A single line has nothing after it: 100000002 with "VF-0042" could be 10000000
// with "2VF-0042", and the JBA number of the other file or of Velmora.dat decides.
const FirstReadingRow kFirstReadingRows[] = {
    // 99999999 then 100000000, with the JBA number's first character a digit, continues
    // as well as 999999999 then 1000000000: only the JBA number tells them apart.
    {.label = "inventory 999999999 and 1000000000 without Velmora.dat",
     .inventory = ModuleInventory("VF-0042", 999999999) + kCrLf + ModuleInventory("VF-0042", 1000000000) +
                  kCrLf + "END",
     .said = {"INVENTORY.TXT: 2 data lines, numbers 999999999 to 1000000000\n"}},
    {.label = "sales 999999999 and 1000000000 of 2099 without Velmora.dat",
     .sales = ModuleSales("20990105", 99, "-12345678901", "1VF-0042", 999999999) + kCrLf +
              ModuleSales("20990105", 99, "-12345678901", "1VF-0042", 1000000000) + kCrLf + "END",
     .said = {"SALES.TXT: 2 data lines, numbers 999999999 to 1000000000\n"}},
    {.label = "a one-line inventory file and the sales file's JBA number",
     .sales = ModuleSales("20261218", 26, "0000000123", "VF-0042", 7) + kCrLf + "END",
     .inventory = ModuleInventory("VF-0042", 100000002) + kCrLf + "END",
     .said = {"INVENTORY.TXT: 1 data line, numbers 100000002 to 100000002\n"}},
    {.label = "a one-line inventory file and Velmora.dat's JBA number",
     .inventory = ModuleInventory("VF-0042", 100000002) + kCrLf + "END",
     .options = OptionsBytes("VF-0042", 0, 0, 100000002),
     .said = {"INVENTORY.TXT: 1 data line, numbers 100000002 to 100000002\n"}},
};
TABLE_ROWS(ExportCheck, FirstReadings, kFirstReadingRows);

// One changed file: what is changed in the clean files, the one line of the report
// that names it, and the check's status and problems.
struct DamageRow {
    const char* label{};
    // Changes a fresh copy of the clean files, so no row sees what another one did.
    std::function<void(Files&)> damage;
    std::string said{};  // "problem: ...", "warning: ..." or "note: ..."
    // The defaults suit a row that does damage and gives one problem. Rows that expect a warning
    // or a note set both this and the count below.
    int status = exportcheck::kCheckDamaged;
    // The exact number of problems in the whole report, over all three files.
    int problems = 1;
};
PRINTS_LABEL(DamageRow)

class DamagedFiles : public ::testing::TestWithParam<DamageRow> {};

// Damages the clean files, runs the check, and asks for three things: the status, the named line
// of the report, and the total of the problems. The total catches a fault that drags others behind
// it, such as a damaged line that also counts as a gap in the numbers.
TEST_P(DamagedFiles, NameTheFaultAndItsLine) {
    const DamageRow& row = GetParam();
    Files files = CleanFiles();
    row.damage(files);
    const CheckResult result = Check(test::TestNameOf(row.label), files);
    EXPECT_EQ(result.status, row.status) << result.report;
    // Searched with its indent and its line end, so the text must be a whole line of the report
    // and not a part of a longer one.
    EXPECT_NE(result.report.find("  " + row.said + "\n"), std::string::npos) << result.report;
    // Nothing else is taken for damage.
    const std::string summary = row.problems == 0 ? "result: undamaged"
                                                  : "result: damaged, " + std::to_string(row.problems) +
                                                        (row.problems == 1 ? " problem\n" : " problems\n");
    EXPECT_NE(result.report.find(summary), std::string::npos) << result.report;
}

// Sales lines with their number changed.
std::string SalesNumbered(const char* number) {
    // A line for the third place of the sales file, valid in all its columns, so that the number
    // alone can cause a finding.
    return SalesText("20261218", "00014", "5901234123457", '+', "00001", "0000000100", "JBA-4711", "26",
                     number);
}

// A row should cause no more than it names. Where the damage changes the last number of a file,
// the row sets the counter to match, and where one line is rewritten, it keeps its number. Lines
// and columns in the expected texts count from 1.
const DamageRow kDamagedFilesRows[] = {
    {.label = "missing cr",
     .damage = [](Files& f) { f.sales = kSales1 + kCrLf + kSales2 + "\n" + kSales3 + kCrLf + "END"; },
     .said = "problem: line 2: ends with LF without CR"},
    {.label = "gap",
     .damage =
         [](Files& f) {
             // The numbers run 6, 7, 9, and the counter below is 9, which leaves the missing 8 as
             // the one problem.
             f.sales = kSales1 + kCrLf + kSales2 + kCrLf + SalesNumbered("00000009") + kCrLf + "END";
             f.options = OptionsBytes("JBA-4711", 0, 9, 3);
         },
     .said = "problem: line 3: number 00000009 follows 00000007: 00000008 missing"},
    {.label = "wide gap",
     .damage =
         [](Files& f) {
             // The numbers run 1, 5, so 2 to 4 are named as a range, where the row before names a
             // single number. The inventory counter follows to 5.
             f.inventory = kStock1 + kCrLf +
                           InventoryText("4006381333931", "00001", "26", "00000005", "JBA-4711", "20261218") +
                           kCrLf + "END";
             f.options = OptionsBytes("JBA-4711", 0, 8, 5);
         },
     .said = "problem: line 2: number 00000005 follows 00000001: 00000002 to 00000004 missing"},
    {.label = "repeat",
     .damage =
         [](Files& f) {
             // The numbers run 6, 7, 7. The counter is set to 7, the number of the last line.
             f.sales = kSales1 + kCrLf + kSales2 + kCrLf + SalesNumbered("00000007") + kCrLf + "END";
             f.options = OptionsBytes("JBA-4711", 0, 7, 3);
         },
     .said = "problem: line 3: number 00000007 repeats the number of line 2"},
    {.label = "going back",
     .damage =
         [](Files& f) {
             // The numbers run 6, 7, 3. The counter is compared with the number of the last line
             // and not with the highest one, so it has to be 3 here.
             f.sales = kSales1 + kCrLf + kSales2 + kCrLf + SalesNumbered("00000003") + kCrLf + "END";
             f.options = OptionsBytes("JBA-4711", 0, 3, 3);
         },
     .said = "problem: line 3: number 00000003 follows 00000007: the numbers go back"},
    {.label = "sales counter",
     .damage = [](Files& f) { f.options = OptionsBytes("JBA-4711", 0, 9, 3); },
     .said = "problem: last number 00000008 differs from SalesLineCounter 00000009 in Velmora.dat"},
    {.label = "inventory counter",
     .damage = [](Files& f) { f.options = OptionsBytes("JBA-4711", 0, 8, 2); },
     .said = "problem: last number 00000003 differs from InventoryLineCounter 00000002 in Velmora.dat"},
    {.label = "empty file",
     .damage = [](Files& f) { f.sales.clear(); },
     .said = "problem: the file is empty: END missing"},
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
             f.sales = kSales1 + kCrLf + kSales2 + kCrLf + "END" + kCrLf + kSales3 + kCrLf + "END";
         },
     .said = "problem: line 3: END is not the last line"},
    {.label = "end without line end",
     .damage = [](Files& f) { f.sales = kSales1 + kCrLf + kSales2 + kCrLf + kSales3 + "END"; },
     .said = "problem: line 3: END follows it without a line end between them"},
    {.label = "letters in quantity",
     .damage =
         [](Files& f) {
             // The damaged line keeps its number 7, so the line after it still continues and the
             // quantity is the one problem.
             f.sales = kSales1 + kCrLf +
                       SalesText("20261217", "00013", "4006381333931", '+', "00a02", "0000000010", "JBA-4711",
                                 "26", "00000007") +
                       kCrLf + kSales3 + kCrLf + "END";
         },
     .said = "problem: line 2: quantity \"00a02\" is not a number"},
    {.label = "letters in stock",
     .damage =
         [](Files& f) {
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
             // Rebuilt with the same arguments as in the files, so that the search finds exactly
             // this line. The two texts differ in one character of the amount.
             const std::string good = ModuleSales("20261218", 26, "0000000123", "12345678901", 100000000);
             const std::string bad = ModuleSales("20261218", 26, "00000001x3", "12345678901", 100000000);
             f.sales.replace(f.sales.find(good), good.size(), bad);
         },
     .said = "problem: line 3: amount \"00000001x3\" is not a number"},
    {.label = "invalid ean with ean only",
     .damage =
         [](Files& f) {
             // The check digit of 590123412345 is 7: the digits in odd places add up to 17 and
             // those in even places, times 3, to 66, which makes 83, and 7 are missing to 90. The
             // 8 at the end is therefore wrong.
             f.sales = kSales1 + kCrLf +
                       SalesText("20261217", "00013", "5901234123458", '-', "-0001", "-000000010", "JBA-4711",
                                 "26", "00000007") +
                       kCrLf + kSales3 + kCrLf + "END";
             // The third inventory line is left out because its empty EAN fails the test too and
             // would be a second problem once EanOnly is set. The inventory counter goes down to 2
             // with it.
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
             // The three Polish letters of the JBA number take two bytes each, so every line is 3
             // bytes longer than it should be. That must come out as one finding for the file and
             // not as a wrong length on each line. Column 84 is the first of the JBA number, after
             // 83 characters.
             f.sales = AsUtf8(f.sales);
         },
     .said = "problem: line 1: UTF-8 text at column 84, in 3 line(s) of the file: the file was converted "
             "from the "
             "host's code page (Mazovia) on its way"},
    {.label = "inventory file converted to UTF-8 is one finding",
     .damage =
         [](Files& f) {
             f = PolishFiles();
             // The JBA number of an inventory line starts at column 70, after the prefix of 4, the
             // EAN of 50, the stock of 5, the year of 2 and the number of 8.
             f.inventory = AsUtf8(f.inventory);
         },
     .said = "problem: line 1: UTF-8 text at column 70, in 3 line(s) of the file: the file was converted "
             "from the "
             "host's code page (Mazovia) on its way"},
    {.label = "sales file in Windows-1250 is one finding",
     .damage =
         [](Files& f) {
             f = PolishFiles();
             // The finding is at column 85 although the JBA number starts at 84. Its first letter,
             // "Ł", is A3 in Windows-1250, and A3 is also a letter of Mazovia, "Ó", so that byte
             // proves nothing. The second, "ó", is F3, which is no Polish letter in Mazovia.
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
             // Replaces the first line by its length and leaves its CR LF in place. The new line
             // is one character longer, and its six digits before the EAN still read as a document
             // number, so the finding can name the leading zero instead of a wrong length.
             f.sales.replace(0, kSales1.size(),
                             SalesText("20261217", "000012", "5901234123457", '+', "00002", "0000000123",
                                       "JBA-4711", "26", "00000006"));
         },
     .said =
         "problem: line 1: document number \"000012\" is widened with a leading zero, which the module never "
         "prints"},
    // Before a negative amount the extra zero cannot be the amount's: no other reading.
    {.label = "quantity widened with a leading zero",
     .damage =
         [](Files& f) {
             // Split after five digits, the quantity would be "00000" and the amount
             // "2-000000123", which is no number. The sixth digit can therefore belong to the
             // quantity alone.
             f.sales.replace(0, kSales1.size(),
                             SalesText("20261217", "00012", "5901234123457", '+', "000002", "-000000123",
                                       "JBA-4711", "26", "00000006"));
         },
     .said = "problem: line 1: quantity \"000002\" is widened with a leading zero, which the module never "
             "prints"},
    {.label = "EAN column one short after a long document number",
     .damage =
         [](Files& f) {
             std::string line = kSales3;
             // The place after the prefix of 4, the date of 8 and this line's document number of 7
             // digits is the first of the EAN column. Between the date and the sign there were 7 +
             // 50 = 57 characters, and one less gives the 56 of the message.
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
             // The same place as in the row before, with one character more instead of one less:
             // 57 + 1 = 58.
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
             // The text is above the limit of 4096, so nothing of it is read. It stands for the
             // number 8 that should come there, and the sales counter of 8 still agrees.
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
    {.label = "a CR at the end of a line's text is one line",
     .damage = [](Files& f) { f.sales = kSales1 + kCrLf + kSales2 + "\r" + kCrLf + kSales3 + kCrLf + "END"; },
     .said = "problem: line 2: a CR inside the line at column 114: two lines joined into one, or one broken"},
    {.label = "a repeat after two lines joined by a bare CR names the joined line",
     .damage =
         [](Files& f) {
             f.sales = kSales1 + kCrLf + kSales2 + "\r" + kSales3 + kCrLf + SalesNumbered("00000008") +
                       kCrLf + "END";
         },
     .said = "problem: line 3: number 00000008 repeats the number of line 2",
     .problems = 2},
    {.label = "a last line that ends with a lone CR is one line",
     .damage = [](Files& f) { f.sales = kSales1 + kCrLf + kSales2 + kCrLf + kSales3 + "\r"; },
     .said = "problem: line 3: has no line end, and END is missing after it"},
    {.label = "END cut short after the last line is no data line",
     .damage = [](Files& f) { f.inventory = kStock1 + kCrLf + kStock2 + kCrLf + kStock3 + kCrLf + "EN"; },
     .said = "problem: END missing: the file ends after the line end of line 3"},
    {.label = "END cut to one letter after a single line is no data line",
     .damage =
         [](Files& f) {
             // With one data line, the "E" must not pass for a second one. The inventory counter
             // is 1 to match the line that is left.
             f.inventory = kStock1 + kCrLf + "E";
             f.options = OptionsBytes("JBA-4711", 0, 8, 1);
         },
     .said = "problem: END missing: the file ends after the line end of line 1"},
    {.label = "END followed by two empty lines",
     .damage = [](Files& f) { f.sales += std::string(kCrLf) + kCrLf; },
     .said = "warning: END is followed by a line end: the data is complete, but the module ends the file "
             "with the bytes E N D",
     .status = exportcheck::kCheckClean,
     .problems = 0},
    {.label = "END followed by a lone CR",
     .damage = [](Files& f) { f.sales += "\r"; },
     .said = "warning: END is followed by a line end: the data is complete, but the module ends the file "
             "with the bytes E N D",
     .status = exportcheck::kCheckClean,
     .problems = 0},
    {.label = "an overlong first line carries the number before the second",
     .damage =
         [](Files& f) {
             // The first line is not read, so its number comes from the second: 7 there makes it
             // 6, which in turn continues from 5. The note is the same as for the clean file.
             f.sales = std::string(5000, '7') + kCrLf + kSales2 + kCrLf + kSales3 + kCrLf + "END";
         },
     .said = "note: the first number, 00000006, continues from 00000005, the counter of an earlier run, "
             "which this file alone cannot confirm"},
    {.label = "Windows-1250 letters that look like a UTF-8 pair",
     .damage =
         [](Files& f) {
             // "łódÓŚ-01" in Windows-1250: D3 8C would be one UTF-8 character.
             const std::string jba =
                 "\xB3\xF3"
                 "d\xD3\x8C-01";
             // Both exports are rebuilt with the new JBA number, and each gives its own finding,
             // hence the two problems. Taken as a whole the name is no UTF-8, because it begins
             // with B3, a byte that can only continue a character there.
             f = CleanFiles();
             f.sales.clear();
             for (const std::string& line : {kSales1, kSales2, kSales3}) {
                 std::string text = line;
                 text.replace(text.find(Left(20, "JBA-4711")), 20, Left(20, jba));
                 f.sales += text + kCrLf;
             }
             f.sales += "END";
             f.inventory = kStock1 + kCrLf + kStock2 + kCrLf + kStock3 + kCrLf + "END";
             for (const std::string& from : {kStock1, kStock2, kStock3}) {
                 // Each line is looked up by its whole text and replaced by one of the same
                 // length, so the line ends and END stay where they are.
                 std::string to = from;
                 to.replace(to.find(Left(11, "JBA-4711")), 11, Left(11, jba));
                 f.inventory.replace(f.inventory.find(from), from.size(), to);
             }
             // The record keeps the host's own code page. The shop's number is thus the same in
             // all three files once the letters are read, and no difference between them adds to
             // the problems.
             f.options = OptionsBytes(AsMazovia(jba), 0, 8, 3);
         },
     .said =
         "problem: line 1: Polish letters of Windows-1250 at column 84, in 3 line(s) of the file, not of the "
         "host's code page (Mazovia): the file was converted on its way",
     .problems = 2},
    {.label = "an inventory number widened with a leading zero",
     .damage =
         [](Files& f) {
             f.inventory.replace(
                 0, kStock1.size(),
                 InventoryText("5901234123457", "00002", "26", "000000001", "JBA-4711", "20261218"));
         },
     .said =
         "problem: line 1: line number \"000000001\" is widened with a leading zero, which the module never "
         "prints"},
    {.label = "a sales number widened with a leading zero",
     .damage = [](Files& f) { f.sales.replace(f.sales.find("2600000007"), 10, "26000000007"); },
     .said =
         "problem: line 2: line number \"000000007\" is widened with a leading zero, which the module never "
         "prints"},
};

TABLE_ROWS(FileCheck, DamagedFiles, kDamagedFilesRows);

// Codes of every length up to beyond what the test judges, with leading zeros, the
// in-store prefix, right and wrong check digits and characters that are not digits.
TEST(FileCheck, EanTestOnDigitsAnswersAsWithTheTextServices) {
    // The fixed seed gives the same codes on each run, so a code that fails once can be found
    // again.
    std::mt19937 random(13);
    std::vector<std::string> codes = {"",
                                      "0",
                                      "000000",
                                      "2000000000008",
                                      "5901234123457",
                                      "5901234123458",
                                      "0005901234123457",
                                      "590123412345 7",
                                      "59012341234\xA5"
                                      "5"};
    for (size_t length = 1; length <= 33; ++length) {
        for (int i = 0; i < 400; ++i) {
            std::string code(length, '0');
            // From none to all of the characters stay zero. The largest value makes a code of
            // zeros alone.
            const size_t zeros = random() % (length + 1);
            for (size_t k = zeros; k < length; ++k) code[k] = static_cast<char>('0' + random() % 10);
            if (i % 3 == 0) {
                // Filled with zeros because copy writes no terminator: the zero after the last
                // digit ends the text when it is read back below.
                char buffer[kMaxCheckDigitLength + 1] = {};
                code.copy(buffer, code.size() - zeros, zeros);
                // Works on the code without its leading zeros, which are put back afterwards.
                // Every third code gets a check digit this way, as random digits alone would
                // seldom pass.
                SetCheckDigit(buffer, static_cast<int>(length - zeros), false);
                code = code.substr(0, zeros) + buffer;
            }
            // Puts a "2", a space or an "a" at a random place. The step of 7 meets the step of 3
            // at every 21st code, so some codes are changed after their check digit was set.
            if (i % 7 == 0 && !code.empty()) code[random() % code.size()] = "2 a"[random() % 3];
            codes.push_back(code);
        }
    }
    size_t passed = 0;
    for (const std::string& code : codes) {
        // The test with its text services is the measure, and the quick one has to give the same
        // answer for each code, whether that is yes or no.
        const bool expected = IsValidEan(code.c_str(), exportcheck::kPlainTextServices);
        EXPECT_EQ(exportcheck::EanPasses(code), expected) << "\"" << code << "\"";
        passed += expected ? 1 : 0;
    }
    // Agreement would say little if nearly all codes failed or all of them passed. These bounds
    // make sure that both answers came up.
    EXPECT_GT(passed, 100u);
    EXPECT_LT(passed, codes.size());
}

}  // namespace

namespace {

using exportcheck::ExportFileResult;
using exportcheck::Kind;

// The tests below place their bytes around this offset, so it has to be the size of the reader's
// chunk. With another value they would still pass, but would no longer touch a boundary.
constexpr size_t kChunk = 1 << 16;                          // the line reader's
// 113 + 2 = 115 bytes, the distance from one line's start to the next.
constexpr size_t kLine = exportfile::kSalesLineLength + 2;  // a nominal sales line and its CR LF

// A file's check on its bytes.
ExportFileResult CheckBytes(const std::string& bytes, bool sales) {
    // Calls the check of one file directly, without a folder, a command or a report, so the tests
    // can look at the findings themselves. No options are handed over. The result stays empty if
    // there is no temporary file.
    ExportFileResult file;
    FILE* in = tmpfile();
    EXPECT_NE(in, nullptr);
    if (in == nullptr) return file;
    fwrite(bytes.data(), 1, bytes.size(), in);
    // The check reads from where the stream stands, so it has to go back to the start after the
    // writing.
    rewind(in);
    if (sales) {
        exportcheck::CheckSalesFile(in, {}, &file);
    } else {
        exportcheck::CheckInventoryFile(in, {}, &file);
    }
    fclose(in);
    return file;
}

// The finding of a kind, or null.
const exportcheck::Finding* FindingOf(const ExportFileResult& file, Kind kind) {
    // Gives the first finding of that kind. The pointer leads into the findings of `file` and
    // holds as long as that result exists and is not assigned anew.
    for (const exportcheck::Finding& finding : file.findings) {
        if (finding.kind == kind) return &finding;
    }
    return nullptr;
}

// A CR and a Windows-1250 letter in every column of a line are found where they are:
// the lines are read sixteen bytes at a time, then eight, then one, and a sales line
// (113 characters) and an inventory line (88) end in different ones of these.
TEST(FastPaths, EveryColumnOfALineIsScanned) {
    const std::string sales = checktest::SalesText("20261103", "00001", "5901234123457", '+', "00002",
                                                   "0000000123", "JBA-4711", "26", "00000002");
    const std::string inventory =
        checktest::InventoryText("5901234123457", "00002", "26", "00000002", "JBA-4711", "20261103");
    // The sales line of 113 characters is 7 times 16 and one left over, so it ends in the step of
    // single bytes. The inventory line of 88 is 5 times 16 and 8, and ends in the step of eight.
    for (const bool isSales : {true, false}) {
        const std::string& line = isSales ? sales : inventory;
        std::string before = line;
        std::string after = line;
        before.replace(before.size() - 8, 8, "00000001");
        after.replace(after.size() - 8, 8, "00000003");
        // The last column is included: a CR there stands directly before the line's own CR LF and
        // still has to be found as a bare one.
        for (size_t at = 0; at < line.size(); ++at) {
            for (const char byte : {'\r', '\xB9'}) {  // Windows-1250 "ą", no letter of the host's
                std::string changed = line;
                changed[at] = byte;
                const ExportFileResult file = CheckBytes(
                    before + checktest::kCrLf + changed + checktest::kCrLf + after + checktest::kCrLf + "END",
                    isSales);
                // The finding is looked up by its kind, because a changed byte can also spoil the
                // column it falls in and bring other findings with it.
                const exportcheck::Finding* found =
                    FindingOf(file, byte == '\r' ? Kind::bareCr : Kind::windows1250Text);
                // Must be an ASSERT, since the pointer is used in the lines below.
                ASSERT_NE(found, nullptr) << (isSales ? "sales" : "inventory") << " column " << at + 1;
                EXPECT_EQ(found->line, 2) << at + 1;
                EXPECT_EQ(found->column, static_cast<int64_t>(at + 1));
            }
        }
    }
}

// A sales file whose bytes from `offset` on are where `at` is: its first line's
// document number is widened (it still reads) to move the later lines, and the line
// that holds the offset is given by its number from 1 and the column in it.
struct Placed {
    // The file's data lines without END, which the tests append themselves, separately or joined
    // to the last line.
    std::string bytes;
    int64_t line = 0;
    size_t column = 0;  // from 0
};
Placed SalesFileWith(size_t offset, size_t column, int64_t lines) {
    // What is left over after whole lines becomes extra width of the first line and moves all
    // later ones. For offset 65531 and column 0, 569 lines take 65435 bytes and 96 remain. The
    // offset must not be smaller than the column, as both are unsigned.
    const size_t widen = (offset - column) % kLine;
    Placed placed;
    placed.line = static_cast<int64_t>((offset - column - widen) / kLine) + 1;
    // On the first line itself the extra digits stand before the column and move it as well.
    placed.column = column + (placed.line == 1 ? widen : 0);
    for (int64_t i = 1; i <= lines; ++i) {
        char number[16];
        snprintf(number, sizeof(number), "%08lld", static_cast<long long>(i));
        // Widened with ones, because extra zeros in front would be reported as a widened document
        // number. The other lines have the usual five digits and keep their 115 bytes.
        const std::string document = i == 1 ? std::string(widen, '1') + "00001" : "00002";
        placed.bytes += checktest::SalesText("20261103", document, "5901234123457", '+', "00002",
                                             "0000000123", "JBA-4711", "26", number) +
                        checktest::kCrLf;
    }
    return placed;
}

// END, and END joined to the last line (then also with a lone CR after it), at every
// offset around the end of the first read chunk.
TEST(FastPaths, EndIsFoundAcrossAChunkBoundary) {
    // From 65531 to 65538, so END lies wholly before the boundary, ends exactly on it at 65533, is
    // split by it at 65534 and 65535, and begins on or after it from 65536.
    for (size_t offset = kChunk - 5; offset <= kChunk + 2; ++offset) {
        // As many whole lines as fit before the offset. The widened first line takes up the rest,
        // so the data ends exactly where END is to start.
        const int64_t lines = static_cast<int64_t>(offset / kLine);
        Placed whole = SalesFileWith(offset, 0, lines);
        ASSERT_EQ(whole.bytes.size(), offset);
        ExportFileResult file = CheckBytes(whole.bytes + "END", true);
        EXPECT_EQ(file.dataLines, lines) << offset;
        // The text after the macro is evaluated when the expectation fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(file.findings.empty())
            << offset << ": " << exportcheck::Sentence(file.findings.front(), {});
        for (const char* after : {"END", "END\r"}) {
            const int64_t count = static_cast<int64_t>((offset + 2) / kLine);
            // Built two bytes longer and then cut at the offset, which removes the last CR LF. END
            // then follows the last digit of the last line, at the same offset as in the case
            // above.
            const Placed joined = SalesFileWith(offset + 2, 0, count);
            ASSERT_EQ(joined.bytes.size(), offset + 2);
            file = CheckBytes(joined.bytes.substr(0, offset) + after, true);
            EXPECT_EQ(file.dataLines, count) << offset;
            const exportcheck::Finding* found = FindingOf(file, Kind::endJoined);
            ASSERT_NE(found, nullptr) << offset << " " << after;
            EXPECT_EQ(found->line, count);
            // The joined END is the one finding, so the last line is still read as a data line.
            // The expectation on the last number below confirms that its digits were kept apart
            // from END.
            EXPECT_EQ(file.findings.size(), 1u)
                << offset << ": " << exportcheck::Sentence(file.findings.back(), {});
            EXPECT_EQ(file.lastNumber, count) << offset;
        }
    }
}

// A bare CR and a Windows-1250 letter at every offset around the end of the first
// read chunk: found on their line and column, and the lines counted as before.
TEST(FastPaths, BytesAroundAChunkBoundaryAreScanned) {
    // The EAN column starts at 17, after the prefix of 4, the date of 8 and the document number of
    // 5. Its 13 digits end at 29, which makes 30 the first character of the fill, so the changed
    // byte spoils no digit.
    constexpr size_t kInEanFill = 30;  // a column of the EAN's fill, from 0
    for (size_t offset = kChunk - 5; offset <= kChunk + 5; ++offset) {
        for (const char byte : {'\r', '\xB9'}) {
            Placed placed = SalesFileWith(offset, kInEanFill, 600);
            // Overwrites one byte and moves nothing, so the line and column worked out for the
            // offset still hold.
            placed.bytes[offset] = byte;
            const ExportFileResult file = CheckBytes(placed.bytes + "END", true);
            const exportcheck::Finding* found =
                FindingOf(file, byte == '\r' ? Kind::bareCr : Kind::windows1250Text);
            ASSERT_NE(found, nullptr) << offset;
            EXPECT_EQ(found->line, placed.line) << offset;
            EXPECT_EQ(found->column, static_cast<int64_t>(placed.column + 1)) << offset;
            // A CR taken for a line end would make 601 lines, and a line dropped at the boundary
            // 599.
            EXPECT_EQ(file.dataLines, 600) << offset;
            EXPECT_EQ(file.lastNumber, 600) << offset;
        }
    }
}

}  // namespace
