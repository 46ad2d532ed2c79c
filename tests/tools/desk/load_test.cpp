// velmora-desk load: the checker's histories loaded month by month give exactly the
// findings of one velmora-check --shops run over the whole tree; a tree of shops
// loaded, loaded again, then a month with a gap and a clean month; a changed delivery
// refused. Every case on SQLite and, where a server is given, on PostgreSQL.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "check_fixture.h"
#include "desk_fixture.h"
#include "tests/support/table_rows.h"
#include "tools/check/export_check.h"
#include "tools/check/shop_check.h"
#include "tools/desk/desk_status.h"
#include "tools/desk/schema.h"

namespace {

namespace fs = std::filesystem;
using checktest::Delivery;
using desktest::RunDesk;

class Engines : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        scratch_ = std::make_unique<checktest::ScratchFolder>("desk_" + test::TestNameOf(name));
        url_ = desktest::FreshDesk(GetParam(), test::TestNameOf(name));
        if (url_.empty()) GTEST_SKIP() << "no PostgreSQL server given (VELMORA_DESK_PG)";
    }
    std::vector<std::string> Db(std::vector<std::string> arguments) const {
        arguments.push_back("--db");
        arguments.push_back(url_);
        return arguments;
    }
    std::unique_ptr<checktest::ScratchFolder> scratch_;
    std::string url_;
};

std::string EngineName(const ::testing::TestParamInfo<const char*>& info) {
    return info.param == std::string("sqlite") ? "SQLite" : "PostgreSQL";
}

// The three parts of a month of the checker's own tests, as shop/dN.
Delivery First(const std::string& shop) {
    return {.folder = "stage/" + shop + "/d1",
            .sales = {{"20261103", "00001", 2}, {"20261110", "00002", 3}},
            .salesFrom = 1,
            .inventoryDate = "20261110",
            .inventoryFrom = 1};
}
Delivery Second(const std::string& shop) {
    return {.folder = "stage/" + shop + "/d2",
            .sales = {{"20261115", "00003", 2}, {"20261120", "00004", 1}},
            .salesFrom = 6,
            .inventoryDate = "20261120",
            .inventoryFrom = 3};
}
Delivery Third(const std::string& shop) {
    return {.folder = "stage/" + shop + "/d3",
            .sales = {{"20261125", "00005", 2}},
            .salesFrom = 9,
            .inventoryDate = "20261130",
            .inventoryFrom = 5};
}

// One shop of the tree: its name and a change to one of its three deliveries, or to
// all three.
struct ShopHistory {
    const char* name;
    int which;  // 0: none
    void (*change)(Delivery&);
    void (*changeAll)(std::vector<Delivery>&) = nullptr;
};

const ShopHistory kShops[] = {
    {"clean", 0, nullptr},
    {"gap", 3, [](Delivery& d) { d.salesFrom = 11; }},
    {"inventorygap", 3, [](Delivery& d) { d.inventoryFrom = 6; }},
    {"repeat", 2,
     [](Delivery& d) {
         d.salesFrom = 4;
         d.sales.push_back({"20261121", "00006", 2});
     }},
    {"resent", 2,
     [](Delivery& d) {
         d.sales = {{"20261110", "00002", 3}};
     }},
    {"resentmonth", 3,
     [](Delivery& d) {
         d.sales = {{"20261115", "00003", 2}, {"20261120", "00004", 1}};
     }},
    {"overlap", 2,
     [](Delivery& d) {
         d.sales = {{"20261110", "00009", 1}, {"20261115", "00003", 2}};
     }},
    {"inventoryonly", 2,
     [](Delivery& d) {
         d.noSales = true;
         d.sales.clear();
     }},
    {"nooptions", 2, [](Delivery& d) { d.optionsFile = false; }},
    {"inventorydate", 3, [](Delivery& d) { d.inventoryDate = "20261101"; }},
    {"jba", 3, [](Delivery& d) { d.jba = "JBA-4712"; }},
    {"mixed", 2, [](Delivery& d) { d.inventoryJba = "VF-0099"; }},
    {"restart", 3,
     [](Delivery& d) {
         d.salesFrom = 1;
         d.inventoryFrom = 1;
     }},
    {"announced", 3, [](Delivery& d) { d.salesFrom = 14; }},
    {"direct", 1, [](Delivery& d) { d.direct = true; }},
    // The second month's one line reads as 10000000 of "2JBA-4711" too: only the
    // number that continues the month before tells it is 100000002.
    {"wide", 0, nullptr,
     [](std::vector<Delivery>& d) {
         d[0].inventoryFrom = 99999999;
         d[0].inventoryLines = 3;
         d[1].noSales = true;
         d[1].sales.clear();
         d[1].inventoryFrom = 100000002;
         d[1].inventoryLines = 1;
         d[1].optionsFile = false;
         d[2].salesFrom = 6;
         d[2].inventoryFrom = 100000003;
     }},
};

// Every delivery of every shop, by its step (1 to 3).
std::vector<std::vector<Delivery>> Steps() {
    std::vector<std::vector<Delivery>> steps(3);
    for (const ShopHistory& shop : kShops) {
        std::vector<Delivery> three = {First(shop.name), Second(shop.name), Third(shop.name)};
        if (shop.which != 0) shop.change(three[static_cast<size_t>(shop.which - 1)]);
        if (shop.changeAll != nullptr) shop.changeAll(three);
        for (size_t i = 0; i < 3; ++i) steps[i].push_back(three[i]);
    }
    return steps;
}

// A finding as both sides can give it: its shop, its delivery's folder (empty across
// the deliveries), file, line, column, code, severity and sentence, the deliveries
// named shop/folder.
std::vector<std::string> CheckerFindings(const std::string& root, const exportcheck::Acceptance& acceptance) {
    std::vector<std::string> found;
    const std::string prefix = root + "/";
    auto strip = [&](std::string text) {
        for (size_t at; (at = text.find(prefix)) != std::string::npos;) text.erase(at, prefix.size());
        return text;
    };
    // Each shop's findings are taken as it is judged: the tree keeps only its summary.
    auto judged = [&](const exportcheck::ShopResult& shop) {
        auto add = [&](const exportcheck::Finding& finding) {
            const std::string folder =
                finding.delivery == 0
                    ? ""
                    : fs::path(shop.check.folders[static_cast<size_t>(finding.delivery - 1)])
                          .filename()
                          .string();
            found.push_back(shop.name + "|" + folder + "|" + finding.file + "|" +
                            std::to_string(finding.line) + "|" + std::to_string(finding.column) + "|" +
                            finding.code() + "|" + exportcheck::SeverityName(finding.severity()) + "|" +
                            strip(exportcheck::Sentence(finding, shop.check.folders)));
        };
        for (const exportcheck::DeliveryResult& delivery : shop.check.deliveries) {
            for (const exportcheck::Finding* finding : delivery.AllFindings()) add(*finding);
        }
        for (const exportcheck::Finding& finding : shop.check.history) add(finding);
    };
    exportcheck::TreeResult tree;
    std::string error;
    EXPECT_TRUE(exportcheck::CheckShops(root, acceptance, 4, nullptr, judged, &tree, &error)) << error;
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> DeskFindings(const std::string& url) {
    std::unique_ptr<desk::Database> db = desk::OpenDesk(url, false);
    auto rows = db->Prepare(
        "SELECT s.name, f.delivery, f.file_name, f.line_in_file, f.column_in_line, f.code, f.severity, "
        "f.sentence FROM "
        "findings f JOIN shops s ON s.shop_id = f.shop_id WHERE f.origin <> 'desk'");
    std::vector<std::string> found;
    while (rows->Step()) {
        found.push_back(rows->Text(0) + "|" + rows->Text(1) + "|" + rows->Text(2) + "|" + rows->Text(3) +
                        "|" + rows->Text(4) + "|" + rows->Text(5) + "|" + rows->Text(6) + "|" +
                        rows->Text(7));
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST_P(Engines, MonthByMonthGivesTheFindingsOfOneCheckOverTheWholeHistory) {
    checktest::WriteBytes("accept.txt", "JBA-4711 gap SALES.TXT 9 13\n");
    exportcheck::Acceptance acceptance;
    std::string error;
    ASSERT_TRUE(exportcheck::ReadAcceptance("accept.txt", &acceptance, &error)) << error;
    // The deliveries are written into stage/ and moved into tree/ one month at a time.
    const std::vector<std::vector<Delivery>> steps = Steps();
    for (size_t step = 0; step < steps.size(); ++step) {
        for (const Delivery& delivery : steps[step]) {
            checktest::WriteDelivery(delivery);
            const fs::path to = fs::path("tree") / fs::path(delivery.folder).lexically_relative("stage");
            fs::create_directories(to.parent_path());
            fs::rename(delivery.folder, to);
        }
        // A shop whose second delivery cannot be read (neither file in it): the numbering
        // of the deliveries after it is the checker's still.
        fs::create_directories("tree/unreadable/d" + std::to_string(step + 1));
        if (step != 1) {
            Delivery delivery = step == 0 ? First("unreadable") : Third("unreadable");
            delivery.folder = "tree/unreadable/d" + std::to_string(step + 1);
            checktest::WriteDelivery(delivery);
        }
        // A shop whose second SALES.TXT cannot be read (a NUL byte in it): that file is
        // left out of the comparisons, and said so with it.
        Delivery leftOut = step == 0 ? First("leftout") : step == 1 ? Second("leftout") : Third("leftout");
        leftOut.folder = "tree/leftout/d" + std::to_string(step + 1);
        checktest::WriteDelivery(leftOut);
        if (step == 1) {
            const std::string path = leftOut.folder + "/VELMORA/SALES.TXT";
            std::string bytes = desktest::FileText(path);
            bytes[10] = '\0';
            checktest::WriteBytes(path, bytes);
        }
        const desktest::Outcome load = RunDesk(Db({"load", "tree", "--accept", "accept.txt"}));
        // The month with the delivery that cannot be read says so; the others are 0 or 1.
        if (step == 1) {
            ASSERT_EQ(load.status, desk::kDeskUnreadable) << load.out << load.err;
        } else {
            ASSERT_LE(load.status, desk::kDeskDamaged) << load.out << load.err;
        }
        // After each month, the desk holds what a check of the history so far gives.
        EXPECT_EQ(DeskFindings(url_), CheckerFindings("tree", acceptance)) << "after month " << step + 1;
    }
    // The line read again is stored with the number that the judgement took.
    const std::string inventory = RunDesk(Db({"export", "inventory"})).out;
    EXPECT_NE(inventory.find("wide,d2,100000002,20261120,96385074,5,JBA-4711,"), std::string::npos)
        << inventory;
    const std::vector<std::string> found = DeskFindings(url_);
    // The histories' own findings are among them (the tree is not all clean).
    for (const char* code :
         {"|gap|", "|repeat|", "|resent|", "|periodOverlap|", "|jbaNumber|", "|jbaFiles|", "|inventoryDate|",
          "|noOptions|", "|noSales|", "|accepted|", "|outOfOrder|", "|leftOut|"}) {
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const std::string& row) {
            return row.find(code) != std::string::npos;
        })) << code;
    }
}

// A tree of shops over months: each month one delivery folder per shop, one shop's
// numbers leaving a gap of two, one shop sending nothing.
void WriteMonth(int month, const std::vector<std::string>& shops, int32_t* next,
                const std::string& gapShop = "", const std::string& silentShop = "") {
    for (size_t s = 0; s < shops.size(); ++s) {
        if (shops[s] == silentShop) continue;
        const std::string name = "2026-" + std::string(month < 10 ? "0" : "") + std::to_string(month);
        const std::string day = "2026" + std::string(month < 10 ? "0" : "") + std::to_string(month);
        Delivery delivery{.folder = "tree/" + shops[s] + "/" + name,
                          .sales = {{day + "05", "1" + std::to_string(month) + "001", 2},
                                    {day + "12", "1" + std::to_string(month) + "002", 1}},
                          .salesFrom = next[s],
                          .inventoryDate = day + "28",
                          .inventoryFrom = 2 * month - 1};
        if (shops[s] == gapShop) delivery.salesFrom += 2;
        checktest::WriteDelivery(delivery);
        next[s] = delivery.salesFrom + 3;
    }
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST_P(Engines, TreeOfThreeShopsLoadsOnceThenJudgesEachNewMonth) {
    const std::vector<std::string> shops = {"north", "south", "west"};
    int32_t next[3] = {1, 1, 1};
    for (int month = 1; month <= 3; ++month) WriteMonth(month, shops, next);
    const desktest::Outcome first = RunDesk(Db({"load", "tree"}));
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("9 deliveries loaded"), std::string::npos) << first.out;
    const std::string sales = RunDesk(Db({"export", "sales"})).out;
    EXPECT_EQ(Count(sales, "\r\n"), 1u + 9 * 3) << sales;

    // Again: nothing added, and it says so.
    const desktest::Outcome again = RunDesk(Db({"load", "tree"}));
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("nothing new: 9 deliveries already loaded, nothing added"), std::string::npos)
        << again.out;
    EXPECT_EQ(RunDesk(Db({"export", "sales"})).out, sales);

    // A fourth month with a gap in one shop: damaged, its lines out of the sales.
    WriteMonth(4, shops, next, "south");
    const desktest::Outcome gap = RunDesk(Db({"load", "tree"}));
    EXPECT_EQ(gap.status, 1) << gap.out << gap.err;
    EXPECT_NE(gap.out.find("south/2026-04: loaded, 5 lines, damaged, 1 problem"), std::string::npos)
        << gap.out;
    const std::string afterGap = RunDesk(Db({"export", "sales"})).out;
    EXPECT_EQ(Count(afterGap, "\r\n"), 1u + 11 * 3) << afterGap;
    EXPECT_EQ(Count(afterGap, "south,2026-04"), 0u);

    // A fifth clean month: 0 again, whatever the earlier damage.
    WriteMonth(5, shops, next);
    const desktest::Outcome clean = RunDesk(Db({"load", "tree"}));
    EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
    const std::string status = RunDesk(Db({"status"})).out;
    EXPECT_NE(status.find("south  clean       clean       clean       damaged     clean"), std::string::npos)
        << status;
    EXPECT_NE(status.find("2026-05: every shop has sent"), std::string::npos) << status;

    // A sixth month that one shop has not sent yet.
    WriteMonth(6, shops, next, "", "west");
    EXPECT_EQ(RunDesk(Db({"load", "tree"})).status, 0);
    const std::string june = RunDesk(Db({"status"})).out;
    EXPECT_NE(june.find("west   clean       clean       clean       clean       clean       -"),
              std::string::npos)
        << june;
    EXPECT_NE(june.find("2026-06: 1 shop has not sent: west"), std::string::npos) << june;
    EXPECT_NE(RunDesk(Db({"status", "--month", "2026-05"})).out.find("2026-05: every shop has sent"),
              std::string::npos);
}

TEST_P(Engines, AResentDocumentIsCountedOnceFromTheDeliveryThatFirstBroughtIt) {
    checktest::WriteDelivery(First("shop"));
    Delivery second = Second("shop");
    second.sales.insert(second.sales.begin(), {"20261110", "00002", 3});  // sent again
    checktest::WriteDelivery(second);
    fs::rename("stage", "tree");
    checktest::WriteBytes("accept.txt", "JBA-4711 resent 20261110 00002\n");
    const desktest::Outcome load = RunDesk(Db({"load", "tree", "--accept", "accept.txt"}));
    EXPECT_EQ(load.status, 0) << load.out << load.err;
    const std::string sales = RunDesk(Db({"export", "sales"})).out;
    // d1's 5 lines and d2's 3 of its own; the 3 lines of 00002 again are left out.
    EXPECT_EQ(Count(sales, "\r\n"), 1u + 5 + 3) << sales;
    EXPECT_EQ(Count(sales, ",00002,"), 3u) << sales;
    EXPECT_EQ(Count(sales, "shop,d1,"), 5u) << sales;
}

TEST_P(Engines, ADamagedDeliveryStaysOutOfTheViewsUntilItsDamageIsAccepted) {
    checktest::WriteDelivery(First("shop"));
    Delivery second = Second("shop");
    second.salesFrom = 8;  // 6 and 7 missing
    checktest::WriteDelivery(second);
    fs::rename("stage", "tree");
    EXPECT_EQ(RunDesk(Db({"load", "tree"})).status, 1);
    EXPECT_EQ(Count(RunDesk(Db({"export", "sales"})).out, "shop,d2,"), 0u);
    checktest::WriteBytes("accept.txt", "JBA-4711 gap SALES.TXT 6 7\n");
    const desktest::Outcome accept = RunDesk(Db({"load", "tree", "--accept", "accept.txt"}));
    EXPECT_EQ(accept.status, 0) << accept.out << accept.err;
    EXPECT_EQ(Count(RunDesk(Db({"export", "sales"})).out, "shop,d2,"), 3u);
    EXPECT_NE(RunDesk(Db({"export", "deliveries"})).out.find("shop,d2,"), std::string::npos);
    const std::string status = RunDesk(Db({"export", "status"})).out;
    EXPECT_NE(status.find("shop,2026-11,accepted,2"), std::string::npos)
        << status << RunDesk(Db({"export", "findings"})).out;
}

TEST_P(Engines, AChangedDeliveryIsRefusedWithAFindingAndNeverReplaced) {
    checktest::WriteDelivery(First("shop"));
    fs::rename("stage", "tree");
    ASSERT_EQ(RunDesk(Db({"load", "tree"})).status, 0);
    const std::string sales = RunDesk(Db({"export", "sales"})).out;
    std::string bytes = desktest::FileText("tree/shop/d1/VELMORA/SALES.TXT");
    bytes[bytes.find("00001")] = '7';
    checktest::WriteBytes("tree/shop/d1/VELMORA/SALES.TXT", bytes);
    checktest::WriteBytes("tree/shop/d1/notes.txt", "late");
    const desktest::Outcome changed = RunDesk(Db({"load", "tree"}));
    EXPECT_EQ(changed.status, 1);
    EXPECT_NE(changed.out.find("shop/d1: refused: its files differ from those loaded (VELMORA/SALES.TXT "
                               "changed, notes.txt added)"),
              std::string::npos)
        << changed.out;
    EXPECT_EQ(RunDesk(Db({"export", "sales"})).out, sales);
    const std::string findings = RunDesk(Db({"export", "findings"})).out;
    EXPECT_EQ(Count(findings, ",changed,"), 1u) << findings;
    // Refused again, still one finding.
    EXPECT_EQ(RunDesk(Db({"load", "tree"})).status, 1);
    EXPECT_EQ(Count(RunDesk(Db({"export", "findings"})).out, ",changed,"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Desk, Engines, ::testing::ValuesIn(desktest::kEngines), EngineName);

}  // namespace
