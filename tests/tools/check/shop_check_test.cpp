// velmora-check over a tree of shops (--shops) and on several threads (--jobs): the
// overview names the shops that are not undamaged, JSON and CSV name every finding's
// shop, deliveries are taken in the order of their folders' names, and the output is
// the same bytes for every number of jobs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "check_fixture.h"
#include "tools/check/check_command.h"
#include "tools/check/check_report.h"

namespace {

namespace fs = std::filesystem;
using checktest::Delivery;

// The report and the exit status of a command line run in this process.
using checktest::Outcome;
using checktest::RunCommand;

// Two deliveries of one shop in folders named by month; `salesFrom` is where the
// second one's sales numbers begin (6 continues the first).
void WriteShop(const std::string& shop, int32_t salesFrom = 6) {
    checktest::WriteDelivery({.folder = shop + "/2026-10",
                              .sales = {{"20261003", "00001", 2}, {"20261010", "00002", 3}},
                              .inventoryDate = "20261031"});
    checktest::WriteDelivery({.folder = shop + "/2026-11",
                              .sales = {{"20261105", "00003", 2}},
                              .salesFrom = salesFrom,
                              .inventoryDate = "20261130",
                              .inventoryFrom = 3});
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Three shops, the second with a gap of two sales lines between its deliveries.
TEST(ShopCheck, AGapInTheSecondOfThreeShopsIsNamedWithItsShop) {
    checktest::ScratchFolder scratch("shops_gap");
    WriteShop("tree/alpha");
    WriteShop("tree/beta", 8);
    WriteShop("tree/gamma");

    const Outcome text = RunCommand({"--shops", "tree"});
    EXPECT_EQ(text.status, 1) << text.out;
    EXPECT_NE(text.out.find("velmora-check: 3 shops in tree\n"
                            "shop alpha: 2 deliveries, 11 lines, undamaged\n"
                            "shop beta: 2 deliveries, 11 lines, damaged, 1 problem; first: SALES.TXT: "),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("SALES.TXT: delivery 2 (tree/beta/2026-11) begins at 00000008, delivery 1 "
                            "(tree/beta/2026-10) ended at 00000005: 00000006 to 00000007 missing\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("\nshop gamma: 2 deliveries, 11 lines, undamaged\n\nshop beta:\n  delivery 1: "
                            "tree/beta/2026-10\n"),
              std::string::npos)
        << text.out;
    EXPECT_EQ(text.out.find("\nshop alpha:\n"), std::string::npos) << "an undamaged shop in full:\n"
                                                                   << text.out;
    EXPECT_NE(
        text.out.find("result: damaged, 1 problem; shops: 1 damaged, 0 cannot all be read, 2 undamaged\n"),
        std::string::npos)
        << text.out;
    EXPECT_EQ(text.err, "") << "progress where stderr is no terminal";

    const Outcome json = RunCommand({"--shops", "tree", "--format", "json"});
    EXPECT_EQ(json.status, 1);
    for (const char* shop : {"alpha", "beta", "gamma"}) {
        EXPECT_NE(json.out.find("\"shop\": \"" + std::string(shop) + "\",\n      \"status\""),
                  std::string::npos)
            << shop << "\n"
            << json.out;
    }
    EXPECT_NE(json.out.find("\"shop\": \"beta\",\n      \"status\": \"damaged\""), std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"shop\": \"beta\",\n      \"code\": \"gap\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"firstDamage\": \"gap\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"exitStatus\": 1,"), std::string::npos) << json.out;

    const Outcome csv = RunCommand({"--shops", "tree", "--format", "csv"});
    EXPECT_EQ(csv.status, 1);
    EXPECT_EQ(csv.out.rfind("\"shop\",\"code\",\"severity\",\"delivery\",\"folder\",", 0), 0u) << csv.out;
    EXPECT_NE(csv.out.find("\r\n\"beta\",\"gap\",\"damage\","), std::string::npos) << csv.out;
    // Every row begins with one of the shops.
    const size_t rows = Occurrences(csv.out, "\r\n") - 1;
    EXPECT_EQ(Occurrences(csv.out, "\r\n\"alpha\",") + Occurrences(csv.out, "\r\n\"beta\",") +
                  Occurrences(csv.out, "\r\n\"gamma\","),
              rows)
        << csv.out;

    // The program itself exits with the tree's status.
    const int raw =
        std::system((std::string(VELMORA_CHECK_PROGRAM) + " --shops tree >/dev/null 2>&1").c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
}

// The deliveries of a shop are taken in the order of their folders' names, whatever
// order the file system lists them in; given the other way round, they are out of order.
TEST(ShopCheck, DeliveriesAreTakenInTheOrderOfTheirNames) {
    checktest::ScratchFolder scratch("shops_order");
    WriteShop("tree/alpha");
    const Outcome tree = RunCommand({"--shops", "tree"});
    EXPECT_EQ(tree.status, 0) << tree.out;
    EXPECT_NE(tree.out.find("shop alpha: 2 deliveries, 11 lines, undamaged\nresult: undamaged\n"),
              std::string::npos)
        << tree.out;
    const Outcome reversed = RunCommand({"tree/alpha/2026-11", "tree/alpha/2026-10"});
    EXPECT_NE(reversed.out.find("warning: "), std::string::npos) << reversed.out;
}

// What cannot be a shop or a delivery: a shop's folder without delivery folders is
// named and makes the tree unreadable; files beside the shops are not shops.
TEST(ShopCheck, AShopWithoutDeliveriesCannotBeReadAndFilesAreNoShops) {
    checktest::ScratchFolder scratch("shops_empty");
    WriteShop("tree/alpha");
    fs::create_directories("tree/beta");
    checktest::WriteBytes("tree/beta/notes.txt", "x");
    checktest::WriteBytes("tree/README.txt", "x");
    const Outcome text = RunCommand({"--shops", "tree"});
    EXPECT_EQ(text.status, exportcheck::kCheckUnreadable) << text.out;
    EXPECT_NE(text.out.find("velmora-check: 2 shops in tree\n"), std::string::npos) << text.out;
    EXPECT_NE(
        text.out.find(
            "shop beta: 0 deliveries, 0 lines, cannot all be read; first: delivery 1 (tree/beta): cannot "
            "be read: no delivery folder in the shop's folder\n\n"),
        std::string::npos)
        << text.out;
}

// The same tree on 1 to 16 threads and on one per core: the same bytes in every
// format. The tree has shops of every state: undamaged, damaged, with notes and
// warnings, one that cannot all be read, and more deliveries than threads.
TEST(ShopCheck, TheOutputIsTheSameBytesForEveryNumberOfJobs) {
    checktest::ScratchFolder scratch("shops_jobs");
    for (int s = 0; s < 6; ++s) WriteShop("tree/shop" + std::to_string(s), s % 3 == 1 ? 9 : 6);
    WriteShop("tree/unordered");
    checktest::WriteBytes("tree/unordered/2026-10/VELMORA/SALES.TXT", "R   2026\r\nEND");
    fs::create_directories("tree/unreadable/2026-12");
    Delivery many{.folder = "tree/many/01", .sales = {{"20261201", "00001", 3}}, .inventoryDate = "20261201"};
    for (int d = 0; d < 20; ++d) {
        many.folder = "tree/many/" + std::to_string(10 + d);
        checktest::WriteDelivery(many);
        many.salesFrom += 3;
        many.inventoryFrom += 2;
    }
    for (const char* format : {"text", "json", "csv"}) {
        const Outcome one = RunCommand({"--shops", "tree", "--format", format, "--jobs", "1"});
        EXPECT_EQ(one.status, exportcheck::kCheckUnreadable) << one.out;
        EXPECT_NE(one.out.find("shop5"), std::string::npos) << one.out;
        for (const char* jobs : {"2", "3", "7", "16"}) {
            const Outcome more = RunCommand({"--shops", "tree", "--format", format, "--jobs", jobs});
            EXPECT_EQ(more.status, one.status) << format << ", --jobs " << jobs;
            EXPECT_EQ(more.out, one.out) << format << ", --jobs " << jobs;
        }
        const Outcome cores = RunCommand({"--shops", "tree", "--format", format});
        EXPECT_EQ(cores.out, one.out) << format << ", one job per core";
    }
    // A shop's deliveries given one by one read on several threads as on one.
    std::vector<std::string> folders;
    for (int d = 0; d < 20; ++d) folders.push_back("tree/many/" + std::to_string(10 + d));
    folders.push_back("tree/many/10");
    std::vector<std::string> one = {"--format", "json", "--jobs", "1"};
    one.insert(one.end(), folders.begin(), folders.end());
    std::vector<std::string> eight = {"--format", "json", "--jobs", "8"};
    eight.insert(eight.end(), folders.begin(), folders.end());
    const Outcome single = RunCommand(one);
    EXPECT_NE(single.out.find("a folder is given twice"), std::string::npos) << single.out;
    EXPECT_EQ(RunCommand(eight).out, single.out);
}

}  // namespace
