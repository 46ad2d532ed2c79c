// velmora-check across a shop's deliveries: each set of deliveries shows its findings
// and nothing else, what the shop announced included.
#include "tools/check/history_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "check_fixture.h"
#include "contracts/polish_letters.h"
#include "tests/support/table_rows.h"
#include "tools/check/shop_check.h"

namespace {

using checktest::Delivery;
using checktest::First;
using checktest::Second;
using checktest::Third;
using exportcheck::CheckResult;
using exportcheck::Finding;

// Gives the opening word of a finding's text by its severity; anything that is neither damage nor
// a warning reads as a note. Found asks here for all kinds but unreadable, which gets a word of
// its own.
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
    // The order of the list matters, as the test compares it entry by entry: first the findings of
    // each delivery, in the order of the result, then those across the deliveries. A row of
    // kHistoryRows must list its expected texts in that same order.
    std::vector<std::string> found;
    for (const exportcheck::DeliveryResult& delivery : result.deliveries) {
        for (const Finding* finding : delivery.AllFindings()) {
            // This filter stands in the loop over single deliveries alone; a finding of this kind
            // in result.history would still be listed and fail the row.
            if (finding->kind == exportcheck::Kind::firstNumber) continue;
            // The folder always comes first and the file only where the finding has one: "d2
            // VELMORA/SALES.TXT: " for a finding in a file, "d2: " for one on the delivery as a
            // whole.
            std::string where = delivery.folder + (finding->file.empty() ? "" : " " + finding->file) + ": ";
            if (finding->line > 0) where += "line " + std::to_string(finding->line) + ": ";
            // The kind is looked at before the severity, so a file that cannot be read shows as
            // "unreadable: " whatever its severity is. The folders are handed to Sentence so that
            // it can put the name after a delivery's number, as in "delivery 2 (d2)".
            found.push_back(
                (finding->kind == exportcheck::Kind::unreadable ? "unreadable: " : SeverityWord(*finding)) +
                where + exportcheck::Sentence(*finding, result.folders));
        }
    }
    // These findings concern more than one delivery, so no folder stands before them; the sentence
    // names the deliveries itself. One without a file, such as a changed JBA number, begins right
    // after the severity.
    for (const Finding& finding : result.history) {
        found.push_back(SeverityWord(finding) + (finding.file.empty() ? "" : finding.file + ": ") +
                        exportcheck::Sentence(finding, result.folders));
    }
    return found;
}

// The three deliveries, one of them changed.
std::vector<Delivery> Changed(int which, const std::function<void(Delivery&)>& change) {
    // Each call builds the three deliveries anew, so a change made for one row never reaches
    // another row.
    std::vector<Delivery> deliveries = {First(), Second(), Third()};
    // Deliveries are counted from 1 here, as in the findings' sentences: which must be 1, 2 or 3,
    // and Changed(3, ...) changes deliveries[2], the one written to d3.
    change(deliveries[static_cast<size_t>(which - 1)]);
    return deliveries;
}

// A set of deliveries: what is written, the order in which the folders are given
// (empty: as written), an acceptance file's text (none when empty), and everything the
// check finds.
struct HistoryRow {
    // The rows name these fields with designated initializers, which C++ requires in the order of
    // declaration, so moving a field here means reordering the rows too. The label also names the
    // scratch folder of the test.
    const char* label{};
    std::vector<Delivery> deliveries{};
    // When this is not empty it replaces the whole list of folders: a delivery that is written but
    // not named here is not checked.
    std::vector<std::string> given{};
    std::string accept{};
    // The complete expected output. A row that leaves it empty claims that the check finds nothing
    // beyond the note on a file's first number.
    std::vector<std::string> found{};
    // Stays 0 where the check finds nothing worse than warnings and notes. Rows with damage expect
    // 1, and the row with an unreadable file expects kCheckUnreadable although it holds damage
    // too.
    int status = 0;
    // For faults that the fields of a Delivery do not express, such as a cut last line or a NUL
    // byte: it edits the bytes on disk.
    std::function<void()> damage{};  // changes the written files, where set
};
PRINTS_LABEL(HistoryRow)

class Histories : public ::testing::TestWithParam<HistoryRow> {};

// Takes one row from its deliveries to the check's result: writes the files, damages them where
// the row says so, reads the acceptance file, runs the check and compares both the texts and the
// status.
TEST_P(Histories, ShowTheirFindingsAndNothingElse) {
    const HistoryRow& row = GetParam();
    // The rows use relative paths such as "d2/VELMORA/SALES.TXT" and "accept.txt", so the scratch
    // folder is made before the first file is written and kept until the test ends.
    checktest::ScratchFolder scratch(test::TestNameOf(row.label));
    std::vector<std::string> folders = row.given;
    for (const Delivery& delivery : row.deliveries) {
        checktest::WriteDelivery(delivery);
        // Without an order of its own, a row is checked in the order in which its deliveries are
        // written.
        if (row.given.empty()) folders.push_back(delivery.folder);
    }
    // Must follow the writing of all deliveries, as it changes files that have to exist by then,
    // and come before the check reads them.
    if (row.damage) row.damage();
    // Stays as constructed, with nothing announced, when the row has no acceptance text.
    exportcheck::Acceptance acceptance;
    if (!row.accept.empty()) {
        checktest::WriteBytes("accept.txt", row.accept);
        std::string error;
        // A row whose acceptance text is refused stops here with the reader's message, rather than
        // going on to compare findings made without the announcement.
        ASSERT_TRUE(exportcheck::ReadAcceptance("accept.txt", &acceptance, &error)) << error;
    }
    const CheckResult result = exportcheck::CheckDeliveries(folders, acceptance);
    // Both comparisons are EXPECTs, so a row with wrong findings still reports whether its status
    // was right.
    EXPECT_EQ(Found(result), row.found);
    EXPECT_EQ(result.Status(), row.status);
}

// A written file's bytes, and the file changed by `change`.
std::string Bytes(const std::string& path) {
    // Binary mode keeps the CR LF line ends and the Mazovia bytes as they are on disk; offsets
    // such as 2 * 115 in the rows count on that. A file that cannot be opened gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void ChangeFile(const std::string& path, const std::function<void(std::string&)>& change) {
    // The whole file is in memory and its stream closed before the same path is written again, so
    // the change may lengthen or shorten the text freely.
    std::string bytes = Bytes(path);
    change(bytes);
    checktest::WriteBytes(path, bytes);
}

// The Mazovia letters of a text in another code page, as a transfer that re-saves a
// file gives them.
std::string Converted(const std::string& text, bool utf8) {
    // Works byte by byte, as each Mazovia letter is one byte. Windows-1250 keeps the length of a
    // line, while UTF-8 makes each Polish letter two bytes: "Łódź-7" grows from 6 bytes to 9.
    std::string out;
    for (char c : text) {
        // The cast matters where char is signed: the letters lie above 0x7F and would arrive as
        // negative numbers. A null result means that the byte is no Polish letter, and it is
        // copied unchanged.
        const codepage::PolishLetter* letter = codepage::FromMazovia(static_cast<unsigned char>(c));
        if (letter == nullptr) {
            out += c;
        } else if (utf8) {
            out += letter->utf8;
        } else {
            out += static_cast<char>(letter->windows1250);
        }
    }
    return out;
}

// The three deliveries of a shop whose JBA number has Polish letters (Mazovia), by
// default "Łódź-7".
std::vector<Delivery> PolishShop(const std::string& jba =
                                     "\x9C\xA2"
                                     "d\xA6-7") {
    // The default's literal is broken before the "d" because that is a hex digit, which the escape
    // \xA2 would otherwise swallow.
    std::vector<Delivery> deliveries = {First(), Second(), Third()};
    // All three get the same number, so that no finding on a changed JBA number joins those that a
    // row expects.
    for (Delivery& delivery : deliveries) delivery.jba = jba;
    return deliveries;
}

// The second delivery's export files re-saved in UTF-8 or Windows-1250.
void SecondResaved(bool utf8) {
    // Velmora.dat is left as written, so its JBA number stays in Mazovia and can be held against
    // the converted one. The paths fit a delivery whose files lie in the VELMORA folder, not one
    // marked direct.
    for (const char* file : {"d2/VELMORA/SALES.TXT", "d2/VELMORA/INVENTORY.TXT"})
        ChangeFile(file, [&](std::string& b) { b = Converted(b, utf8); });
}

// What the check finds in those files: one finding each, at the first letter's column.
std::vector<std::string> ResavedFound(const std::string& what, int salesColumn, int inventoryColumn) {
    // The text decides the ending of the sentence as well, so the UTF-8 rows must pass exactly
    // "UTF-8 text"; anything else gets the ending for a foreign code page.
    const bool utf8 = what == "UTF-8 text";
    std::vector<std::string> found;
    // The 3 and 2 are the lines of the second delivery's two files, all of which carry the JBA
    // number. std::tuple deduces const char* for both names, so the two entries have one type in
    // spite of their different lengths.
    for (const auto& [file, column, lines] :
         {std::tuple{"SALES.TXT", salesColumn, 3}, std::tuple{"INVENTORY.TXT", inventoryColumn, 2}}) {
        // The column is the first byte that gives the conversion away. The number begins at column
        // 84 of SALES.TXT, but the Ł of "Łódź-7" in Windows-1250 is the byte of Mazovia's Ó, so
        // that row expects 85, the ó after it.
        found.push_back("damage: d2 VELMORA/" + std::string(file) + ": line 1: " + what + " at column " +
                        std::to_string(column) + ", in " + std::to_string(lines) + " line(s) of the file" +
                        (utf8
                             ? ": the file was converted from the host's code page (Mazovia) on its way"
                             : ", not of the host's code page (Mazovia): the file was converted on its way"));
    }
    return found;
}

// Another shop's delivery, with the same documents as the first.
Delivery OtherShop() {
    // The folder must differ from d1, or the files of the two deliveries would be written over
    // each other. Numbers, dates and documents stay those of First, which is what lets its row
    // show that equal documents of two shops are not taken for resent ones.
    Delivery other = First();
    other.folder = "x";
    other.jba = "VF-0099";
    return other;
}

// To trace a row, start from the unchanged deliveries: the first holds sales numbers 1 to 5 and
// inventory 1 to 2, the second 6 to 8 and 3 to 4, and the third goes on at 9 and 5. A change that
// moves the end of one delivery also moves what the next is measured against, so many rows adjust
// a second value to keep other findings away.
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
                               // Beginning at 4 repeats the first delivery's numbers 4 and 5.
                               d.salesFrom = 4;
                               // Two more lines make five, numbers 4 to 8, so the third delivery
                               // still continues at 9. Without them the second would end at 6 and
                               // a gap of 7 to 8 would be found as well.
                               d.sales.push_back({"20261121", "00006", 2});
                           }),
     .found = {"damage: SALES.TXT: delivery 2 (d2) begins at 00000004, delivery 1 (d1) ended at 00000005: "
               "00000004 to 00000005 used twice"},
     .status = 1},
    {.label = "document resent under new numbers",
     .deliveries = Changed(2,
                           [](Delivery& d) {
                               // The same date and document number as the first delivery's last
                               // document, under the numbers 6 to 8. Its three lines equal the
                               // three they replace, so the numbering stays whole and the resent
                               // document is the one finding.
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
                               // The period begins on 20261110, the day on which the first
                               // delivery's ends: one shared day is already an overlap. Document
                               // 00009 is new, so nothing counts as resent, and the three lines
                               // keep the numbers 6 to 8.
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
                 second.noSales = true;
                 second.sales.clear();
             });
             // The second delivery now uses no sales numbers, so the third has to take up at 6,
             // right after the first delivery's 5. Inventory numbering is untouched and still goes
             // on at 5.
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
             // With the file missing everywhere, the expected result is one note that lists all
             // three deliveries, not three notes.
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
                               // The third delivery's two lines in each file become numbers 1 and
                               // 2, which the first already holds. By its numbers it also belongs
                               // before the second, hence the warning on the order; no gap is
                               // expected.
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
             // The fourth value of the second document is the number at which it begins: the file
             // holds 1, 2, then 8 to 10, with 3 to 7 missing inside it.
             d[0].sales = {{"20261103", "00001", 2}, {"20261110", "00002", 3, 8}};
             // Three lines from 2 give 2 to 4. Of these the first delivery holds just 2, so 3 and
             // 4 must not be named as used twice although it ends at 10. The third delivery's 9
             // and 10 do repeat numbers.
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
             // Five sales lines from here end at 99999999, and so do two inventory lines from
             // 99999998; the next delivery then begins both files with the first number of nine
             // digits.
             before.salesFrom = 99999995;
             before.inventoryFrom = 99999998;
             before.optionsFile = false;
             Delivery after = Second();
             after.salesFrom = 100000000;
             after.inventoryFrom = 100000000;
             // Neither delivery has the counters of Velmora.dat, so the delivery before is what
             // shows that 100000000 is the next number.
             after.optionsFile = false;
             return std::vector<Delivery>{before, after};
         }(),
     .found =
         {"note: no Velmora.dat in deliveries 1 (d1), 2 (d2): the last numbers are not compared with its "
          "counters"}},
    // Its one line reads as 10000000 and a JBA number "2JBA-4711" as well: the number
    // that continues the delivery before decides.
    {.label = "a one-line file past 99999999 alone in its delivery continues the one before",
     .deliveries =
         [] {
             Delivery before = First();
             before.inventoryFrom = 99999999;
             // Three lines from 99999999 give 99999999, 100000000 and 100000001, so the number
             // that continues them is 100000002.
             before.inventoryLines = 3;
             Delivery after = Second();
             after.noSales = true;
             after.sales.clear();
             after.inventoryFrom = 100000002;
             after.inventoryLines = 1;
             // Takes away the delivery's own Velmora.dat, leaving the numbers of the delivery
             // before to settle how the line is read.
             after.optionsFile = false;
             return std::vector<Delivery>{before, after};
         }(),
     .found =
         {"note: d2: no SALES.TXT: an inventory-only delivery",
          "note: no Velmora.dat in delivery 2 (d2): the last numbers are not compared with its counters"}},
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
                               // The same resent document as in the row without an announcement.
                               // Here the acceptance line names its date and number, so the damage
                               // becomes a note and the status stays 0; the line ends in CR LF,
                               // which must not hinder the match.
                               d.sales = {{"20261110", "00002", 3}};
                           }),
     .accept = "JBA-4711 resent 20261110 00002\r\n",
     .found =
         {"note: SALES.TXT: document 00002 of 20261110 of delivery 1 (d1), line 3 to 5, number 00000003 to "
          "00000005, sent again in delivery 2 (d2), line 1 to 3, number 00000006 to 00000008: announced by "
          "the "
          "shop (accept.txt:1)"}},
    {.label = "an overlong first line carries its number into the history",
     .deliveries = {First(), Second(), Third()},
     .found =
         {"damage: d2 VELMORA/SALES.TXT: line 1: is 5000 characters long; no line of the module is longer "
          "than 4096: not read"},
     .status = 1,
     .damage =
         [] {
             ChangeFile("d2/VELMORA/SALES.TXT",
                        [](std::string& b) { b.replace(0, b.find('\r'), std::string(5000, '7')); });
         }},
    {.label = "a last line cut after its CR leaves the next delivery's numbers their own",
     .deliveries = {First(), Second(), Third()},
     .found = {"damage: d1 VELMORA/SALES.TXT: line 5: has no line end, and END is missing after it"},
     .status = 1,
     .damage = [] { ChangeFile("d1/VELMORA/SALES.TXT", [](std::string& b) { b.resize(b.size() - 4); }); }},
    {.label = "numbers used twice are counted from a damaged first line",
     .deliveries = Changed(2, [](Delivery& d) { d.salesFrom = 4; }),
     .found = {"damage: d2 VELMORA/SALES.TXT: line 1: document date \"20261340\" is not a date YYYYMMDD",
               "damage: SALES.TXT: delivery 2 (d2) begins at 00000004, delivery 1 (d1) ended at 00000005: "
               "00000004 to 00000005 used twice",
               "damage: SALES.TXT: delivery 3 (d3) begins at 00000009, delivery 2 (d2) ended at 00000006: "
               "00000007 to 00000008 missing"},
     .status = 1,
     .damage =
         [] { ChangeFile("d2/VELMORA/SALES.TXT", [](std::string& b) { b.replace(4, 8, "20261340"); }); }},
    {.label = "a document in two runs of one file is not sent again by its own delivery",
     .deliveries =
         [] {
             std::vector<Delivery> d = {First(), Second(), Third()};
             // Document 00001 stands in two runs with 00002 between them, five lines with the
             // numbers 1 to 5. The second run must not be reported as the first one sent again.
             d[0].sales = {{"20261103", "00001", 2}, {"20261104", "00002", 1}, {"20261103", "00001", 2}};
             // Begins on 20261104, the last day of the first delivery, which gives the one
             // expected warning; document 00009 is not among the first delivery's.
             d[1].sales = {{"20261104", "00009", 1}, {"20261115", "00003", 2}};
             d[1].salesFrom = 6;
             d[2].salesFrom = 9;
             return d;
         }(),
     .found =
         {"warning: SALES.TXT: the periods overlap: delivery 1 (d1) 20261103 to 20261104, delivery 2 (d2) "
          "20261104 to 20261115"}},
    {.label = "a document sent again in two runs of one file is one document",
     .deliveries =
         Changed(2,
                 [](Delivery& d) {
                     d.sales = {{"20261110", "00002", 1}, {"20261111", "00007", 1}, {"20261110", "00002", 1}};
                 }),
     .found =
         {"damage: SALES.TXT: document 00002 of 20261110 of delivery 1 (d1), line 3 to 5, number 00000003 "
          "to 00000005, sent again in delivery 2 (d2), line 1, number 00000006"},
     .status = 1},
    {.label = "a delivery re-saved in Windows-1250 is one finding per file",
     .deliveries = PolishShop(),
     .found = ResavedFound("Polish letters of Windows-1250", 85, 71),
     .status = 1,
     .damage = [] { SecondResaved(false); }},
    // "łódÓŚ-01": in Windows-1250 its "ÓŚ" is a valid UTF-8 pair.
    {.label = "a JBA number re-saved in Windows-1250 that holds a UTF-8 pair is one finding per file",
     .deliveries = PolishShop("\x92\xA2"
                              "d\xA3\x98-01"),
     .found = ResavedFound("Polish letters of Windows-1250", 84, 70),
     .status = 1,
     .damage = [] { SecondResaved(false); }},
    // "ĄŁ-1": both letters in Windows-1250 are letters of Mazovia too (Ń, Ó); Velmora.dat's
    // JBA number tells.
    {.label = "a JBA number re-saved in Windows-1250 with letters of both code pages is one finding per file",
     .deliveries = PolishShop("\x8F\x9C-1"),
     .found = ResavedFound("Polish letters of Windows-1250", 84, 70),
     .status = 1,
     .damage = [] { SecondResaved(false); }},
    {.label = "a delivery re-saved in UTF-8 is one finding per file",
     .deliveries = PolishShop(),
     .found = ResavedFound("UTF-8 text", 84, 70),
     .status = 1,
     .damage = [] { SecondResaved(true); }},
    // The sales file of the second delivery cannot be read, and its lines carry another
    // JBA number: it is left out of every comparison, the JBA numbers' included, and
    // the note on it stays with its delivery.
    {.label = "a file left out is named with its delivery and compared with nothing",
     .deliveries = Changed(2,
                           [](Delivery& d) {
                               d.inventoryJba = "JBA-4711";
                               // Gives the sales lines another shop's number while the inventory
                               // keeps JBA-4711. Were the unreadable file still compared, a
                               // finding on mixed or changed JBA numbers would appear.
                               d.jba = "VF-0099";
                           }),
     .found =
         {"unreadable: d2 VELMORA/SALES.TXT: cannot be read: line 3, column 1: a NUL byte, which no export "
          "line holds (a binary file?)",
          "note: d2 VELMORA/SALES.TXT: cannot be read: left out of the comparisons",
          "damage: SALES.TXT: delivery 3 (d3) begins at 00000009, delivery 1 (d1) ended at 00000005: "
          "00000006 to 00000008 missing"},
     .status = exportcheck::kCheckUnreadable,
     .damage =
         [] {
             ChangeFile("d2/VELMORA/SALES.TXT",
                        [](std::string& b) { b.insert(2 * 115, std::string(1, '\0')); });
             // Writes Velmora.dat with JBA-4711, so that SALES.TXT alone carries the other number.
             // The 8 and 4 are the last sales and inventory numbers of the second delivery. With
             // its sales left out, the third's 9 is measured against the first's 5, and 6 to 8
             // count as missing.
             checktest::WriteBytes("d2/Velmora.dat", checktest::OptionsBytes("JBA-4711", 0, 8, 4));
         }},
    {.label = "an announced gap with a comment after it",
     .deliveries = Changed(3, [](Delivery& d) { d.salesFrom = 11; }),
     .accept = "JBA-4711 gap SALES.TXT 9 10  # two runs lost to a full disk\n",
     .found = {"note: SALES.TXT: delivery 3 (d3) begins at 00000011, delivery 2 (d2) ended at 00000008: "
               "00000009 to 00000010 missing: announced by the shop (accept.txt:1)"}},
    {.label = "an announced gap of the empty JBA number",
     .deliveries =
         [] {
             std::vector<Delivery> d = Changed(3, [](Delivery& third) { third.salesFrom = 11; });
             // All three deliveries share the empty number, so none differs from the next; the
             // acceptance line writes it as a pair of quotes, which keeps the number's place
             // before "gap".
             for (Delivery& delivery : d) delivery.jba = "";
             return d;
         }(),
     .accept = "\"\" gap SALES.TXT 9 10\n",
     .found = {"note: SALES.TXT: delivery 3 (d3) begins at 00000011, delivery 2 (d2) ended at 00000008: "
               "00000009 to 00000010 missing: announced by the shop (accept.txt:1)"}},
};
TABLE_ROWS(HistoryCheck, Histories, kHistoryRows);

}  // namespace
