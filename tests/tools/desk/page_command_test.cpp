// velmora-desk page: the page of a loaded desk, opened in headless Chromium, shows the
// shops (a name made of markup as text), the months and a damaged delivery's findings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "check_fixture.h"
#include "desk_fixture.h"

namespace {

namespace fs = std::filesystem;
using desktest::RunDesk;

constexpr char kMarkupShop[] = "<img src=x onerror=alert(1)>";

// The browser is run by the page's own browser test (page_browser_test.py), which
// fails where there is no chromium, runs it without its sandbox only as root, and ends
// its whole process group on every way out.
TEST(DeskPage, ShowsTheShopsMonthsAndFindingsInHeadlessChromium) {
    checktest::ScratchFolder scratch("desk_page");
    for (const std::string& shop : {std::string("north"), std::string(kMarkupShop)}) {
        checktest::WriteDelivery({.folder = "tree/" + shop + "/2026-10",
                                  .sales = {{"20261003", "00001", 2}, {"20261010", "00002", 3}},
                                  .inventoryDate = "20261031"});
        checktest::WriteDelivery({.folder = "tree/" + shop + "/2026-11",
                                  .sales = {{"20261105", "00003", 2}},
                                  .salesFrom = shop == "north" ? 6 : 9,
                                  .inventoryDate = "20261130",
                                  .inventoryFrom = 3});
    }
    ASSERT_EQ(RunDesk({"load", "tree", "--db", "d.sqlite"}).status, 1);
    const desktest::Outcome page = RunDesk({"page", "--out", "out", "--db", "d.sqlite"});
    ASSERT_EQ(page.status, 0) << page.err;
    const fs::path file = fs::absolute("out/index.html");
    EXPECT_NE(page.out.find(file.string()), std::string::npos) << page.out;

    // Every shop's row and month's column, the cells' statuses, no element from a
    // name, and a screenshot that is not blank; the DOM kept for the checks below.
    checktest::WriteBytes(
        "expect.json",
        "{\"shops\": [\"<img src=x onerror=alert(1)>\", \"north\"], \"months\": [\"2026-10\", "
        "\"2026-11\"], \"cells\": [{\"shop\": \"<img src=x onerror=alert(1)>\", \"month\": "
        "\"2026-11\", \"text\": \"damaged\"}]}");
    const std::string browser = std::string("python3 ") + VELMORA_DESK_PAGE_BROWSER_TEST + " --page '" +
                                file.string() + "' --expect expect.json --keep kept >browser.log 2>&1";
    ASSERT_EQ(std::system(browser.c_str()), 0) << desktest::FileText("browser.log");
    const std::string dom = desktest::FileText("kept/dom.html");
    // The markup shop is text, never an element.
    EXPECT_NE(dom.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos) << dom;
    EXPECT_EQ(dom.find("<img src=\"x\""), std::string::npos);
    for (const char* part : {"north", "2026-10", "2026-11", "00000006 to 00000008 missing"})
        EXPECT_NE(dom.find(part), std::string::npos) << part;
}

}  // namespace
