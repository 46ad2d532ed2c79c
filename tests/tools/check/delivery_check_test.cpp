// velmora-check over each delivery: bad input is named with its file and line, and
// files damaged at random are reported without fault.
#include "tools/check/delivery_check.h"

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
#include "tests/support/table_rows.h"
#include "tools/check/check_report.h"
#include "tools/check/shop_check.h"

namespace {

namespace fs = std::filesystem;
using checktest::First;
using checktest::Outcome;
using checktest::RunCommand;
using exportcheck::CheckResult;

// The first delivery's sales file with its second line replaced.
void SecondSalesLine(const std::string& line) {
    std::string bytes = checktest::SalesText("20261103", "00001", "5901234123457", '+', "00002", "0000000123",
                                             "JBA-4711", "26", "00000001") +
                        checktest::kCrLf + line + checktest::kCrLf +
                        checktest::SalesText("20261103", "00001", "5901234123457", '+', "00002", "0000000123",
                                             "JBA-4711", "26", "00000003") +
                        checktest::kCrLf + "END";
    checktest::WriteBytes("d1/VELMORA/SALES.TXT", bytes);
    // The delivery from First() recorded 5 sales lines, but this file ends at number 3; the record
    // is written again so that the counters agree with the files. The inventory file is untouched
    // and still ends at 2.
    checktest::WriteBytes("d1/Velmora.dat", checktest::OptionsBytes("JBA-4711", 0, 3, 2));
}

// Bad input: how it is made, the command line, and what the report says.
struct BadInputRow {
    const char* label{};
    // Runs inside the scratch folder, after the first delivery has been written to d1, so it can
    // damage those files or add others by relative names. An empty function means that the command
    // line alone is the bad input.
    std::function<void()> make;
    std::vector<std::string> arguments{};
    int status = exportcheck::kCheckUnreadable;
    // Searched for in standard output and standard error taken together, so a row need not say
    // which of the two carries the message.
    std::string said{};  // a part of the report
};
PRINTS_LABEL(BadInputRow)

class BadInput : public ::testing::TestWithParam<BadInputRow> {};

TEST_P(BadInput, IsNamedWithItsFileAndLine) {
    const BadInputRow& row = GetParam();
    // Comes before anything is written, since it sets the current directory that the relative
    // paths in the rows depend on. The label names the folder as well as the test.
    checktest::ScratchFolder scratch(test::TestNameOf(row.label));
    checktest::WriteDelivery(First());
    row.make();
    const Outcome outcome = RunCommand(row.arguments);
    EXPECT_EQ(outcome.status, row.status) << outcome.report;
    EXPECT_NE(outcome.report.find(row.said), std::string::npos) << outcome.report;
}

// The type is widened before the shift: 2 << 30 is 2147483648, one more than a 32-bit int can
// hold.
constexpr uintmax_t kTwoGigabytes = uintmax_t{2} << 30;

const BadInputRow kBadInputRows[] = {
    {.label = "missing folder",
     .make = [] {},
     .arguments = {"d1", "nowhere"},
     .said = "delivery 2: nowhere\n  nowhere: no such folder\n"},
    {.label = "a file for a folder",
     .make = [] { checktest::WriteBytes("plain", "x"); },
     .arguments = {"plain"},
     .said = "plain: not a folder\nresult: a folder or file cannot be read"},
    {.label = "folder given twice",
     .make = [] {},
     .arguments = {"d1", "./d1"},
     .said = "./d1: the same folder as delivery 1 (d1): a folder is given twice\n"},
    {.label = "folder without export files",
     .make = [] { fs::create_directories("empty/VELMORA"); },
     .arguments = {"empty"},
     .said = "empty: neither SALES.TXT nor INVENTORY.TXT, in the folder or in its VELMORA folder\n"},
    {.label = "binary file",
     .make =
         [] {
             // The NUL is added as a string of one character, because a literal that is appended
             // ends at its first NUL and would lose it. M, Z and 0x90 take columns 1 to 3 of the
             // second line, which puts the NUL in column 4, as the expected message says.
             checktest::WriteBytes("d1/VELMORA/SALES.TXT", std::string("R   2026") + checktest::kCrLf +
                                                               "MZ\x90" + std::string(1, '\0') + "\x03");
         },
     .arguments = {"d1"},
     .said = "VELMORA/SALES.TXT: cannot be read: line 2, column 4: a NUL byte, which no export line holds (a "
             "binary "
             "file?)\n"},
    {.label = "two-gigabyte file",
     .make =
         [] {
             // Sparse: the lines, then a hole of zeros up to 2 GiB that takes no disk.
             SecondSalesLine(checktest::SalesText("20261103", "00001", "5901234123457", '+', "00002",
                                                  "0000000123", "JBA-4711", "26", "00000002"));
             fs::resize_file("d1/VELMORA/SALES.TXT", kTwoGigabytes + 7);
         },
     .arguments = {"d1"},
     .said = "VELMORA/SALES.TXT: cannot be read: line 4, column 4: a NUL byte"},
    {.label = "line of 100000 characters",
     .make = [] { SecondSalesLine(std::string(100000, '7')); },
     .arguments = {"d1"},
     .status = 1,
     .said = "  problem: line 2: is 100000 characters long; no line of the module is longer than 4096: not "
             "read\n"},
    {.label = "an unreadable delivery leaves the damage of the others reported",
     .make = [] { SecondSalesLine(std::string(100000, '7')); },
     .arguments = {"d1", "nowhere"},
     .said = "  delivery 1: damaged, 1 problem\ndelivery 2: nowhere\n  nowhere: no such folder\n  delivery "
             "2: cannot be "
             "read\nacross the deliveries: nothing found\nresult: a folder or file cannot be read; damaged, "
             "1 problem "
             "in what could be read\n"},
    {.label = "no folder given",
     .make = [] {},
     .arguments = {"--json"},
     .status = exportcheck::kCheckUsage,
     .said = "velmora-check: no folder given\nusage: velmora-check [--format text|json|csv] [--accept FILE]"},
    {.label = "unknown option",
     .make = [] {},
     .arguments = {"--jsno", "d1"},
     .status = exportcheck::kCheckUsage,
     .said = "velmora-check: unknown option --jsno\n"},
    {.label = "unknown format",
     .make = [] {},
     .arguments = {"--format", "xml", "d1"},
     .status = exportcheck::kCheckUsage,
     .said = "velmora-check: unknown format xml\n"},
    {.label = "format without its value",
     .make = [] {},
     .arguments = {"d1", "--format"},
     .status = exportcheck::kCheckUsage,
     .said = "--format needs a value"},
    {.label = "acceptance file with a line that does not read",
     .make = [] { checktest::WriteBytes("accept.txt", "JBA-4711 gap SALES.TXT 9\n"); },
     .arguments = {"--accept", "accept.txt", "d1"},
     .status = exportcheck::kCheckUsage,
     .said = "velmora-check: --accept accept.txt:1: not \"JBA gap SALES.TXT|INVENTORY.TXT FIRST LAST\""},
    {.label = "acceptance file with a quote not closed",
     .make = [] { checktest::WriteBytes("accept.txt", "# the shop's\n\"JBA-4711 gap SALES.TXT 9 10\n"); },
     .arguments = {"--accept", "accept.txt", "d1"},
     .status = exportcheck::kCheckUsage,
     .said = "velmora-check: --accept accept.txt:2: not \"JBA gap SALES.TXT|INVENTORY.TXT FIRST LAST\""},
    {.label = "no jobs",
     .make = [] {},
     .arguments = {"--jobs", "0", "d1"},
     .status = exportcheck::kCheckUsage,
     .said = "velmora-check: --jobs 0: not a number from 1 to 4096\n"},
    {.label = "jobs not a number",
     .make = [] {},
     .arguments = {"--jobs", "all", "d1"},
     .status = exportcheck::kCheckUsage,
     .said = "velmora-check: --jobs all: not a number from 1 to 4096\n"},
    {.label = "a tree and folders besides",
     .make = [] {},
     .arguments = {"--shops", ".", "d1"},
     .status = exportcheck::kCheckUsage,
     .said = "velmora-check: --shops takes no folders besides its ROOT\n"},
    {.label = "a tree that is not there",
     .make = [] {},
     .arguments = {"--shops", "nowhere"},
     .said = "velmora-check: --shops nowhere: cannot be listed: "},
    {.label = "a tree without shops",
     .make = [] { fs::create_directories("tree"); },
     .arguments = {"--shops", "tree"},
     .said = "velmora-check: --shops tree: no shop's folder in it\n"},
    {.label = "acceptance file missing",
     .make = [] {},
     .arguments = {"--accept", "none.txt", "d1"},
     .status = exportcheck::kCheckUsage,
     .said = "velmora-check: --accept none.txt: cannot be opened\n"},
};
TABLE_ROWS(DeliveryCheck, BadInput, kBadInputRows);

// The long line takes the place of number 2 between 1 and 3. Exactly one problem in the result
// means that the unread line is reported once and the step from 1 to 3 is not counted as a gap
// besides.
TEST(DeliveryCheck, LongLineIsTheOnlyProblemAndTheNumbersGoOnPastIt) {
    checktest::ScratchFolder scratch("long_line_only");
    checktest::WriteDelivery(First());
    SecondSalesLine(std::string(100000, '7'));
    const Outcome outcome = RunCommand({"d1"});
    // The line end is part of the searched text, so a longer count or further words after it would
    // not match.
    EXPECT_NE(outcome.report.find("result: damaged, 1 problem\n"), std::string::npos) << outcome.report;
}

// Damaged copies of a clean delivery, made at random from a seed: the check ends with
// one of its statuses and all three reports, whatever the bytes; a NUL byte anywhere
// makes the file unreadable, a CR taken from a line end makes it damaged.
TEST(DeliveryCheck, RandomlyDamagedFilesAreReportedWithoutFault) {
    checktest::ScratchFolder scratch("random");
    checktest::WriteDelivery(First());
    const std::string path = "d1/VELMORA/SALES.TXT";
    std::ifstream in(path, std::ios::binary);
    const std::string clean((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A fixed seed makes a run repeatable: the round number in a failure message is enough to find
    // the same damage again with the same build.
    std::mt19937 random(20261218);
    for (int round = 0; round < 400; ++round) {
        // Each round starts from the clean bytes, so damage does not pile up and the expected
        // status depends on this round's kind alone.
        std::string bytes = clean;
        const int kind = static_cast<int>(random() % 6);
        // Below the size, so it is a valid index for every kind; it is drawn even where the kind
        // uses it just as a starting point.
        const size_t at = random() % bytes.size();
        int expected = -1;  // any status
        switch (kind) {
            case 0:  // one byte changed to any other but NUL
                // Gives 1 to 255. The draw can hit the value already there and leave the file
                // clean, which is one reason why no status is expected.
                bytes[at] = static_cast<char>(1 + random() % 255);
                break;
            case 1:  // one byte taken out
                bytes.erase(at, 1);
                break;
            case 2:  // a run of bytes put in
                // Between 1 and 300 copies of one byte value, which is not NUL, so this kind stays
                // apart from the unreadable one.
                bytes.insert(at, std::string(1 + random() % 300, static_cast<char>(1 + random() % 255)));
                break;
            case 3:  // the file cut short
                // The new length runs from 0, an empty file, to one byte less than the clean one.
                bytes.resize(at);
                break;
            case 4:  // a NUL byte
                bytes[at] = '\0';
                expected = exportcheck::kCheckUnreadable;
                break;
            default: {  // the CR of a line end taken out
                // Takes the next line end from the drawn position on. When the position lies
                // behind the last CR, in the closing END for example, the search starts again from
                // the top; the clean file has five line ends, so that one finds its mark.
                size_t cr = bytes.find("\r\n", at);
                if (cr == std::string::npos) cr = bytes.find("\r\n");
                bytes.erase(cr, 1);
                expected = exportcheck::kCheckDamaged;
                break;
            }
        }
        checktest::WriteBytes(path, bytes);
        // The same folder is given twice so that the reports also have a refused repeat to print.
        // The status is taken from the first delivery alone, as the repeat would make the result
        // as a whole unreadable whatever the damage.
        const CheckResult result = exportcheck::CheckDeliveries({"d1", "d1"});
        const int status = result.deliveries[0].Status();
        EXPECT_TRUE(status == exportcheck::kCheckClean || status == exportcheck::kCheckDamaged ||
                    status == exportcheck::kCheckUnreadable)
            << "round " << round;
        if (expected >= 0) {
            EXPECT_EQ(status, expected) << "round " << round << ", kind " << kind;
        }
        // The three reports go one after another into a temporary file, so the position afterwards
        // is their total length. Closing it deletes it, which keeps 400 rounds from piling up open
        // files.
        FILE* out = tmpfile();
        exportcheck::PrintText(result, out);
        exportcheck::PrintJson(result, out);
        exportcheck::PrintCsv(result, out);
        EXPECT_GT(ftell(out), 0) << "round " << round;
        fclose(out);
    }
}

}  // namespace
