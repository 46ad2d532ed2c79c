// velmora-check across a shop's deliveries: each set of deliveries shows its findings
// and nothing else, what the shop announced included.
#include "tools/check/history_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "check_fixture.h"
#include "tests/support/table_rows.h"
#include "tools/check/shop_check.h"

namespace {

using checktest::Delivery;
using checktest::First;
using checktest::Second;
using checktest::Third;
using exportcheck::CheckResult;
using exportcheck::Finding;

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
    std::vector<std::string> found;
    for (const exportcheck::DeliveryResult& delivery : result.deliveries) {
        for (const Finding* finding : delivery.AllFindings()) {
            if (finding->kind == exportcheck::Kind::firstNumber) continue;
            std::string where = delivery.folder + (finding->file.empty() ? "" : " " + finding->file) + ": ";
            if (finding->line > 0) where += "line " + std::to_string(finding->line) + ": ";
            found.push_back(
                (finding->kind == exportcheck::Kind::unreadable ? "unreadable: " : SeverityWord(*finding)) +
                where + exportcheck::Sentence(*finding, result.folders));
        }
    }
    for (const Finding& finding : result.history) {
        found.push_back(SeverityWord(finding) + (finding.file.empty() ? "" : finding.file + ": ") +
                        exportcheck::Sentence(finding, result.folders));
    }
    return found;
}

// The three deliveries, one of them changed.
std::vector<Delivery> Changed(int which, const std::function<void(Delivery&)>& change) {
    std::vector<Delivery> deliveries = {First(), Second(), Third()};
    change(deliveries[static_cast<size_t>(which - 1)]);
    return deliveries;
}

// A set of deliveries: what is written, the order in which the folders are given
// (empty: as written), an acceptance file's text (none when empty), and everything the
// check finds.
struct HistoryRow {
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
    checktest::ScratchFolder scratch(test::TestNameOf(row.label));
    std::vector<std::string> folders = row.given;
    for (const Delivery& delivery : row.deliveries) {
        checktest::WriteDelivery(delivery);
        if (row.given.empty()) folders.push_back(delivery.folder);
    }
    exportcheck::Acceptance acceptance;
    if (!row.accept.empty()) {
        checktest::WriteBytes("accept.txt", row.accept);
        std::string error;
        ASSERT_TRUE(exportcheck::ReadAcceptance("accept.txt", &acceptance, &error)) << error;
    }
    const CheckResult result = exportcheck::CheckDeliveries(folders, acceptance);
    EXPECT_EQ(Found(result), row.found);
    EXPECT_EQ(result.Status(), row.status);
}

// Another shop's delivery, with the same documents as the first.
Delivery OtherShop() {
    Delivery other = First();
    other.folder = "x";
    other.jba = "VF-0099";
    return other;
}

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
                               d.salesFrom = 4;
                               d.sales.push_back({"20261121", "00006", 2});
                           }),
     .found = {"damage: SALES.TXT: delivery 2 (d2) begins at 00000004, delivery 1 (d1) ended at 00000005: "
               "00000004 to 00000005 used twice"},
     .status = 1},
    {.label = "document resent under new numbers",
     .deliveries = Changed(2,
                           [](Delivery& d) {
                               d.sales = {{"20261110", "00002", 3}};
                           }),
     .found =
         {"damage: SALES.TXT: 1 document(s) of delivery 1 (d1) sent again in delivery 2 (d2): 00002 of "
          "20261110 (lines 3 to 5, numbers 00000003 to 00000005; again lines 1 to 3, numbers 00000006 to "
          "00000008)"},
     .status = 1},
    {.label = "a month resent is one finding naming its documents",
     .deliveries = Changed(3, [](Delivery& d) { d.sales = Second().sales; }),
     .found =
         {"damage: SALES.TXT: 2 document(s) of delivery 2 (d2) sent again in delivery 3 (d3): 00003 of "
          "20261115 (lines 1 to 2, numbers 00000006 to 00000007; again lines 1 to 2, numbers 00000009 to "
          "00000010), 00004 of 20261120 (line 3, number 00000008; again line 3, number 00000011)"},
     .status = 1},
    {.label = "overlapping periods",
     .deliveries = Changed(2,
                           [](Delivery& d) {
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
             d[0].sales = {{"20261103", "00001", 2}, {"20261110", "00002", 3, 8}};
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
                               d.sales = {{"20261110", "00002", 3}};
                           }),
     .accept = "JBA-4711 resent 20261110 00002\r\n",
     .found =
         {"note: SALES.TXT: 1 document(s) of delivery 1 (d1) sent again in delivery 2 (d2): 00002 of "
          "20261110 "
          "(lines 3 to 5, numbers 00000003 to 00000005; again lines 1 to 3, numbers 00000006 to 00000008): "
          "announced by the shop (accept.txt:1)"}},
};
TABLE_ROWS(HistoryCheck, Histories, kHistoryRows);

}  // namespace
