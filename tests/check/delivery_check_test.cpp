// velmora-check over a shop's deliveries: each set of deliveries shows its findings
// and nothing else; bad input is named with its file and line; the JSON report is
// pinned by a golden file; the program's exit statuses.
#include "tools/check/delivery_check.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "../support/table_rows.h"
#include "check_fixture.h"
#include "tools/check/check_command.h"
#include "tools/check/export_check.h"

namespace {

namespace fs = std::filesystem;
using checktest::Delivery;
using checktest::Document;
using exportcheck::CheckResult;
using exportcheck::Finding;

// The word comes with its colon and space, so callers put it straight before the place and the
// sentence. Any severity other than damage or warning falls to the default and reads as a note,
// which is also how an announced gap or resent document shows in the expected texts.
const char* SeverityWord(const Finding& finding) {
    switch (finding.severity()) {
        case exportcheck::Severity::kDamage:
            return "damage: ";
        case exportcheck::Severity::kWarning:
            return "warning: ";
        default:
            return "note: ";
    }
}

// Everything a check found beyond the routine, as "damage: ...", "warning: ..." or
// "note: ...": a delivery's findings with its folder, file and line, those across the
// deliveries with their file. The note on the first number of a file (the counter
// before it cannot be confirmed) comes with every history and is left out.
std::vector<std::string> Found(const CheckResult& result) {
    // The tests compare this list with an exact one, so the order counts: first the findings of
    // each delivery, in the order of the result, then those across the deliveries. A new kind of
    // finding added to the check makes rows fail here until their lists name it.
    std::vector<std::string> found;
    for (const exportcheck::DeliveryResult& delivery : result.deliveries) {
        for (const Finding* finding : delivery.AllFindings()) {
            if (finding->kind == exportcheck::Kind::firstNumber) continue;
            // A finding without a file gives just the folder, as in "note: d2: no SALES.TXT", and
            // one with a file gives "d1 VELMORA/SALES.TXT: ". A line of 0 means that the finding
            // belongs to no single line, so the "line N: " part is left out.
            std::string where = delivery.folder + (finding->file.empty() ? "" : " " + finding->file) + ": ";
            if (finding->line > 0) where += "line " + std::to_string(finding->line) + ": ";
            // The kind is looked at before the severity: an unreadable file gets its own word, so
            // a row cannot mistake it for ordinary damage. The folders go along because the
            // sentences name deliveries by position and folder, such as "delivery 3 (d3)".
            found.push_back(
                (finding->kind == exportcheck::Kind::unreadable ? "unreadable: " : SeverityWord(*finding)) +
                where + exportcheck::Sentence(*finding, result.folders));
        }
    }
    // These findings lie between deliveries, so no folder is put in front; the sentence itself
    // names the deliveries concerned. Where a finding is about the deliveries as a whole, such as
    // a changed JBA number, the file is empty and the sentence follows the severity directly.
    for (const Finding& finding : result.history) {
        found.push_back(SeverityWord(finding) + (finding.file.empty() ? "" : finding.file + ": ") +
                        exportcheck::Sentence(finding, result.folders));
    }
    return found;
}

// Three deliveries that follow each other: November in three parts, the inventory at
// the end of each part.
Delivery First() {
    // Two and three lines take the sales numbers 1 to 5, and the two inventory lines of the
    // default take 1 and 2. Second() starts at 6 and 3 for that reason; a changed line count here
    // must be carried on into the start numbers of the other two.
    return {.folder = "d1",
            .sales = {{"20261103", "00001", 2}, {"20261110", "00002", 3}},
            .salesFrom = 1,
            .inventoryDate = "20261110",
            .inventoryFrom = 1};
}
Delivery Second() {
    return {.folder = "d2",
            .sales = {{"20261115", "00003", 2}, {"20261120", "00004", 1}},
            .salesFrom = 6,
            .inventoryDate = "20261120",
            .inventoryFrom = 3};
}
// Continues Second(): sales numbers 9 and 10, inventory numbers 5 and 6. As the last of the three,
// it can be given more lines or a later start without disturbing a delivery behind it.
Delivery Third() {
    return {.folder = "d3",
            .sales = {{"20261125", "00005", 2}},
            .salesFrom = 9,
            .inventoryDate = "20261130",
            .inventoryFrom = 5};
}

// The three deliveries, one of them changed.
std::vector<Delivery> Changed(int which, const std::function<void(Delivery&)>& change) {
    // The deliveries not changed keep their start numbers. A change to the middle one must
    // therefore still end at sales number 8 and inventory number 4, or the third delivery adds a
    // finding of its own to the row.
    std::vector<Delivery> deliveries = {First(), Second(), Third()};
    // Deliveries are counted from 1, as in the reports, so which must be 1, 2 or 3; the index is
    // not checked.
    change(deliveries[static_cast<size_t>(which - 1)]);
    return deliveries;
}

// A set of deliveries: what is written, the order in which the folders are given
// (empty: as written), an acceptance file's text (none when empty), and everything the
// check finds.
struct HistoryRow {
    // A row that names no findings expects a clean history. The status stays 0 for warnings and
    // notes too, as in the row on overlapping periods; the rows with a "damage: " line set it to
    // 1.
    const char* label{};
    std::vector<Delivery> deliveries{};
    std::vector<std::string> given{};
    std::string accept{};
    std::vector<std::string> found{};
    int status = 0;
};
PRINTS_LABEL(HistoryRow)

class Histories : public ::testing::TestWithParam<HistoryRow> {};

TEST_P(Histories, ShowTheirFindingsAndNothingElse) {
    const HistoryRow& row = GetParam();
    // The scratch folder must exist before the first write, because it makes itself the current
    // directory and the names "d1" and "accept.txt" are relative to it. The short names also keep
    // the expected sentences free of temporary paths.
    checktest::ScratchFolder scratch(test::TestNameOf(row.label));
    std::vector<std::string> folders = row.given;
    for (const Delivery& delivery : row.deliveries) {
        checktest::WriteDelivery(delivery);
        // The folders' order decides the delivery numbers. With the given order d2, d1, d3 the
        // folder d1 is reported as delivery 2, though it was written first.
        if (row.given.empty()) folders.push_back(delivery.folder);
    }
    // Stays empty for rows without an acceptance text, so nothing counts as announced and gaps
    // keep their severity of damage.
    exportcheck::Acceptance acceptance;
    if (!row.accept.empty()) {
        checktest::WriteBytes("accept.txt", row.accept);
        std::string error;
        // Stops the test at once: with an acceptance file that did not read, the findings below
        // would differ for a reason that has nothing to do with the check of the deliveries.
        ASSERT_TRUE(exportcheck::ReadAcceptance("accept.txt", &acceptance, &error)) << error;
    }
    const CheckResult result = exportcheck::CheckDeliveries(folders, acceptance);
    // The whole list is compared, not just searched, so a finding too many fails the row as surely
    // as one that is missing.
    EXPECT_EQ(Found(result), row.found);
    EXPECT_EQ(result.Status(), row.status);
}

// Another shop's delivery, with the same documents as the first.
Delivery OtherShop() {
    // Numbers, dates and documents stay those of First(), so the numbers clash while the JBA
    // number differs. The row that uses it expects no "sent again" finding, which shows that
    // documents are matched within one JBA number.
    Delivery other = First();
    other.folder = "x";
    other.jba = "VF-0099";
    return other;
}

// Expected texts follow the check's own order. In the row with another shop's delivery, the
// clashing numbers of both files come first, then the periods, the inventory dates and last the
// JBA numbers, so a changed order in the check shows up here.
const HistoryRow kHistoryRows[] = {
    {.label = "clean continuation over three", .deliveries = {First(), Second(), Third()}},
    {.label = "files directly in the folder", .deliveries = Changed(2, [](Delivery& d) { d.direct = true; })},
    {.label = "gap",
     .deliveries = Changed(3, [](Delivery& d) { d.salesFrom = 11; }),
     .found = {"damage: SALES.TXT: delivery 3 (d3) begins at 00000011, delivery 2 (d2) ended at 00000008: "
               "00000009 to 00000010 missing"},
     .status = 1},
    {.label = "gap of one",
     .deliveries = Changed(3, [](Delivery& d) { d.inventoryFrom = 6; }),
     .found =
         {"damage: INVENTORY.TXT: delivery 3 (d3) begins at 00000006, delivery 2 (d2) ended at 00000004: "
          "00000005 missing"},
     .status = 1},
    {.label = "repeat",
     .deliveries = Changed(2,
                           [](Delivery& d) {
                               // Starts at 4 although First() ended at 5, so 4 and 5 are used
                               // twice. With the extra document of two lines, 2 + 1 + 2 = 5 lines
                               // run from 4 to 8, and the third delivery still follows at 9
                               // without a finding.
                               d.salesFrom = 4;
                               d.sales.push_back({"20261121", "00006", 2});
                           }),
     .found = {"damage: SALES.TXT: delivery 2 (d2) begins at 00000004, delivery 1 (d1) ended at 00000005: "
               "00000004 to 00000005 used twice"},
     .status = 1},
    {.label = "document resent under new numbers",
     .deliveries = Changed(2,
                           [](Delivery& d) {
                               // One document of three lines fills the numbers 6 to 8, so the
                               // third delivery still fits. Its date is First()'s last day as
                               // well, yet the row expects the resent document alone and no
                               // warning on overlapping periods beside it.
                               d.sales = {{"20261110", "00002", 3}};
                           }),
     .found =
         {"damage: SALES.TXT: document 00002 of 20261110 of delivery 1 (d1), line 3 to 5, number 00000003 to "
          "00000005, sent again in delivery 2 (d2), line 1 to 3, number 00000006 to 00000008"},
     .status = 1},
    {.label = "a month resent is one finding per document",
     .deliveries = Changed(3, [](Delivery& d) { d.sales = Second().sales; }),
     .found =
         {"damage: SALES.TXT: document 00003 of 20261115 of delivery 2 (d2), line 1 to 2, number 00000006 to "
          "00000007, sent again in delivery 3 (d3), line 1 to 2, number 00000009 to 00000010",
          "damage: SALES.TXT: document 00004 of 20261120 of delivery 2 (d2), line 3, number 00000008, sent "
          "again in delivery 3 (d3), line 3, number 00000011"},
     .status = 1},
    {.label = "overlapping periods",
     .deliveries = Changed(2,
                           [](Delivery& d) {
                               // The shared day 20261110 is enough for an overlap. Document 00009
                               // is new, so nothing counts as resent, and 1 + 2 lines still fill
                               // the numbers 6 to 8.
                               d.sales = {{"20261110", "00009", 1}, {"20261115", "00003", 2}};
                           }),
     .found =
         {"warning: SALES.TXT: the periods overlap: delivery 1 (d1) 20261103 to 20261110, delivery 2 (d2) "
          "20261110 to 20261115"}},
    {.label = "given out of order",
     .deliveries = {First(), Second(), Third()},
     .given = {"d2", "d1", "d3"},
     .found = {"warning: delivery 2 (d1) was sent before delivery 1 (d2): SALES.TXT numbers 00000001 to "
               "00000005, before 00000006 to 00000008; INVENTORY.TXT numbers 00000001 to 00000002, before "
               "00000003 to 00000004; the deliveries are not given in the order they were sent"}},
    {.label = "inventory-only delivery",
     .deliveries =
         [] {
             std::vector<Delivery> d = Changed(2, [](Delivery& second) {
                 // Both are needed: SALES.TXT is left out when there are no documents and noSales
                 // is set.
                 second.noSales = true;
                 second.sales.clear();
             });
             // Without sales in the second delivery the numbers 6 to 8 were not used, so the third
             // takes up at 6, right after First()'s 5. Left at 9, it would be reported as a gap.
             d[2].salesFrom = 6;
             return d;
         }(),
     .found = {"note: d2: no SALES.TXT: an inventory-only delivery"}},
    {.label = "folder without Velmora.dat",
     .deliveries = Changed(2, [](Delivery& d) { d.optionsFile = false; }),
     .found =
         {"note: no Velmora.dat in delivery 2 (d2): the last numbers are not compared with its counters"}},
    {.label = "no Velmora.dat in any delivery is said once",
     .deliveries =
         [] {
             std::vector<Delivery> d = {First(), Second(), Third()};
             // Taken from all three deliveries, so that the row can tell one note listing them
             // from three separate notes.
             for (Delivery& delivery : d) delivery.optionsFile = false;
             return d;
         }(),
     .found = {"note: no Velmora.dat in deliveries 1 (d1), 2 (d2), 3 (d3): the last numbers are not compared "
               "with its counters"}},
    {.label = "inventory date the same",
     .deliveries = Changed(2, [](Delivery& d) { d.inventoryDate = "20261110"; }),
     .found = {"warning: INVENTORY.TXT: delivery 2 (d2) is dated 20261110, not after delivery 1 (d1), dated "
               "20261110"}},
    {.label = "inventory date going back",
     .deliveries = Changed(3, [](Delivery& d) { d.inventoryDate = "20261101"; }),
     .found = {"warning: INVENTORY.TXT: delivery 3 (d3) is dated 20261101, not after delivery 2 (d2), dated "
               "20261120"}},
    {.label = "JBA number changes",
     .deliveries = Changed(3, [](Delivery& d) { d.jba = "JBA-4712"; }),
     .found =
         {"damage: the JBA number changes from \"JBA-4711\" in delivery 2 (d2) to \"JBA-4712\" in delivery 3 "
          "(d3): another shop's delivery"},
     .status = 1},
    {.label = "two shops' files in one delivery",
     .deliveries = Changed(2, [](Delivery& d) { d.inventoryJba = "VF-0099"; }),
     .found = {"damage: d2: the JBA number \"JBA-4711\" of SALES.TXT differs from the \"VF-0099\" of "
               "INVENTORY.TXT: two shops' files mixed up"},
     .status = 1},
    {.label = "another shop's delivery in the history, its documents not taken for resent",
     .deliveries = {First(), OtherShop(), Second()},
     .found =
         {"damage: SALES.TXT: delivery 2 (x) begins at 00000001, delivery 1 (d1) ended at 00000005: "
          "00000001 to 00000005 used twice",
          "damage: INVENTORY.TXT: delivery 2 (x) begins at 00000001, delivery 1 (d1) ended at 00000002: "
          "00000001 to 00000002 used twice",
          "warning: SALES.TXT: the periods overlap: delivery 1 (d1) 20261103 to 20261110, delivery 2 (x) "
          "20261103 to 20261110",
          "warning: INVENTORY.TXT: delivery 2 (x) is dated 20261110, not after delivery 1 (d1), dated "
          "20261110",
          "damage: the JBA number changes from \"JBA-4711\" in delivery 1 (d1) to \"VF-0099\" in delivery 2 "
          "(x): another shop's delivery",
          "damage: the JBA number changes from \"VF-0099\" in delivery 2 (x) to \"JBA-4711\" in delivery 3 "
          "(d2): another shop's delivery"},
     .status = 1},
    {.label = "numbering begun again names no number as missing that a delivery holds",
     .deliveries = Changed(3,
                           [](Delivery& d) {
                               // The two sales lines take 1 and 2, which First() holds and
                               // Second() does not, so the finding names delivery 1 although
                               // delivery 2 comes just before. The same holds for the inventory
                               // numbers 1 and 2 on the next line.
                               d.salesFrom = 1;
                               d.inventoryFrom = 1;
                           }),
     .found =
         {"damage: SALES.TXT: delivery 3 (d3) begins at 00000001, delivery 1 (d1) ended at 00000005: "
          "00000001 to 00000002 used twice",
          "damage: INVENTORY.TXT: delivery 3 (d3) begins at 00000001, delivery 1 (d1) ended at 00000002: "
          "00000001 to 00000002 used twice",
          "warning: delivery 3 (d3) was sent before delivery 2 (d2): SALES.TXT numbers 00000001 to 00000002, "
          "before 00000006 to 00000008; INVENTORY.TXT numbers 00000001 to 00000002, before 00000003 to "
          "00000004; the deliveries are not given in the order they were sent"},
     .status = 1},
    {.label = "a repeat names only the numbers used twice, not those of a gap",
     .deliveries =
         [] {
             std::vector<Delivery> d = {First(), Second(), Third()};
             // The 8 is the number of the second document's first line, so First() holds 1, 2 and
             // 8 to 10, with 3 to 7 missing inside the file.
             d[0].sales = {{"20261103", "00001", 2}, {"20261110", "00002", 3, 8}};
             // Three lines from 2 take 2, 3 and 4. First() holds just the 2; 3 and 4 fall into its
             // gap and must not be named as used twice. The third delivery's 9 and 10 are both
             // held by First().
             d[1].salesFrom = 2;
             return d;
         }(),
     .found = {"damage: d1 VELMORA/SALES.TXT: line 3: number 00000008 follows 00000002: 00000003 to 00000007 "
               "missing",
               "damage: SALES.TXT: delivery 2 (d2) begins at 00000002, delivery 1 (d1) ended at 00000010: "
               "00000002 used twice",
               "damage: SALES.TXT: delivery 3 (d3) begins at 00000009, delivery 1 (d1) ended at 00000010: "
               "00000009 to 00000010 used twice"},
     .status = 1},
    {.label = "numbers past 99999999 without Velmora.dat continue from the delivery before",
     .deliveries =
         [] {
             Delivery before = First();
             // Five lines from here end at 99999999, the last number of eight digits; the
             // inventory's two lines end there as well. The next delivery starts at 100000000 in
             // both files, so the row passes when that step is taken as a plain continuation.
             before.salesFrom = 99999995;
             before.inventoryFrom = 99999998;
             before.optionsFile = false;
             Delivery after = Second();
             after.salesFrom = 100000000;
             after.inventoryFrom = 100000000;
             after.optionsFile = false;
             return std::vector<Delivery>{before, after};
         }(),
     .found =
         {"note: no Velmora.dat in deliveries 1 (d1), 2 (d2): the last numbers are not compared with its "
          "counters"}},
    {.label = "an announced gap is a note",
     .deliveries = Changed(3, [](Delivery& d) { d.salesFrom = 11; }),
     .accept = "# announced by the shop\nJBA-4711 gap SALES.TXT 9 10\n",
     .found = {"note: SALES.TXT: delivery 3 (d3) begins at 00000011, delivery 2 (d2) ended at 00000008: "
               "00000009 to 00000010 missing: announced by the shop (accept.txt:2)"}},
    {.label = "an announced gap of another shop's number is damage",
     .deliveries = Changed(3, [](Delivery& d) { d.salesFrom = 11; }),
     .accept = "VF-0099 gap SALES.TXT 9 10\n",
     .found = {"damage: SALES.TXT: delivery 3 (d3) begins at 00000011, delivery 2 (d2) ended at 00000008: "
               "00000009 to 00000010 missing"},
     .status = 1},
    {.label = "an announced resent document is a note",
     .deliveries = Changed(2,
                           [](Delivery& d) {
                               // The same change as in the row without an announcement, so the
                               // acceptance line alone turns the damage into a note and the status
                               // into 0. That line ends with CR LF and the one of the announced
                               // gap with LF; both must be read.
                               d.sales = {{"20261110", "00002", 3}};
                           }),
     .accept = "JBA-4711 resent 20261110 00002\r\n",
     .found =
         {"note: SALES.TXT: document 00002 of 20261110 of delivery 1 (d1), line 3 to 5, number 00000003 to "
          "00000005, sent again in delivery 2 (d2), line 1 to 3, number 00000006 to 00000008: announced by "
          "the "
          "shop (accept.txt:1)"}},
};
TABLE_ROWS(Check, Histories, kHistoryRows);

// The text report of a command line, and its status.
struct Outcome {
    // The report holds standard output first and the messages after it. A row can therefore look
    // for its text without knowing which stream it went to.
    int status{};
    std::string report{};
};

// Runs the command inside the test process with two temporary files in place of the streams, so a
// crash or failed check in it ends the test itself; the real program is run in a test further
// down.
Outcome RunCommand(const std::vector<std::string>& arguments) {
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    const int status = exportcheck::RunCheckCommand(arguments, out, err);
    std::string report;
    for (FILE* file : {out, err}) {
        // The stream was just written, and C asks for a repositioning before it is read; the
        // rewind also brings the reading back to the first byte. Closing the file afterwards
        // removes it.
        rewind(file);
        char buffer[4096];
        // Appends by count, not as a C string, so a NUL byte in a report would be kept. The loop
        // ends at the first read that returns nothing.
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), file)) > 0;) report.append(buffer, n);
        fclose(file);
    }
    return {status, report};
}

// The first delivery's sales file with its second line replaced.
void SecondSalesLine(const std::string& line) {
    std::string bytes = checktest::SalesText("20261103", "00001", "5901234123457", '+', "00002", "0000000123",
                                             "JBA-4711", "26", "00000001") +
                        checktest::kCrLf + line + checktest::kCrLf +
                        checktest::SalesText("20261103", "00001", "5901234123457", '+', "00002", "0000000123",
                                             "JBA-4711", "26", "00000003") +
                        checktest::kCrLf + "END";
    checktest::WriteBytes("d1/VELMORA/SALES.TXT", bytes);
    // The counters must follow the shortened file: First() had five sales lines and this file has
    // three, while its two inventory lines stay. With the old counter of 5 the check would have a
    // second thing to report.
    checktest::WriteBytes("d1/Velmora.dat", checktest::OptionsBytes("JBA-4711", 0, 3, 2));
}

// Bad input: how it is made, the command line, and what the report says.
struct BadInputRow {
    const char* label{};
    // Has no default that can be called: a row with nothing to prepare must give an empty lambda,
    // since calling an empty std::function throws.
    std::function<void()> make;
    std::vector<std::string> arguments{};
    // Most rows of the table's first part keep this 2, for input that cannot be read. A command
    // line or acceptance file that is wrong sets kCheckUsage, and a file that was read but is
    // damaged sets 1.
    int status = 2;
    std::string said{};  // a part of the report
};
PRINTS_LABEL(BadInputRow)

class BadInput : public ::testing::TestWithParam<BadInputRow> {};

TEST_P(BadInput, IsNamedWithItsFileAndLine) {
    const BadInputRow& row = GetParam();
    checktest::ScratchFolder scratch(test::TestNameOf(row.label));
    // The sound delivery is written before make runs, because several rows overwrite one of its
    // files or count on d1 as the good folder beside a bad one.
    checktest::WriteDelivery(First());
    row.make();
    const Outcome outcome = RunCommand(row.arguments);
    EXPECT_EQ(outcome.status, row.status) << outcome.report;
    // A search for a part, so a row pins just the message it is about and the rest of the report
    // may change. An empty text would be found in every report.
    EXPECT_NE(outcome.report.find(row.said), std::string::npos) << outcome.report;
}

// Widened before the shift: 2 shifted by 30 is 2147483648, one more than a signed 32-bit int can
// hold.
constexpr uintmax_t kTwoGigabytes = uintmax_t{2} << 30;

// Several rows pin text with its line breaks, which fixes where a message stands in the report as
// well as its words. The row with d1 damaged and a missing folder expects 2, so unreadable input
// outweighs damage in the status.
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
TABLE_ROWS(Check, BadInput, kBadInputRows);

TEST(Check, LongLineIsTheOnlyProblemAndTheNumbersGoOnPastIt) {
    checktest::ScratchFolder scratch("long_line_only");
    checktest::WriteDelivery(First());
    SecondSalesLine(std::string(100000, '7'));
    const Outcome outcome = RunCommand({"d1"});
    // The count is the point: the line that is skipped stands for number 2, and the next one
    // carries 3. If the check took the skipped number as missing, or found the counters off, the
    // report would tell of more than one problem.
    EXPECT_NE(outcome.report.find("result: damaged, 1 problem\n"), std::string::npos) << outcome.report;
}

// The deliveries of the golden reports: a document sent again, a gap, an
// inventory-only delivery without Velmora.dat with Polish letters in its JBA number
// (which changes), and a damaged second line.
void WriteGoldenDeliveries() {
    Delivery second = Second();
    // Document 00002 of 20261110 is First()'s as well, there with three lines and here with one,
    // so it counts as sent again though its length differs.
    second.sales = {{"20261110", "00002", 1}, {"20261115", "00003", 2}};
    // First() ended at 5, so starting at 7 leaves number 6 missing.
    second.salesFrom = 7;
    Delivery third = Third();
    third.noSales = true;
    third.sales.clear();
    third.optionsFile = false;
    // These two bytes are not ASCII, and as separate escapes they reach the files unchanged. The
    // reports have to turn them into text, which the golden files then pin.
    third.jba = "JBA-\x9C\x92";  // Mazovia Ł ł
    for (const Delivery& delivery : {First(), second, third}) checktest::WriteDelivery(delivery);
    std::ifstream in("d1/VELMORA/SALES.TXT", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.replace(bytes.find("0000000123", bytes.find("\r\n")), 10, "00000001x3");
    checktest::WriteBytes("d1/VELMORA/SALES.TXT", bytes);
}

// The JSON and CSV reports against their golden files (VELMORA_CHECK_UPDATE_GOLDEN=1
// writes them anew).
struct GoldenRow {
    // Two rows may share a golden file: --json and --format json are both held against
    // history.json, so they must give the same bytes.
    const char* label{};
    std::vector<std::string> arguments{};
    const char* golden{};
};
PRINTS_LABEL(GoldenRow)

class GoldenReports : public ::testing::TestWithParam<GoldenRow> {};

TEST_P(GoldenReports, MatchTheGoldenFile) {
    const GoldenRow& row = GetParam();
    checktest::ScratchFolder scratch(test::TestNameOf(row.label));
    WriteGoldenDeliveries();
    const Outcome outcome = RunCommand(row.arguments);
    // The deliveries are damaged but readable, so the status is 1 whatever the format.
    EXPECT_EQ(outcome.status, 1);
    const std::string golden = std::string(VELMORA_CHECK_GOLDEN_DIR) + "/" + row.golden;
    // The variable's presence counts, not its value, so setting it to 0 also writes the files. The
    // test then reads back what it has just written and passes, so the new files have to be looked
    // at by hand.
    if (std::getenv("VELMORA_CHECK_UPDATE_GOLDEN") != nullptr) {
        // The stream is a temporary that is closed at the end of this statement, so the file is
        // complete before it is opened for reading below.
        std::ofstream(golden, std::ios::binary) << outcome.report;
    }
    std::ifstream in(golden, std::ios::binary);
    // The extra parentheses around the first iterator are needed; without them the line would
    // declare a function instead of a string.
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The report includes the messages, so a warning on standard error would also make this
    // comparison fail.
    EXPECT_EQ(outcome.report, expected);
}

const GoldenRow kGoldenRows[] = {
    {.label = "json", .arguments = {"--json", "d1", "d2", "d3"}, .golden = "history.json"},
    {.label = "format json is json",
     .arguments = {"--format", "json", "d1", "d2", "d3"},
     .golden = "history.json"},
    {.label = "csv", .arguments = {"--format", "csv", "d1", "d2", "d3"}, .golden = "history.csv"},
};
TABLE_ROWS(Check, GoldenReports, kGoldenRows);

// Every CSV row has the header's width, whatever the text holds (quotes, commas).
TEST(Check, CsvRowsAreOfOneWidth) {
    checktest::ScratchFolder scratch("csv_width");
    WriteGoldenDeliveries();
    // Puts quotes and a comma into a data line that cannot be read as an inventory line, so that
    // the text of a file, and not just the check's own words, has a chance to break the columns.
    checktest::WriteBytes("d2/VELMORA/INVENTORY.TXT", "R   \"quoted\", and a comma\r\nEND");
    const Outcome outcome = RunCommand({"--format", "csv", "d1", "d2", "d3"});
    size_t rows = 0;
    for (size_t at = 0; at < outcome.report.size();) {
        const size_t end = outcome.report.find("\r\n", at);
        // The last row must end with CR LF too. Rows are cut at the first CR LF without regard to
        // quotes, so a field that held a line break would show up as a row of the wrong width.
        ASSERT_NE(end, std::string::npos);
        // Fields: quoted, their quotes doubled, separated by commas.
        size_t fields = 1;
        bool quoted = false;
        for (size_t i = at; i < end; ++i) {
            // A doubled quote switches the state twice and leaves it as it was. In "a ""b"", c"
            // the comma is met inside the quotes, and the row counts as one field.
            if (outcome.report[i] == '"') quoted = !quoted;
            if (outcome.report[i] == ',' && !quoted) ++fields;
        }
        // The header line goes through the same count, so it is held to the list of columns as
        // well.
        EXPECT_EQ(fields, exportcheck::kCsvColumns.size()) << outcome.report.substr(at, end - at);
        ++rows;
        at = end + 2;
    }
    // Without this a report that is empty, or holds little more than its header, would pass the
    // loop above.
    EXPECT_GT(rows, 3u);
}

// The program itself: its exit status for an undamaged, a damaged and an unreadable
// delivery.
TEST(Check, ProgramExitsWithTheStatusOfTheCheck) {
    checktest::ScratchFolder scratch("program");
    checktest::WriteDelivery(First());
    Delivery gap = Second();
    // First() ended at 5, so the sales numbers 6 to 8 are missing. The inventory numbers still
    // follow on, and the gap is the damage that the second run is to report.
    gap.salesFrom = 9;
    checktest::WriteDelivery(gap);
    const std::string program = VELMORA_CHECK_PROGRAM;
    // The program is started by the shell in the scratch folder, which it inherits as current
    // directory, so the short names work there too. A run that did not end by a normal exit gives
    // -1, which none of the expected statuses equals.
    auto status = [&](const std::string& arguments) {
        const int raw = std::system((program + " " + arguments + " >/dev/null 2>&1").c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    EXPECT_EQ(status("d1"), 0);
    EXPECT_EQ(status("d1 d2"), 1);
    EXPECT_EQ(status("--format csv d1 d2"), 1);
    EXPECT_EQ(status("--json d1 nowhere"), 2);
}

}  // namespace

namespace {

// Damaged copies of a clean delivery, made at random from a seed: the check ends with
// one of its statuses and all three reports, whatever the bytes; a NUL byte anywhere
// makes the file unreadable, a CR taken from a line end makes it damaged.
TEST(Check, RandomlyDamagedFilesAreReportedWithoutFault) {
    checktest::ScratchFolder scratch("random");
    checktest::WriteDelivery(First());
    const std::string path = "d1/VELMORA/SALES.TXT";
    std::ifstream in(path, std::ios::binary);
    const std::string clean((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fixed seed makes the same build go through the same rounds each time, so a failure told
    // by its round and kind can be repeated. A draw added or removed changes the rounds after it.
    std::mt19937 random(20261218);
    for (int round = 0; round < 400; ++round) {
        // Each round starts from the clean bytes, so damage does not pile up and a failure comes
        // from one change.
        std::string bytes = clean;
        const int kind = static_cast<int>(random() % 6);
        // A position within the file, from 0 to its size less one; the file must not be empty, as
        // the remainder by 0 is undefined.
        const size_t at = random() % bytes.size();
        // Changed below only where the kind of damage settles the status. The other kinds may
        // leave the file readable, damaged or even as it was.
        int expected = -1;  // any status
        switch (kind) {
            case 0:  // one byte changed to any other but NUL
                // The remainder is 0 to 254, so the byte is 1 to 255 and not NUL, which would make
                // the file unreadable. The draw can hit the byte already there, which is one
                // reason why no status is expected.
                bytes[at] = static_cast<char>(1 + random() % 255);
                break;
            case 1:  // one byte taken out
                bytes.erase(at, 1);
                break;
            case 2:  // a run of bytes put in
                bytes.insert(at, std::string(1 + random() % 300, static_cast<char>(1 + random() % 255)));
                break;
            case 3:  // the file cut short
                // Cuts off at least one byte, and with a position of 0 leaves an empty file.
                bytes.resize(at);
                break;
            case 4:  // a NUL byte
                bytes[at] = '\0';
                expected = exportcheck::kCheckUnreadable;
                break;
            default: {  // the CR of a line end taken out
                size_t cr = bytes.find("\r\n", at);
                // When no line end follows the chosen position, as in the file's closing text, the
                // first one of the file is taken. One has to exist, since erase throws on a
                // position that was not found.
                if (cr == std::string::npos) cr = bytes.find("\r\n");
                bytes.erase(cr, 1);
                expected = exportcheck::kCheckDamaged;
                break;
            }
        }
        checktest::WriteBytes(path, bytes);
        // The folder is given twice, so the rounds also take the path on which a repeated folder
        // is refused. That refusal makes the whole result unreadable, which is why the status
        // below is taken from the first delivery and not from the result.
        const CheckResult result = exportcheck::CheckDeliveries({"d1", "d1"});
        const int status = result.deliveries[0].Status();
        EXPECT_TRUE(status >= 0 && status <= 2) << "round " << round;
        if (expected >= 0) {
            EXPECT_EQ(status, expected) << "round " << round << ", kind " << kind;
        }
        FILE* out = tmpfile();
        exportcheck::PrintText(result, out);
        exportcheck::PrintJson(result, out);
        exportcheck::PrintCsv(result, out);
        // The three reports go into one file, so this shows that something was written, not that
        // each of them is right. The main point is that printing gets through whatever bytes the
        // sentences quote.
        EXPECT_GT(ftell(out), 0) << "round " << round;
        fclose(out);
    }
}

}  // namespace
