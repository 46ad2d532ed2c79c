// velmora-check's reports: every report of a shop's deliveries and of a tree of shops
// against its golden file, and CSV rows of one width.
#include "tools/check/check_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "check_fixture.h"
#include "tests/support/table_rows.h"

namespace {

namespace fs = std::filesystem;
using checktest::Delivery;
using checktest::First;
using checktest::Outcome;
using checktest::RunCommand;
using checktest::Second;
using checktest::Third;

// The deliveries of the golden reports: a document sent again, a gap, an
// inventory-only delivery without Velmora.dat with Polish letters in its JBA number
// (which changes), and a damaged second line.
void WriteGoldenDeliveries() {
    Delivery second = Second();
    second.sales = {{"20261110", "00002", 1}, {"20261115", "00003", 2}};
    second.salesFrom = 7;
    Delivery third = Third();
    third.noSales = true;
    third.sales.clear();
    third.optionsFile = false;
    third.jba = "JBA-\x9C\x92";  // Mazovia Ł ł
    for (const Delivery& delivery : {First(), second, third}) checktest::WriteDelivery(delivery);
    std::ifstream in("d1/VELMORA/SALES.TXT", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.replace(bytes.find("0000000123", bytes.find("\r\n")), 10, "00000001x3");
    checktest::WriteBytes("d1/VELMORA/SALES.TXT", bytes);
}

// The same deliveries as a tree of shops: all three in one, the damaged first one alone
// in another, and a third whose deliveries cannot be read: an empty folder, and one
// whose SALES.TXT and Velmora.dat are folders.
void WriteGoldenTree() {
    namespace fs = std::filesystem;
    WriteGoldenDeliveries();
    for (const char* delivery : {"d1", "d2", "d3"}) {
        fs::create_directories(fs::path("shops/north") / delivery);
        fs::copy(delivery, fs::path("shops/north") / delivery, fs::copy_options::recursive);
    }
    fs::create_directories("shops/south/d1");
    fs::copy("d1", "shops/south/d1", fs::copy_options::recursive);
    fs::create_directories("shops/west/d1");
    fs::create_directories("shops/west/d2/VELMORA/SALES.TXT");
    fs::create_directories("shops/west/d2/Velmora.dat");
}

// Every report, of a shop's deliveries and of a tree of shops, against its golden file
// (VELMORA_CHECK_UPDATE_GOLDEN=1 writes them anew).
struct GoldenRow {
    const char* label{};
    std::vector<std::string> arguments{};
    const char* golden{};
    int status = 1;
};
PRINTS_LABEL(GoldenRow)

class GoldenReports : public ::testing::TestWithParam<GoldenRow> {};

TEST_P(GoldenReports, MatchTheGoldenFile) {
    const GoldenRow& row = GetParam();
    checktest::ScratchFolder scratch(test::TestNameOf(row.label));
    WriteGoldenTree();
    const Outcome outcome = RunCommand(row.arguments);
    EXPECT_EQ(outcome.status, row.status);
    const std::string golden = std::string(VELMORA_CHECK_GOLDEN_DIR) + "/" + row.golden;
    if (std::getenv("VELMORA_CHECK_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(golden, std::ios::binary) << outcome.report;
    }
    std::ifstream in(golden, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(outcome.report, expected);
}

const GoldenRow kGoldenRows[] = {
    {.label = "json", .arguments = {"--json", "d1", "d2", "d3"}, .golden = "history.json"},
    {.label = "format json is json",
     .arguments = {"--format", "json", "d1", "d2", "d3"},
     .golden = "history.json"},
    {.label = "csv", .arguments = {"--format", "csv", "d1", "d2", "d3"}, .golden = "history.csv"},
    {.label = "text", .arguments = {"d1", "d2", "d3"}, .golden = "history.txt"},
    {.label = "text of a folder given twice",
     .arguments = {"d1", "d2", "d3", "d1"},
     .golden = "twice.txt",
     .status = exportcheck::kCheckUnreadable},
    {.label = "tree text",
     .arguments = {"--shops", "shops"},
     .golden = "tree.txt",
     .status = exportcheck::kCheckUnreadable},
    {.label = "tree json",
     .arguments = {"--format", "json", "--shops", "shops"},
     .golden = "tree.json",
     .status = exportcheck::kCheckUnreadable},
    {.label = "tree csv",
     .arguments = {"--format", "csv", "--shops", "shops"},
     .golden = "tree.csv",
     .status = exportcheck::kCheckUnreadable},
};
TABLE_ROWS(CheckReport, GoldenReports, kGoldenRows);

// Every CSV row has the header's width, whatever the text holds (quotes, commas).
TEST(CheckReport, CsvRowsAreOfOneWidth) {
    checktest::ScratchFolder scratch("csv_width");
    WriteGoldenDeliveries();
    checktest::WriteBytes("d2/VELMORA/INVENTORY.TXT", "R   \"quoted\", and a comma\r\nEND");
    const Outcome outcome = RunCommand({"--format", "csv", "d1", "d2", "d3"});
    size_t rows = 0;
    for (size_t at = 0; at < outcome.report.size();) {
        const size_t end = outcome.report.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        // Fields: quoted, their quotes doubled, separated by commas.
        size_t fields = 1;
        bool quoted = false;
        for (size_t i = at; i < end; ++i) {
            if (outcome.report[i] == '"') quoted = !quoted;
            if (outcome.report[i] == ',' && !quoted) ++fields;
        }
        EXPECT_EQ(fields, exportcheck::kCsvColumns.size()) << outcome.report.substr(at, end - at);
        ++rows;
        at = end + 2;
    }
    EXPECT_GT(rows, 3u);
}

}  // namespace
