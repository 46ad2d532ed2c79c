// velmora-desk's command line: the usage errors, each with its own status, and a
// delivery that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "check_fixture.h"
#include "desk_fixture.h"
#include "tests/support/table_rows.h"
#include "tools/desk/desk_status.h"

namespace {

namespace fs = std::filesystem;
using desktest::RunDesk;

// Runs the command in this process through RunDesk and judges it by its exit status and by
// fragments of what it prints. Each entry of kUsageRows becomes a parameterized case with a
// scratch folder named after its label. The last test makes several loads in a row against one
// desk, so the status it expects from a load depends on the loads before it.
struct UsageRow {
    const char* label{};
    std::vector<std::string> arguments{};
    // A fragment looked for anywhere in the error output, so the wording around it may change
    // freely.
    const char* says{};
};
PRINTS_LABEL(UsageRow)

class Usage : public ::testing::TestWithParam<UsageRow> {};

TEST_P(Usage, IsRefusedWithItsOwnStatusAndTouchesNoDesk) {
    const UsageRow& row = GetParam();
    checktest::ScratchFolder scratch("desk_usage_" + test::TestNameOf(row.label));
    // The rows that name "tree" need a real folder there, or a missing root could be the reason
    // for the refusal instead of the arguments.
    fs::create_directories("tree/shop");
    const desktest::Outcome outcome = RunDesk(row.arguments);
    EXPECT_EQ(outcome.status, desk::kDeskUsage);
    EXPECT_NE(outcome.err.find(row.says), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("usage: velmora-desk load ROOT"), std::string::npos);
    // Only this file name is looked for, so a row that passes --db with another file would need
    // its own check.
    EXPECT_FALSE(fs::exists("desk.sqlite"));
}

// Each row holds one mistake, so its message can't be mistaken for another's. "2026-13" has the
// right shape and fails only because there is no month 13.
const UsageRow kUsageRows[] = {
    {.label = "no command", .arguments = {}, .says = "no command"},
    {.label = "unknown command", .arguments = {"unload", "tree"}, .says = "unknown command \"unload\""},
    {.label = "load without root", .arguments = {"load"}, .says = "load takes one ROOT"},
    {.label = "load with two roots", .arguments = {"load", "tree", "tree"}, .says = "load takes one ROOT"},
    {.label = "option of another command",
     .arguments = {"load", "tree", "--month", "2026-01"},
     .says = "load takes no option --month"},
    {.label = "option without value", .arguments = {"load", "tree", "--db"}, .says = "--db needs a value"},
    {.label = "jobs not a number",
     .arguments = {"load", "tree", "--jobs", "many"},
     .says = "--jobs takes 0 to 256"},
    {.label = "month not a month",
     .arguments = {"status", "--month", "2026-13"},
     .says = "--month takes YYYY-MM"},
    {.label = "unknown export", .arguments = {"export", "shops"}, .says = "export takes one of"},
    {.label = "unknown format",
     .arguments = {"export", "sales", "--format", "xml"},
     .says = "--format takes csv or json"},
    {.label = "page without out", .arguments = {"page"}, .says = "page takes --out DIR"},
};
TABLE_ROWS(Command, Usage, kUsageRows);

TEST(DeskCommand, ADeliveryThatCannotBeReadGivesItsOwnStatusOnlyWhenItArrives) {
    checktest::ScratchFolder scratch("desk_unreadable");
    checktest::WriteDelivery(
        {.folder = "tree/shop/2026-10", .sales = {{"20261003", "00001", 2}}, .inventoryDate = "20261031"});
    fs::create_directories("tree/shop/2026-11");  // neither file in it
    const desktest::Outcome first = RunDesk({"load", "tree"});
    EXPECT_EQ(first.status, desk::kDeskUnreadable) << first.out << first.err;
    EXPECT_NE(first.out.find("shop/2026-11: loaded, 0 lines, unreadable"), std::string::npos) << first.out;
    // The same tree again gives a clean status: the first load recorded 2026-11 although it
    // couldn't be read, so nothing new arrives this time.
    EXPECT_EQ(RunDesk({"load", "tree"}).status, desk::kDeskClean);
    EXPECT_EQ(RunDesk({"load", "missing"}).status, desk::kDeskUnreadable);
    // An acceptance file that does not read is a wrong command line, as to velmora-check.
    const desktest::Outcome accept = RunDesk({"load", "tree", "--accept", "missing.txt"});
    EXPECT_EQ(accept.status, desk::kDeskUsage);
    EXPECT_NE(accept.err.find("missing.txt: cannot be opened"), std::string::npos) << accept.err;
}

}  // namespace
