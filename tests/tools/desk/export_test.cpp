// velmora-desk export: RFC 4180 cells with formulas written as text, every table in
// CSV and JSON, and the same bytes from SQLite and from PostgreSQL.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "check_fixture.h"
#include "desk_fixture.h"
#include "tests/support/table_rows.h"
#include "tools/desk/reports.h"

namespace {

namespace fs = std::filesystem;
using checktest::Delivery;
using desktest::RunDesk;

// Tests the export at two levels: CsvCell on single values, then the whole command on a small tree
// that is loaded first and exported after. WriteTree builds the same tree for both DeskExports
// tests. The first of them compares SQLite's output with expected text, while the second loads the
// tree into both engines and compares their exports with each other. An export reads the desk
// named by --db, so each test must load into that desk before exporting.
struct CellRow {
    const char* label{};
    std::string value{};
    // False marks a number, which keeps its leading minus: "-5" stays -5, while the text "-2+3"
    // gets an apostrophe in front.
    bool text = true;
    std::string cell{};
};
PRINTS_LABEL(CellRow)

class CsvCells : public ::testing::TestWithParam<CellRow> {};

TEST_P(CsvCells, AreWrittenAsRfc4180WithFormulasAsText) {
    const CellRow& row = GetParam();
    EXPECT_EQ(desk::CsvCell(row.value, row.text), row.cell);
}

// A formula cell is quoted even where RFC 4180 wouldn't ask for it: +1 becomes "'+1" with the
// quotes. The apostrophe goes inside the quotes, and quotes within the value are still doubled, as
// the HYPERLINK row shows.
const CellRow kCellRows[] = {
    {.label = "plain", .value = "north", .cell = "north"},
    {.label = "empty", .value = "", .cell = ""},
    {.label = "comma", .value = "a,b", .cell = "\"a,b\""},
    {.label = "quote doubled", .value = "say \"hi\"", .cell = "\"say \"\"hi\"\"\""},
    {.label = "line ends", .value = "a\r\nb", .cell = "\"a\r\nb\""},
    {.label = "formula with equals", .value = "=HYPERLINK(\"x\")", .cell = "\"'=HYPERLINK(\"\"x\"\")\""},
    {.label = "formula with plus", .value = "+1", .cell = "\"'+1\""},
    {.label = "formula with minus", .value = "-2+3", .cell = "\"'-2+3\""},
    {.label = "formula with at", .value = "@SUM(A1)", .cell = "\"'@SUM(A1)\""},
    {.label = "a negative number stays a number", .value = "-5", .text = false, .cell = "-5"},
    {.label = "a sign inside is no formula", .value = "a=b", .cell = "a=b"},
};
TABLE_ROWS(Rfc4180, CsvCells, kCellRows);

// Two months of two shops, one of them named like a formula, one month with a
// document sent again and a damaged second month in the other.
void WriteTree() {
    // The first name starts with an equals sign and the second holds a comma, so the shop column
    // alone exercises both the formula rule and the quoting rule.
    for (const std::string shop : {"=1+2", "plain, shop"}) {
        checktest::WriteDelivery({.folder = "tree/" + shop + "/2026-10",
                                  .sales = {{"20261003", "00001", 2}, {"20261010", "00002", 3}},
                                  .inventoryDate = "20261031"});
        // October has 2 + 3 = 5 sales lines, so November must start at 6 to follow on. Starting at
        // 9 leaves 6 to 8 missing in "plain, shop", and that gap is its damage.
        checktest::WriteDelivery({.folder = "tree/" + shop + "/2026-11",
                                  .sales = {{"20261105", "00003", 2}},
                                  .salesFrom = shop == "=1+2" ? 6 : 9,
                                  .inventoryDate = "20261130",
                                  .inventoryFrom = 3});
    }
}

// Both DeskExports tests loop over this list, so a new export is covered by them once its name is
// added here.
const char* const kExports[] = {"sales", "inventory", "findings", "deliveries", "status"};

TEST(DeskExports, NameEveryLineWithItsShopAndDeliveryAndWriteFormulasAsText) {
    checktest::ScratchFolder scratch("desk_exports");
    WriteTree();
    // Status 1 comes from the gap in "plain, shop". The load still stores the tree, and the
    // exports below depend on that.
    ASSERT_EQ(RunDesk({"load", "tree", "--db", "x.sqlite"}).status, 1);
    const std::string sales = RunDesk({"export", "sales", "--db", "x.sqlite"}).out;
    EXPECT_EQ(
        sales.substr(0, sales.find("\r\n")),
        "shop,delivery,line_number,sale_date,document_number,ean,quantity,amount,jba_number,year_digit");
    // The formula-like shop as text; the damaged month of the other shop left out.
    EXPECT_NE(sales.find("\r\n\"'=1+2\",2026-10,1,20261003,00001,"), std::string::npos) << sales;
    EXPECT_NE(sales.find("\r\n\"'=1+2\",2026-11,6,20261105,00003,"), std::string::npos) << sales;
    EXPECT_NE(sales.find("\r\n\"plain, shop\",2026-10,5,"), std::string::npos) << sales;
    EXPECT_EQ(sales.find("\"plain, shop\",2026-11"), std::string::npos) << sales;
    const std::string status = RunDesk({"export", "status", "--db", "x.sqlite", "--format", "json"}).out;
    // JSON carries the shop name as it is, with no apostrophe before =1+2. The damaged month is
    // listed here even though its lines are missing from the sales.
    EXPECT_EQ(
        status,
        "[\n  {\"shop\": \"=1+2\", \"month\": \"2026-10\", \"status\": \"clean\", \"deliveries\": 1},\n"
        "  {\"shop\": \"=1+2\", \"month\": \"2026-11\", \"status\": \"clean\", \"deliveries\": 1},\n"
        "  {\"shop\": \"plain, shop\", \"month\": \"2026-10\", \"status\": \"clean\", \"deliveries\": 1},\n"
        "  {\"shop\": \"plain, shop\", \"month\": \"2026-11\", \"status\": \"damaged\", \"deliveries\": "
        "1}\n]\n");
    const std::string deliveries = RunDesk({"export", "deliveries", "--db", "x.sqlite"}).out;
    // Every delivery's files with their hashes.
    EXPECT_NE(deliveries.find("VELMORA/SALES.TXT "), std::string::npos) << deliveries;
    EXPECT_NE(deliveries.find("Velmora.dat "), std::string::npos) << deliveries;
    for (const char* what : kExports) {
        const desktest::Outcome json = RunDesk({"export", what, "--db", "x.sqlite", "--format", "json"});
        EXPECT_EQ(json.status, 0) << what;
        EXPECT_EQ(json.out.front(), '[') << what;
    }
}

TEST(DeskExports, AreTheSameBytesFromSqliteAndPostgresql) {
    checktest::ScratchFolder scratch("desk_engines");
    const std::string postgres = desktest::FreshDesk("postgresql", "DeskExportsSameBytes");
    if (postgres.empty()) GTEST_SKIP() << "no PostgreSQL server given (VELMORA_DESK_PG)";
    // The command runs in this process, so it sees this variable. A time taken from it is the same
    // for both engines, however far apart their loads run.
    setenv("SOURCE_DATE_EPOCH", "1790000000", 1);
    WriteTree();
    // The range 6 to 8 must match the gap that WriteTree leaves. If salesFrom changes there, this
    // line has to follow, or the second load no longer ends with 0.
    checktest::WriteBytes("accept.txt", "JBA-4711 gap SALES.TXT 6 8\n");
    for (const std::string& url : {std::string("x.sqlite"), postgres}) {
        // The first load stores the damage and the second accepts it, so the exports compared
        // below come from desks that have been through both steps.
        ASSERT_EQ(RunDesk({"load", "tree", "--db", url}).status, 1);
        ASSERT_EQ(RunDesk({"load", "tree", "--db", url, "--accept", "accept.txt"}).status, 0);
    }
    // The environment belongs to the whole test process, so the variable is removed before later
    // tests can pick it up.
    unsetenv("SOURCE_DATE_EPOCH");
    for (const char* what : kExports) {
        for (const char* format : {"csv", "json"}) {
            const desktest::Outcome sqlite =
                RunDesk({"export", what, "--db", "x.sqlite", "--format", format});
            const desktest::Outcome server = RunDesk({"export", what, "--db", postgres, "--format", format});
            EXPECT_EQ(sqlite.status, 0) << sqlite.err;
            // Two empty outputs would also be equal, so a minimum size is asked for before the
            // bytes are compared.
            EXPECT_GT(sqlite.out.size(), 60u) << what;
            EXPECT_EQ(sqlite.out, server.out) << what << " " << format;
        }
    }
}

}  // namespace
