// The real velmora.dll loaded into the simulated host: binding at attach, the
// missing-entry box, and the handshake.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/host_interface.h"
#include "test_support.h"

namespace {

// No profile file is set up, unlike in the lifecycle tests, because these tests stop short of
// entry 30008, which reads it.
class Load : public ::testing::Test {
  protected:
    void SetUp() override { TarnokReset(); }
    void TearDown() override { TarnokReset(); }
};

TEST_F(Load, FullHostLoadsWithoutABoxAndAcceptsTheHandshake) {
    test::LoadedModule module;
    ASSERT_TRUE(module.loaded());
    EXPECT_EQ(TarnokBoxCount(), 0u);
    auto handshake = module.Export<int(__stdcall*)(void*, char*)>(30001);
    ASSERT_NE(handshake, nullptr);
    char name[32];
    memset(name, 'x', sizeof(name));
    // Any non-null address will do as the host value; a null one would make this the unload call.
    int hostValue = 0;
    EXPECT_EQ(handshake(&hostValue, name), 0);
    // Sixteen bytes cover the 14 characters, the NUL and one x after it, so a write past the NUL
    // fails the test. A string comparison would stop too early to see it.
    EXPECT_EQ(memcmp(name, "Raport Velmora\0x", 16), 0);
    EXPECT_EQ(handshake(&hostValue, nullptr), 0);
    EXPECT_EQ(module.Export<int(__cdecl*)()>(30009)(), 0);
}

// One row per missing-entry scenario: what the host lacks, what the user presses, and
// what the load does.
struct MissingCase {
    const char* label;
    std::vector<uint32_t> hidden;
    // One answer per box, used in order.
    std::vector<int32_t> answers;
    bool loads;
    size_t boxes;
    const char* named;  // entry named in the first box
};

class MissingEntry : public Load, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingEntry, IsReportedAndDecidesTheLoad) {
    const MissingCase& c = GetParam();
    // The entries are bound while the DLL attaches, so both the hiding and the answers have to be
    // in place before LoadedModule is built.
    for (uint32_t ordinal : c.hidden) TarnokHideExport(ordinal);
    TarnokScriptAnswers(kTarnokPlatformBox, c.answers.data(), static_cast<uint32_t>(c.answers.size()));
    {
        // The inner scope ends the module's life before the boxes are examined; the host's log of
        // them outlasts it.
        test::LoadedModule module;
        EXPECT_EQ(module.loaded(), c.loads);
    }
    const auto boxes = test::Boxes();
    ASSERT_EQ(boxes.size(), c.boxes);
    for (const TarnokBox& box : boxes) {
        EXPECT_EQ(box.kind, kTarnokPlatformBox);
        EXPECT_EQ(box.buttons, 7u) << "Abort, Retry and Ignore";
        // The two spaces before the number and the one after it include the blanked markers that
        // surround it in the module's text.
        const std::string expected = std::string("brak wpisu  ") + c.named + " \n";
        EXPECT_NE(strstr(box.text, expected.c_str()), nullptr) << box.text;
    }
}

// Two retries meet the same gap again, so the last retry row counts 3 boxes. Ignore lets the load
// go on only where a stub can stand in: 30204 loads, 52029 does not. With 52034 hidden too, the
// load ends without a second box. The labels become test names and so must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, MissingEntry,
    ::testing::Values(
        MissingCase{"Entry4Abort", {38417}, {IDABORT}, false, 1, "38417"},
        MissingCase{"RetryTwiceThenAbort", {38417}, {IDRETRY, IDRETRY, IDABORT}, false, 3, "38417"},
        MissingCase{"Entry7Ignore", {30204}, {IDIGNORE}, true, 1, "30204"},
        MissingCase{"IgnoreThenSilentEndAt52034", {30204, 52034}, {IDIGNORE}, false, 1, "30204"},
        MissingCase{"Entry2IgnoreHasNoStub", {52029}, {IDIGNORE}, false, 1, "52029"},
        MissingCase{"Entry1IgnoreGetsItsRealSizeStub", {52028}, {IDIGNORE}, true, 1, "52028"},
        MissingCase{"InheritedOperationIgnoreHasNoStub", {20940}, {IDIGNORE}, false, 1, "20940"}),
    [](const auto& row) { return std::string(row.param.label); });

TEST_F(Load, MissingEntryBoxShowsTheseBytesAfterConversion) {
    TarnokHideExport(host::kHostMessageBox);
    test::ScriptPlatformAnswers({IDIGNORE});
    test::LoadedModule module;
    ASSERT_TRUE(module.loaded());
    char path[300];
    // The text names the module by its full path, which is known only once the DLL is loaded; that
    // is why the box is answered with Ignore.
    ASSERT_NE(GetModuleFileNameA(module.handle(), path, sizeof(path)), 0u);
    const auto boxes = test::Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // Markers 2 and 1 blanked; the Polish letters in Windows-1250.
    const std::string expected = std::string("W module  ") + path +
                                 " \nbrak wpisu  52028 \nWywo\xB3"
                                 "ano z wtyczki  Raport Velmora .\n\nB\xB3\xB9"
                                 "d ten mo\xBF"
                                 "na zignorowa\xE6"
                                 " lecz dalsza praca\nprogramu w tych warunkach mo\xBF"
                                 "e by\xE6"
                                 " niebezpieczna.\n\nKonieczna jest aktualizacja programu!";
    EXPECT_EQ(std::string(boxes[0].text), expected);
    EXPECT_STREQ(boxes[0].caption,
                 "POWA\xAF"
                 "NY B\xA3\xA5"
                 "D WTYCZKI");
}

TEST_F(Load, EachLoadStartsWithTheIgnoreFlagClear) {
    {
        // The scope unloads the first module before the second load; otherwise Windows would only
        // raise the reference count and not attach again. The entry stays hidden, so an ignore
        // flag that survived would give one box and a successful load instead of two boxes and a
        // refusal.
        TarnokHideExport(30204);
        test::ScriptPlatformAnswers({IDIGNORE});
        test::LoadedModule first;
        ASSERT_TRUE(first.loaded());
    }
    test::ScriptPlatformAnswers({IDABORT});
    test::LoadedModule second;
    EXPECT_FALSE(second.loaded());
    EXPECT_EQ(TarnokBoxCount(), 2u);
}

}  // namespace
