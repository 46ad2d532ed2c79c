// The host's conversation with the real velmora.dll: handshake, refusal reports,
// registration, the install notice and unloading.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/host_interface.h"
#include "hostsim/control/tarnok_control_tables.h"
#include "test_support.h"

namespace {

using test::g_hostValue;
using test::Handshake;
using test::LoadCall;

// Clears the simulated host's state before and after each test and points its profile file into a
// directory of the test's own, so a stored install flag cannot leak from one test to another.
class Lifecycle : public ::testing::Test {
  protected:
    void SetUp() override {
        TarnokReset();
        TarnokSetProfileFile((work_.path() + "\\TARNOK.PRF").c_str());
    }
    void TearDown() override { TarnokReset(); }
    // Built with the fixture, before SetUp needs its path, and destroyed after TearDown has run.
    // The running test's name keeps the directories apart.
    test::ScopedWorkDir work_{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// The version message, as the host receives it after formatting.
std::string VersionMessage() {
    // The bytes are Mazovia, as the module hands them over. A hex escape swallows every hex digit
    // after it, so "modu\x92" and "em" must stay separate literals: joined, the escape would read
    // as \x92e.
    return std::string("Modu\x92") + " \"Raport Velmora\" i program wyst\x91" + "puj\x86" + " w r\xA2\xA7" +
           "nych wersjach!\n\nZosta\x92" + " zakualizowany tylko program albo tylko modu\x92" +
           ",\na nie oba jednocze\x9E" + "nie! Aby naprawi\x8D" + " t\x91" + " sytuacj\x91" +
           "\nzainstaluj aktualizacj\x91" + " programu wraz z modu\x92" +
           "em \"Raport Velmora\".\n\nMODU\x9C" + " NIE ZOSTANIE ZA\x9C" + "ADOWANY!!!\n";
}

struct VersionRow {
    int version;
    int handshake;
};

TEST_F(Lifecycle, InterfaceVersionOtherThan112IsRefusedAndExplained) {
    // The rows take both neighbours of 112, so a check for "at least" or "at most" would fail as
    // well as a missing one.
    for (const VersionRow row : {VersionRow{111, -1}, VersionRow{112, 0}, VersionRow{113, -1}}) {
        TarnokReset();
        TarnokSetInterfaceVersion(row.version);
        test::LoadedModule module;
        ASSERT_TRUE(module.loaded());
        // Exactly the 14 characters of the name and its NUL. The name is expected on refusal too,
        // so the host can say which module it turned away.
        char name[15] = {};
        EXPECT_EQ(module.Export<Handshake>(30001)(&g_hostValue, name), row.handshake) << row.version;
        EXPECT_STREQ(name, "Raport Velmora");
        // The layout check runs only for an accepted version.
        EXPECT_EQ(test::CallsOf(host::kHostTable).size(), row.handshake == 0 ? 3u : 0u) << row.version;
        if (row.handshake == 0) continue;
        // Argument 1 follows a refused handshake and makes the module explain itself; the tests of
        // accepted modules pass 0. The call returns 0 in both cases.
        EXPECT_EQ(module.Export<LoadCall>(30008)(1), 0);
        const auto boxes = test::Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_STREQ(boxes[0].caption, "STOP!!!");
        EXPECT_EQ(boxes[0].flags, 49153u);
        EXPECT_EQ(std::string(boxes[0].text), VersionMessage());
        EXPECT_EQ(test::CallsOf(host::kHostMessageBoxF).size(), 1u);
    }
}

// The mismatch table as the host receives it.
std::string MismatchReport(const std::vector<std::string>& lines, const std::string& fileName) {
    // The header line sets its own tab stops, and the loop gives each table line another set. The
    // columns are table name, size in the module and size in the host.
    std::string text = std::string("Rozmiary rekord\xA2") + "w niekt\xA2" + "rych tabel nie zgadzaj\x86" +
                       " si\x91" + "\nmi\x91" + "dzy programem a wtyczk\x86" +
                       " \"Raport Velmora\":\n\n\x01tl18l33\x01TABELA\tWE WTYCZCE\tW PROGRAMIE\n";
    for (const std::string& line : lines) text += "\x01tp25p40\x01" + line + "\n";
    return text + "\nModu\x92" + " wtyczki \x02" + fileName + "\x01\nNIE zostanie za\x92" + "adowany!";
}

struct LayoutRow {
    const char* label;
    std::vector<std::pair<int, int>> sizes;  // table, record size (0: table missing)
    // Name, the module's size and the host's size, tab separated, in the order the module checks
    // the tables.
    std::vector<std::string> lines;
};

TEST_F(Lifecycle, DifferingRecordSizesAreRefusedAndListedOnce) {
    // The second row sets table 49 before table 44 yet expects Tspr first, which shows that the
    // order comes from the module's check and not from the host. A missing table reads "brak" in
    // place of a size.
    const LayoutRow rows[] = {
        {"one table two bytes larger", {{44, 1270}}, {"Tspr\t1268\t1270"}},
        {"two tables, in check order", {{49, 1000}, {44, 1200}}, {"Tspr\t1268\t1200", "k9\t1024\t1000"}},
        {"missing table", {{45, 0}}, {"Tspr_dok\t515\tbrak"}},
    };
    for (const LayoutRow& row : rows) {
        TarnokReset();
        for (const auto& [table, size] : row.sizes) {
            if (size == 0) {
                TarnokSetTableMissing(table, 1);
            } else {
                TarnokSetTableRecordSize(table, size);
            }
        }
        test::LoadedModule module;
        ASSERT_TRUE(module.loaded());
        // A second handshake in the same load finds the same tables and lists none twice.
        EXPECT_EQ(module.Export<Handshake>(30001)(&g_hostValue, nullptr), -1) << row.label;
        EXPECT_EQ(module.Export<Handshake>(30001)(&g_hostValue, nullptr), -1) << row.label;
        EXPECT_EQ(module.Export<LoadCall>(30008)(1), 0);
        const auto boxes = test::Boxes();
        ASSERT_EQ(boxes.size(), 1u) << row.label;
        EXPECT_STREQ(boxes[0].caption, "STOP!!!");
        EXPECT_EQ(boxes[0].flags, 49153u);
        // Comparing the whole text catches a duplicate line left by the second handshake, and also
        // a table listed although its size agrees.
        EXPECT_EQ(std::string(boxes[0].text), MismatchReport(row.lines, VELMORA_DLL)) << row.label;
        EXPECT_EQ(test::CallsOf(host::kHostMessageBox).size(), 1u);
        EXPECT_TRUE(test::CallsOf(host::kHostRegisterReport).empty());
    }
}

// Sizes that change between two handshakes of one load: each check sets its records
// afresh, without a successor, and adds behind the list what differs now. A record of
// the earlier list stays at its head (the list is never emptied while loaded).
TEST_F(Lifecycle, SecondHandshakeWithOtherSizesListsWhatTheStepsGive) {
    // The first handshake lists Tspr and k9. The second sets Tspr's record again, now 1268 against
    // 1268 and with no successor, so k9 drops out; Tspr_dok, 515 against 517, is then added behind
    // the Tspr record still at the head.
    test::LoadedModule module;
    ASSERT_TRUE(module.loaded());
    TarnokSetTableRecordSize(44, 1270);
    TarnokSetTableRecordSize(49, 1000);
    EXPECT_EQ(module.Export<Handshake>(30001)(&g_hostValue, nullptr), -1);
    // Puts back the table sizes alone; the module stays loaded, so its list lives on into the
    // second handshake.
    TarnokResetTables();
    TarnokSetTableRecordSize(45, 517);
    EXPECT_EQ(module.Export<Handshake>(30001)(&g_hostValue, nullptr), -1);
    EXPECT_EQ(module.Export<LoadCall>(30008)(1), 0);
    const auto boxes = test::Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(std::string(boxes[0].text),
              MismatchReport({"Tspr\t1268\t1268", "Tspr_dok\t515\t517"}, VELMORA_DLL));
}

TEST_F(Lifecycle, AcceptedModuleRegistersItsReportEntry) {
    test::LoadedModule module;
    ASSERT_TRUE(module.loaded());
    EXPECT_EQ(module.Export<Handshake>(30001)(&g_hostValue, nullptr), 0);
    EXPECT_EQ(module.Export<LoadCall>(30008)(0), 0);
    const auto registrations = test::CallsOf(host::kHostRegisterReport);
    ASSERT_EQ(registrations.size(), 1u);
    // The logged argument is a 32-bit address inside the module. It can be read here because the
    // module shares this process, and only while it stays loaded.
    const auto* entry =
        reinterpret_cast<const unsigned char*>(static_cast<uintptr_t>(registrations[0].args[0]));
    uint32_t fields[5];
    // Copying the five words out avoids reading them through a pointer of another type. Word 1 is
    // itself the address of the title, and word 2 is the number the unload call later passes to
    // withdraw the report.
    memcpy(fields, entry, sizeof(fields));
    EXPECT_EQ(fields[0], 0x43080000u);
    EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<uintptr_t>(fields[1])), "Raport ~V~elmora");
    EXPECT_EQ(fields[2], 31004u);
    EXPECT_NE(fields[3], 0u);
    EXPECT_EQ(fields[4], 0u);
    EXPECT_EQ(TarnokMenuCount(), 1u);
    char title[32];
    ASSERT_EQ(TarnokMenuTitle(0, title, sizeof(title)), 1);
    EXPECT_STREQ(title, "Raport ~V~elmora");
}

TEST_F(Lifecycle, UnloadCallOnlyWithdrawsTheReport) {
    test::LoadedModule module;
    ASSERT_TRUE(module.loaded());
    ASSERT_EQ(module.Export<Handshake>(30001)(&g_hostValue, nullptr), 0);
    ASSERT_EQ(module.Export<LoadCall>(30008)(0), 0);
    // Empties the call log, so the count of 1 below covers the unload alone and not the
    // registration before it.
    TarnokReset();
    char buffer[20];
    memset(buffer, 'x', sizeof(buffer));
    // A null host value turns the handshake entry into the unload call. The x bytes placed in the
    // buffer would show a name written there.
    EXPECT_EQ(module.Export<Handshake>(30001)(nullptr, buffer), 0);
    const auto calls = test::Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ordinal, static_cast<uint32_t>(host::kHostUnregisterReport));
    EXPECT_EQ(calls[0].args[0], 31004u);
    EXPECT_EQ(buffer[0], 'x') << "the buffer is not used";
    EXPECT_EQ(module.Export<int(__cdecl*)()>(30009)(), 0);
    EXPECT_EQ(TarnokCallCount(), 1u) << "30009 calls nothing";
}

// One row per stored state of the install notice's flag.
struct NoticeRow {
    const char* label;
    const char* stored;  // null: no value
    // What the form writes back into the flag; when empty, no answer is scripted and the flag
    // keeps the value it was read with.
    std::vector<int32_t> formAnswer;
    bool shown;
    const char* storedAfter;
};

TEST_F(Lifecycle, InstallNoticeIsShownUntilTheFormLeavesANonZeroFlag) {
    // 65536 is 0x10000, whose low 16 bits are 0, so it counts as unset: the form appears and "0"
    // is stored. "abc" ends the same way.
    const NoticeRow rows[] = {
        {"no stored flag", nullptr, {}, true, "0"}, {"stored 0", "0", {}, true, "0"},
        {"stored 1", "1", {}, false, "1"},          {"form sets the flag", nullptr, {1}, true, "1"},
        {"unreadable value", "abc", {}, true, "0"}, {"only the low 16 bits count", "65536", {}, true, "0"},
    };
    for (const NoticeRow& row : rows) {
        TarnokReset();
        // The fourth row expects no stored value although the third ends with "1", so each round
        // relies on these two calls to begin with an empty profile.
        TarnokSetProfileFile((work_.path() + "\\TARNOK.PRF").c_str());
        if (row.stored != nullptr) TarnokProfileWrite("RaportVelmora", "Pytaj", row.stored);
        if (!row.formAnswer.empty()) {
            TarnokScriptAnswers(kTarnokForm, row.formAnswer.data(),
                                static_cast<uint32_t>(row.formAnswer.size()));
        }
        test::LoadedModule module;
        ASSERT_TRUE(module.loaded());
        ASSERT_EQ(module.Export<Handshake>(30001)(&g_hostValue, nullptr), 0);
        ASSERT_EQ(module.Export<LoadCall>(30008)(0), 0);
        const auto forms = test::CallsOf(host::kHostShowForm);
        ASSERT_EQ(forms.size(), row.shown ? 1u : 0u) << row.label;
        if (row.shown) {
            EXPECT_EQ(forms[0].args[0], 1668u);
            EXPECT_EQ(forms[0].args[2], 0u);
            const auto boxes = test::Boxes();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_STREQ(boxes[0].text, "Zainstalowano wtyczk\x91 do programu:\nRaport Velmora");
        }
        char value[16] = {};
        // The read must find a value in every row, including those that began with none: the
        // module writes the flag back after a load that showed the form.
        ASSERT_EQ(TarnokProfileRead("RaportVelmora", "Pytaj", value, sizeof(value)), 1) << row.label;
        EXPECT_STREQ(value, row.storedAfter) << row.label;
    }
}

TEST_F(Lifecycle, WholeHostSessionLoadsRegistersAndUnloadsCleanly) {
    TarnokSession session = {};
    session.runs = 0;
    // The simulated host does the loading and the calls itself here, so this checks the order a
    // host uses and not one chosen by the test. One registration must be matched by one
    // withdrawal.
    ASSERT_EQ(TarnokRunSession(VELMORA_DLL, &session), 1);
    EXPECT_EQ(session.handshake, 0);
    EXPECT_STREQ(session.displayName, "Raport Velmora");
    EXPECT_EQ(session.registered, 1);
    EXPECT_EQ(session.unload, 0);
    EXPECT_EQ(session.unregistered, 1);
}

}  // namespace
