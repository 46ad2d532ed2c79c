// The host's conversation with the real velmora.dll: handshake, refusal reports,
// registration, the install notice and unloading.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "contracts/host_codes.h"
#include "framework/host_entries.h"
#include "framework/host_interface.h"
#include "hostsim/control/tarnok_control_tables.h"
#include "report/layout_check.h"
#include "tests/support/host_fixture.h"
#include "tests/support/host_texts.h"
#include "tests/support/table_rows.h"
#include "tests/support/test_support.h"

namespace {

using tarnok::HostSession;

// A fresh host whose profile holds no install flag: the notice's own rows set it.
// The registration after a refused handshake: flag 1, and the module's one box that
// explains the refusal, with the host's caption and flags.
void ExpectRefusalExplained(const tarnok::RegisterSeen& refusal, const std::string& text) {
    EXPECT_EQ(refusal.flag, 1);
    EXPECT_EQ(refusal.result, 0);
    ASSERT_EQ(refusal.boxes.size(), 1u);
    EXPECT_EQ(refusal.boxes[0].caption, texts::kRefusalCaption);
    EXPECT_EQ(refusal.boxes[0].flags, 49153u);
    EXPECT_EQ(refusal.boxes[0].text, text);
}

class Lifecycle : public test::HostTest {
  protected:
    void SetUp() override { ResetHost(); }
};

struct VersionRow {
    const char* label;
    int version;
    int handshake;
};
PRINTS_LABEL(VersionRow)

const VersionRow kVersionRows[] = {
    {.label = "version 111 refused", .version = hostcode::kInterfaceVersion - 1, .handshake = -1},
    {.label = "version 112 accepted", .version = hostcode::kInterfaceVersion, .handshake = 0},
    {.label = "version 113 refused", .version = hostcode::kInterfaceVersion + 1, .handshake = -1},
    // 112 in the low 16 bits: the version is compared as 32 bits.
    {.label = "version 0x10070 refused", .version = 0x10000 + hostcode::kInterfaceVersion, .handshake = -1},
};

class InterfaceVersion : public Lifecycle, public ::testing::WithParamInterface<VersionRow> {};

TEST_P(InterfaceVersion, OtherThan112IsRefusedAndExplained) {
    const VersionRow& row = GetParam();
    TarnokSetInterfaceVersion(row.version);
    ASSERT_TRUE(session_.Load().loaded);
    // The host's name buffer cut to the name and its NUL: the module writes no more.
    char name[15] = {};
    EXPECT_EQ(session_.CallExport30001(HostSession::HostValue(), name), row.handshake);
    EXPECT_EQ(name, texts::kDisplayName);
    // The layout check runs only for an accepted version.
    EXPECT_EQ(test::CallsOf(host::kHostTable).size(), row.handshake == 0 ? 3u : 0u);
    if (row.handshake == 0) return;
    const tarnok::RegisterSeen refusal = session_.Register();
    ExpectRefusalExplained(refusal, texts::kVersionMessage);
    EXPECT_EQ(test::CallsOf(host::kHostMessageBoxF).size(), 1u);
}

TABLE_ROWS(Rows, InterfaceVersion, kVersionRows);

struct LayoutRow {
    const char* label;
    std::vector<std::pair<int, int>> sizes;  // table, record size (0: table missing)
    std::vector<std::string> lines;
};
PRINTS_LABEL(LayoutRow)

const LayoutRow kLayoutRows[] = {
    {.label = "one table two bytes larger", .sizes = {{44, 1270}}, .lines = {"Tspr\t1268\t1270"}},
    {.label = "two tables, in check order",
     .sizes = {{49, 1000}, {44, 1200}},
     .lines = {"Tspr\t1268\t1200", "k9\t1024\t1000"}},
    {.label = "missing table", .sizes = {{45, 0}}, .lines = {"Tspr_dok\t515\tbrak"}},
    // The descriptor's 16-bit slot holds the raw bits of 40000: a negative size.
    {.label = "size 40000 read as signed 16 bits", .sizes = {{49, 40000}}, .lines = {"k9\t1024\t-25536"}},
};

class RecordSizes : public Lifecycle, public ::testing::WithParamInterface<LayoutRow> {};

TEST_P(RecordSizes, DifferingOnesAreRefusedAndListedOnce) {
    const LayoutRow& row = GetParam();
    for (const auto& [table, size] : row.sizes) {
        if (size == 0) {
            TarnokSetTableMissing(table, 1);
        } else {
            TarnokSetTableRecordSize(table, size);
        }
    }
    ASSERT_TRUE(session_.Load().loaded);
    EXPECT_EQ(session_.Handshake().result, -1);
    // A second handshake in the same load finds the same tables and lists none twice.
    EXPECT_EQ(session_.CallExport30001(HostSession::HostValue(), nullptr), -1);
    const tarnok::RegisterSeen refusal = session_.Register();
    ExpectRefusalExplained(refusal, texts::MismatchReport(row.lines, VELMORA_DLL));
    EXPECT_EQ(test::CallsOf(host::kHostMessageBox).size(), 1u);
    EXPECT_TRUE(test::CallsOf(host::kHostRegisterReport).empty());
}

TABLE_ROWS(Rows, RecordSizes, kLayoutRows);

// Sizes that change between two handshakes of one load: each check sets its records
// afresh, without a successor, and adds behind the list what differs now. A record of
// the earlier list stays at its head (the list is never emptied while loaded).
TEST_F(Lifecycle, SecondHandshakeWithOtherSizesListsWhatTheStepsGive) {
    ASSERT_TRUE(session_.Load().loaded);
    TarnokSetTableRecordSize(44, 1270);
    TarnokSetTableRecordSize(49, 1000);
    EXPECT_EQ(session_.Handshake().result, -1);
    TarnokResetTables();
    TarnokSetTableRecordSize(45, 517);
    EXPECT_EQ(session_.CallExport30001(HostSession::HostValue(), nullptr), -1);
    const tarnok::RegisterSeen refusal = session_.Register();
    EXPECT_EQ(refusal.flag, 1);
    ASSERT_EQ(refusal.boxes.size(), 1u);
    EXPECT_EQ(std::string(refusal.boxes[0].text),
              texts::MismatchReport({"Tspr\t1268\t1268", "Tspr_dok\t515\t517"}, VELMORA_DLL));
    EXPECT_EQ(test::Boxes().size(), 1u);
}

// The trailer names the module's file: the part of its path after the last backslash,
// or the whole path when it has none. Run on the module's code linked into this program.
struct TrailerRow {
    const char* label;
    const char* path;
    const char* fileName;
};
PRINTS_LABEL(TrailerRow)

const TrailerRow kTrailerRows[] = {
    {.label = "a path with folders", .path = "Z:\\plugins\\velmora.dll", .fileName = "velmora.dll"},
    {.label = "a path without a backslash", .path = "velmora.dll", .fileName = "velmora.dll"},
    {.label = "an empty path", .path = "", .fileName = ""},
};

class LayoutReportTrailer : public ::testing::TestWithParam<TrailerRow> {};

TEST_P(LayoutReportTrailer, NamesTheModulesFileFromItsPath) {
    const TrailerRow& row = GetParam();
    test::BindCoreOnce();
    char savedPath[sizeof(OwnModulePath)];
    memcpy(savedPath, OwnModulePath, sizeof(savedPath));
    TableLayoutCheck* const savedList = LayoutMismatches;
    TarnokReset();
    TarnokSetTableRecordSize(44, 1270);
    LayoutMismatches = nullptr;
    strcpy(host::ModuleRecordForTests().ownPath, row.path);
    EXPECT_EQ(CheckTableLayouts(), 1);
    ShowLayoutReport();
    const auto boxes = test::Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(std::string(boxes[0].text), texts::MismatchReport({"Tspr\t1268\t1270"}, row.fileName));
    memcpy(host::ModuleRecordForTests().ownPath, savedPath, sizeof(savedPath));
    LayoutMismatches = savedList;
    TarnokReset();
}

TABLE_ROWS(Rows, LayoutReportTrailer, kTrailerRows);

TEST_F(Lifecycle, AcceptedModuleRegistersItsReportEntry) {
    ASSERT_TRUE(session_.Load().loaded);
    EXPECT_EQ(session_.Handshake().result, 0);
    const tarnok::RegisterSeen registration = session_.Register();
    EXPECT_EQ(registration.flag, 0);
    EXPECT_EQ(registration.result, 0);
    EXPECT_EQ(registration.menu, std::vector<std::string>{texts::kMenuTitle});
    const auto registrations = test::CallsOf(host::kHostRegisterReport);
    ASSERT_EQ(registrations.size(), 1u);
    const auto* entry =
        reinterpret_cast<const unsigned char*>(static_cast<uintptr_t>(registrations[0].args[0]));
    uint32_t fields[5];
    memcpy(fields, entry, sizeof(fields));
    EXPECT_EQ(fields[0], 0x43080000u);
    EXPECT_EQ(reinterpret_cast<const char*>(static_cast<uintptr_t>(fields[1])), texts::kMenuTitle);
    EXPECT_EQ(fields[2], 31004u);
    EXPECT_NE(fields[3], 0u);
    EXPECT_EQ(fields[4], 0u);
}

TEST_F(Lifecycle, UnloadCallOnlyWithdrawsTheReport) {
    StartModule();
    TarnokReset();
    char buffer[20];
    memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(session_.CallExport30001(nullptr, buffer), 0);
    const auto calls = test::Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ordinal, static_cast<uint32_t>(host::kHostUnregisterReport));
    EXPECT_EQ(calls[0].args[0], 31004u);
    EXPECT_EQ(buffer[0], 'x') << "the buffer is not used";
    EXPECT_EQ(session_.CallExport30009(), 0);
    EXPECT_EQ(TarnokCallCount(), 1u) << "30009 calls nothing";
}

// One row per stored state of the install notice's flag.
struct NoticeRow {
    const char* label;
    const char* stored;  // null: no value
    std::vector<int32_t> formAnswer;
    bool shown;
    const char* storedAfter;
    uint32_t resultUpperBits = 0;  // what the profile read's result carries above its 16 bits
};
PRINTS_LABEL(NoticeRow)

const NoticeRow kNoticeRows[] = {
    {.label = "no stored flag", .stored = nullptr, .formAnswer = {}, .shown = true, .storedAfter = "0"},
    {.label = "stored 0", .stored = "0", .formAnswer = {}, .shown = true, .storedAfter = "0"},
    {.label = "stored 1", .stored = "1", .formAnswer = {}, .shown = false, .storedAfter = "1"},
    {.label = "form sets the flag", .stored = nullptr, .formAnswer = {1}, .shown = true, .storedAfter = "1"},
    {.label = "unreadable value", .stored = "abc", .formAnswer = {}, .shown = true, .storedAfter = "0"},
    {.label = "only the low 16 bits count",
     .stored = "65536",
     .formAnswer = {},
     .shown = true,
     .storedAfter = "0"},
    {.label = "stored 65537: its low 16 bits are 1",
     .stored = "65537",
     .formAnswer = {},
     .shown = false,
     .storedAfter = "65537"},
    {.label = "found, with the read's result carrying upper bits",
     .stored = "1",
     .formAnswer = {},
     .shown = false,
     .storedAfter = "1",
     .resultUpperBits = 0x7E01},
    {.label = "not found, with the read's result carrying upper bits",
     .stored = nullptr,
     .formAnswer = {},
     .shown = true,
     .storedAfter = "0",
     .resultUpperBits = 0x7E01},
    {.label = "the form's flag written back as its low 16 bits",
     .stored = nullptr,
     .formAnswer = {0x10000},
     .shown = true,
     .storedAfter = "0"},
    {.label = "the low 16 bits written back sign-extended",
     .stored = nullptr,
     .formAnswer = {0x1FFFF},
     .shown = true,
     .storedAfter = "-1"},
    {.label = "the form leaves 0x8000",
     .stored = nullptr,
     .formAnswer = {0x8000},
     .shown = true,
     .storedAfter = "-32768"},
};

class InstallNotice : public Lifecycle, public ::testing::WithParamInterface<NoticeRow> {};

TEST_P(InstallNotice, IsShownUntilTheFormLeavesANonZeroFlag) {
    const NoticeRow& row = GetParam();
    if (row.stored != nullptr) SetInstallFlag(row.stored);
    TarnokSetProfileResultUpperBits(row.resultUpperBits);
    if (!row.formAnswer.empty()) {
        TarnokScriptAnswers(kTarnokForm, row.formAnswer.data(), static_cast<uint32_t>(row.formAnswer.size()));
    }
    ASSERT_TRUE(session_.Load().loaded);
    ASSERT_EQ(session_.Handshake().result, 0);
    const tarnok::RegisterSeen registration = session_.Register();
    ASSERT_EQ(registration.result, 0);
    const auto forms = test::CallsOf(host::kHostShowForm);
    ASSERT_EQ(forms.size(), row.shown ? 1u : 0u);
    if (row.shown) {
        EXPECT_EQ(forms[0].args[0], 1668u);
        EXPECT_EQ(forms[0].args[2], 0u);
        ASSERT_EQ(registration.boxes.size(), 1u);
        EXPECT_EQ(registration.boxes[0].text, texts::kInstallNotice);
    }
    char value[16] = {};
    ASSERT_EQ(TarnokProfileRead(hostcode::kProfileSection, hostcode::kProfileKey, value, sizeof(value)), 1);
    EXPECT_STREQ(value, row.storedAfter);
}

TABLE_ROWS(Rows, InstallNotice, kNoticeRows);

// A newer host in a whole session: the report never reaches its menu.
TEST_F(Lifecycle, WholeHostSessionWithANewerHostIsRefusedAndExplained) {
    TarnokSetInterfaceVersion(113);
    ASSERT_TRUE(session_.Load().loaded);
    EXPECT_EQ(session_.Handshake().result, -1);
    const tarnok::RegisterSeen refusal = session_.Register();
    EXPECT_EQ(refusal.flag, 1);
    EXPECT_TRUE(refusal.menu.empty());
    ASSERT_EQ(refusal.boxes.size(), 1u);
    EXPECT_EQ(refusal.boxes[0].text, texts::kVersionMessage);
    EXPECT_EQ(session_.Choose().result, -1) << "nothing to choose";
    EXPECT_TRUE(test::CallsOf(host::kHostTable).empty()) << "no layout check for a refused version";
    EXPECT_TRUE(test::CallsOf(host::kHostRegisterReport).empty());
}

TEST_F(Lifecycle, WholeHostSessionLoadsRegistersAndUnloadsCleanly) {
    ASSERT_TRUE(session_.Load().loaded);
    const tarnok::HandshakeSeen handshake = session_.Handshake();
    EXPECT_EQ(handshake.result, 0);
    EXPECT_EQ(handshake.displayName, texts::kDisplayName);
    EXPECT_EQ(session_.Register().menu.size(), 1u);
    const tarnok::UnloadSeen unload = session_.Unload();
    EXPECT_TRUE(unload.withdrawn);
    EXPECT_EQ(unload.result, 0);
    EXPECT_EQ(unload.reportsLeft, 0u);
    EXPECT_FALSE(session_.loaded());
}

}  // namespace
