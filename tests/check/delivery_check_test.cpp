// velmora-check over a shop's deliveries: each set of deliveries shows one finding and
// nothing else; bad input is named with its file and line; the JSON report is pinned
// by a golden file; the program's exit statuses.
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

#include "check_fixture.h"
#include "tools/check/check_report.h"
#include "tools/check/export_check.h"

namespace {

namespace fs = std::filesystem;
using checktest::Delivery;
using checktest::Document;
using exportcheck::CheckResult;

// Everything a check found beyond the routine: problems, notes and the findings across
// the deliveries, as "damage: ...", "warning: ..." or "note: ...". The note on the
// first number of a file (the counter before it cannot be confirmed) comes with every
// history and is left out.
std::vector<std::string> Found(const CheckResult& result) {
    std::vector<std::string> found;
    auto file = [&](const exportcheck::DeliveryResult& delivery, const std::string& name,
                    const exportcheck::FileFindings& findings) {
        const std::string where = delivery.folder + " " + name + ": ";
        for (const exportcheck::Problem& problem : findings.problems)
            found.push_back("damage: " + where + problem.text);
        for (const std::string& note : findings.notes) {
            if (note.rfind("the first number, ", 0) != 0) found.push_back("note: " + where + note);
        }
    };
    for (const exportcheck::DeliveryResult& delivery : result.deliveries) {
        if (delivery.unreadable)
            found.push_back("unreadable: " + delivery.folder + ": " + *delivery.unreadable);
        for (const std::string& note : delivery.notes)
            found.push_back("note: " + delivery.folder + ": " + note);
        file(delivery, "Velmora.dat", delivery.options.findings);
        file(delivery, delivery.sales.name, delivery.sales.findings);
        file(delivery, delivery.inventory.name, delivery.inventory.findings);
    }
    const char* kSeverity[] = {"damage: ", "warning: ", "note: "};
    for (const exportcheck::HistoryFinding& finding : result.history) {
        found.push_back(kSeverity[static_cast<int>(finding.severity)] + finding.text);
    }
    return found;
}

// Three deliveries that follow each other: November in three parts, the inventory at
// the end of each part.
Delivery First() {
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
Delivery Third() {
    return {.folder = "d3",
            .sales = {{"20261125", "00005", 2}},
            .salesFrom = 9,
            .inventoryDate = "20261130",
            .inventoryFrom = 5};
}

// A set of deliveries: what is written, the order in which the folders are given
// (empty: as written), and everything the check finds.
struct HistoryCase {
    const char* label;
    std::vector<Delivery> deliveries;
    std::vector<std::string> given;
    std::vector<std::string> found;
    int status;
};

void PrintTo(const HistoryCase& row, std::ostream* out) { *out << row.label; }

class Histories : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(Histories, ShowTheirOneFindingAndNothingElse) {
    const HistoryCase& c = GetParam();
    checktest::ScratchFolder scratch(c.label);
    std::vector<std::string> folders = c.given;
    for (const Delivery& delivery : c.deliveries) {
        checktest::WriteDelivery(delivery);
        if (c.given.empty()) folders.push_back(delivery.folder);
    }
    const CheckResult result = exportcheck::CheckDeliveries(folders);
    EXPECT_EQ(Found(result), c.found);
    EXPECT_EQ(result.Status(), c.status);
}

// The deliveries of the first row, one of them changed.
std::vector<Delivery> Changed(int which, const std::function<void(Delivery&)>& change) {
    std::vector<Delivery> deliveries = {First(), Second(), Third()};
    change(deliveries[static_cast<size_t>(which - 1)]);
    return deliveries;
}

INSTANTIATE_TEST_SUITE_P(
    Check, Histories,
    ::testing::Values(
        HistoryCase{"clean_continuation_over_three", {First(), Second(), Third()}, {}, {}, 0},
        HistoryCase{
            "files_directly_in_the_folder", Changed(2, [](Delivery& d) { d.direct = true; }), {}, {}, 0},
        HistoryCase{
            "gap",
            Changed(3, [](Delivery& d) { d.salesFrom = 11; }),
            {},
            {"damage: SALES.TXT: delivery 3 (d3) begins at 00000011, delivery 2 (d2) ended at 00000008: "
             "00000009 to 00000010 are missing"},
            1},
        HistoryCase{"gap_of_one",
                    Changed(3, [](Delivery& d) { d.inventoryFrom = 6; }),
                    {},
                    {"damage: INVENTORY.TXT: delivery 3 (d3) begins at 00000006, delivery 2 (d2) ended at "
                     "00000004: 00000005 is missing"},
                    1},
        HistoryCase{
            "repeat",
            Changed(2,
                    [](Delivery& d) {
                        d.salesFrom = 4;
                        d.sales.push_back({"20261121", "00006", 2});
                    }),
            {},
            {"damage: SALES.TXT: delivery 2 (d2) begins at 00000004, delivery 1 (d1) ended at 00000005: "
             "00000004 to 00000005 are used twice"},
            1},
        HistoryCase{
            "document_resent_under_new_numbers",
            Changed(2,
                    [](Delivery& d) {
                        d.sales = {{"20261110", "00002", 3}};
                    }),
            {},
            {"damage: SALES.TXT: document 00002 of 20261110 is sent again: delivery 1 (d1) lines 3 to 5 "
             "(numbers 00000003 to 00000005), and delivery 2 (d2) lines 1 to 3 (numbers 00000006 to "
             "00000008)"},
            1},
        HistoryCase{
            "overlapping_periods",
            Changed(2,
                    [](Delivery& d) {
                        d.sales = {{"20261110", "00009", 1}, {"20261115", "00003", 2}};
                    }),
            {},
            {"warning: SALES.TXT: the periods overlap: delivery 1 (d1) 20261103 to 20261110, delivery 2 "
             "(d2) 20261110 to 20261115"},
            0},
        HistoryCase{
            "given_out_of_order",
            {First(), Second(), Third()},
            {"d2", "d1", "d3"},
            {"warning: delivery 2 (d1) was sent before delivery 1 (d2): SALES.TXT numbers 00000001 to "
             "00000005, before 00000006 to 00000008; INVENTORY.TXT numbers 00000001 to 00000002, before "
             "00000003 to 00000004; the deliveries are not given in the order they were sent"},
            0},
        HistoryCase{"inventory_only_delivery",
                    [] {
                        std::vector<Delivery> d = Changed(2, [](Delivery& second) {
                            second.noSales = true;
                            second.sales.clear();
                        });
                        d[2].salesFrom = 6;
                        return d;
                    }(),
                    {},
                    {"note: d2: no SALES.TXT: an inventory-only delivery"},
                    0},
        HistoryCase{"folder_without_velmora_dat",
                    Changed(2, [](Delivery& d) { d.optionsFile = false; }),
                    {},
                    {"note: d2: no Velmora.dat: the last numbers are not compared with its counters"},
                    0},
        HistoryCase{
            "inventory_date_the_same",
            Changed(2, [](Delivery& d) { d.inventoryDate = "20261110"; }),
            {},
            {"warning: INVENTORY.TXT: delivery 2 (d2) is dated 20261110, the same day as delivery 1 (d1)"},
            0},
        HistoryCase{
            "inventory_date_going_back",
            Changed(3, [](Delivery& d) { d.inventoryDate = "20261101"; }),
            {},
            {"warning: INVENTORY.TXT: delivery 3 (d3) is dated 20261101, before delivery 2 (d2), dated "
             "20261120"},
            0},
        HistoryCase{"jba_number_changes",
                    Changed(3, [](Delivery& d) { d.jba = "JBA-4712"; }),
                    {},
                    {"note: the JBA number changes from \"JBA-4711\" in delivery 2 (d2) to \"JBA-4712\" in "
                     "delivery 3 (d3)"},
                    0}),
    [](const ::testing::TestParamInfo<HistoryCase>& row) { return std::string(row.param.label); });

// The text report of a command line, and its status.
struct Outcome {
    int status;
    std::string report;
};

Outcome RunCommand(const std::vector<std::string>& arguments) {
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    const int status = exportcheck::RunCheckCommand(arguments, out, err);
    std::string report;
    for (FILE* file : {out, err}) {
        rewind(file);
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), file)) > 0;) report.append(buffer, n);
        fclose(file);
    }
    return {status, report};
}

// Bad input: how it is made, the command line, and what the report says.
struct BadInputCase {
    const char* label;
    std::function<void()> make;
    std::vector<std::string> arguments;
    int status;
    std::string said;  // a part of the report
};

void PrintTo(const BadInputCase& row, std::ostream* out) { *out << row.label; }

class BadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, IsNamedWithItsFileAndLine) {
    const BadInputCase& c = GetParam();
    checktest::ScratchFolder scratch(c.label);
    checktest::WriteDelivery(First());
    c.make();
    const Outcome outcome = RunCommand(c.arguments);
    EXPECT_EQ(outcome.status, c.status) << outcome.report;
    EXPECT_NE(outcome.report.find(c.said), std::string::npos) << outcome.report;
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
    checktest::WriteBytes("d1/Velmora.dat", checktest::OptionsBytes("JBA-4711", 0, 3, 2));
}

constexpr uintmax_t kTwoGigabytes = uintmax_t{2} << 30;

INSTANTIATE_TEST_SUITE_P(
    Check, BadInput,
    ::testing::Values(
        BadInputCase{"missing_folder",
                     [] {},
                     {"d1", "nowhere"},
                     2,
                     "delivery 2: nowhere\n  nowhere: no such folder\n"},
        BadInputCase{"a_file_for_a_folder",
                     [] { checktest::WriteBytes("plain", "x"); },
                     {"plain"},
                     2,
                     "plain: not a folder\nresult: a folder or file cannot be read"},
        BadInputCase{"folder_given_twice",
                     [] {},
                     {"d1", "./d1"},
                     2,
                     "./d1: the same folder as delivery 1 (d1): a folder is given twice\n"},
        BadInputCase{"folder_without_export_files",
                     [] { fs::create_directories("empty/VELMORA"); },
                     {"empty"},
                     2,
                     "empty: neither SALES.TXT nor INVENTORY.TXT, in the folder or in its VELMORA folder\n"},
        BadInputCase{
            "binary_file",
            [] {
                checktest::WriteBytes("d1/VELMORA/SALES.TXT", std::string("R   2026") + checktest::kCrLf +
                                                                  "MZ\x90" + std::string(1, '\0') + "\x03");
            },
            {"d1"},
            2,
            "VELMORA/SALES.TXT: cannot be read: line 2, column 4: a NUL byte, which no export line holds "
            "(a binary file?)\n"},
        BadInputCase{"two_gigabyte_file",
                     [] {
                         // Sparse: the lines, then a hole of zeros up to 2 GiB that takes no disk.
                         SecondSalesLine(checktest::SalesText("20261103", "00001", "5901234123457", '+',
                                                              "00002", "0000000123", "JBA-4711", "26",
                                                              "00000002"));
                         fs::resize_file("d1/VELMORA/SALES.TXT", kTwoGigabytes + 7);
                     },
                     {"d1"},
                     2,
                     "VELMORA/SALES.TXT: cannot be read: line 4, column 4: a NUL byte"},
        BadInputCase{
            "line_of_100000_characters",
            [] { SecondSalesLine(std::string(100000, '7')); },
            {"d1"},
            1,
            "  problem: line 2: is 100000 characters long; no line of the module is longer than 4096: "
            "not read\n"},
        BadInputCase{"no_folder_given", [] {}, {"--json"}, 2, "usage: velmora-check [--json] FOLDER..."},
        BadInputCase{"unknown_option", [] {}, {"--jsno", "d1"}, 2, "velmora-check: unknown option --jsno\n"}),
    [](const ::testing::TestParamInfo<BadInputCase>& row) { return std::string(row.param.label); });

TEST(Check, LongLineIsTheOnlyProblemAndTheNumbersGoOnPastIt) {
    checktest::ScratchFolder scratch("long_line_only");
    checktest::WriteDelivery(First());
    SecondSalesLine(std::string(100000, '7'));
    const Outcome outcome = RunCommand({"d1"});
    EXPECT_NE(outcome.report.find("result: damaged, 1 problem\n"), std::string::npos) << outcome.report;
}

// The JSON report of three deliveries with a document sent again, a gap, an
// inventory-only delivery without Velmora.dat and a JBA number that changes, against
// the golden file (VELMORA_CHECK_UPDATE_GOLDEN=1 writes it anew).
TEST(Check, JsonReportMatchesTheGoldenFile) {
    checktest::ScratchFolder scratch("json");
    Delivery second = Second();
    second.sales = {{"20261110", "00002", 1}, {"20261115", "00003", 2}};
    second.salesFrom = 7;
    Delivery third = Third();
    third.noSales = true;
    third.sales.clear();
    third.optionsFile = false;
    third.jba = "JBA-\x9C\x92";  // Mazovia Ł ł
    for (const Delivery& delivery : {First(), second, third}) checktest::WriteDelivery(delivery);
    const Outcome outcome = RunCommand({"--json", "d1", "d2", "d3"});
    EXPECT_EQ(outcome.status, 1);
    const std::string golden = std::string(VELMORA_CHECK_GOLDEN_DIR) + "/history.json";
    if (std::getenv("VELMORA_CHECK_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(golden, std::ios::binary) << outcome.report;
    }
    std::ifstream in(golden, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(outcome.report, expected);
}

// The program itself: its exit status for an undamaged, a damaged and an unreadable
// delivery.
TEST(Check, ProgramExitsWithTheStatusOfTheCheck) {
    checktest::ScratchFolder scratch("program");
    checktest::WriteDelivery(First());
    Delivery gap = Second();
    gap.salesFrom = 9;
    checktest::WriteDelivery(gap);
    const std::string program = VELMORA_CHECK_PROGRAM;
    auto status = [&](const std::string& arguments) {
        const int raw = std::system((program + " " + arguments + " >/dev/null 2>&1").c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    EXPECT_EQ(status("d1"), 0);
    EXPECT_EQ(status("d1 d2"), 1);
    EXPECT_EQ(status("--json d1 nowhere"), 2);
}

}  // namespace

namespace {

// Damaged copies of a clean delivery, made at random from a seed: the check ends with
// one of its statuses and both reports, whatever the bytes; a NUL byte anywhere makes
// the file unreadable, a CR taken from a line end makes it damaged.
TEST(Check, RandomlyDamagedFilesAreReportedWithoutFault) {
    checktest::ScratchFolder scratch("random");
    checktest::WriteDelivery(First());
    const std::string path = "d1/VELMORA/SALES.TXT";
    std::ifstream in(path, std::ios::binary);
    const std::string clean((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::mt19937 random(20261218);
    for (int round = 0; round < 400; ++round) {
        std::string bytes = clean;
        const int kind = static_cast<int>(random() % 6);
        const size_t at = random() % bytes.size();
        int expected = -1;  // any status
        switch (kind) {
            case 0:  // one byte changed to any other but NUL
                bytes[at] = static_cast<char>(1 + random() % 255);
                break;
            case 1:  // one byte taken out
                bytes.erase(at, 1);
                break;
            case 2:  // a run of bytes put in
                bytes.insert(at, std::string(1 + random() % 300, static_cast<char>(1 + random() % 255)));
                break;
            case 3:  // the file cut short
                bytes.resize(at);
                break;
            case 4:  // a NUL byte
                bytes[at] = '\0';
                expected = exportcheck::kCheckUnreadable;
                break;
            default: {  // the CR of a line end taken out
                size_t cr = bytes.find("\r\n", at);
                if (cr == std::string::npos) cr = bytes.find("\r\n");
                bytes.erase(cr, 1);
                expected = exportcheck::kCheckDamaged;
                break;
            }
        }
        checktest::WriteBytes(path, bytes);
        const CheckResult result = exportcheck::CheckDeliveries({"d1", "d1"});
        const int status = result.deliveries[0].Status();
        EXPECT_TRUE(status >= 0 && status <= 2) << "round " << round;
        if (expected >= 0) {
            EXPECT_EQ(status, expected) << "round " << round << ", kind " << kind;
        }
        FILE* out = tmpfile();
        exportcheck::PrintText(result, out);
        exportcheck::PrintJson(result, out);
        EXPECT_GT(ftell(out), 0) << "round " << round;
        fclose(out);
    }
}

}  // namespace
