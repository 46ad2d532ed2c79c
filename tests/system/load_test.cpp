// The real velmora.dll loaded into the simulated host: binding at attach, the
// missing-entry box, and the handshake.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "contracts/host_codes.h"
#include "framework/host_interface.h"
#include "tests/support/host_fixture.h"
#include "tests/support/host_texts.h"
#include "tests/support/table_rows.h"
#include "tests/support/test_support.h"

namespace {

using tarnok::HostSession;

using Load = test::HostTest;

TEST_F(Load, FullHostLoadsWithoutABoxAndAcceptsTheHandshake) {
    const tarnok::LoadSeen load = session_.Load();
    ASSERT_TRUE(load.loaded);
    EXPECT_TRUE(load.boxes.empty());
    char name[32];
    // Filling the buffer with x makes a write past the name visible: the 16 bytes compared below
    // are the 14 characters of the name, its NUL and one x that must have survived.
    memset(name, 'x', sizeof(name));
    EXPECT_EQ(session_.CallExport30001(HostSession::HostValue(), name), 0);
    EXPECT_EQ(memcmp(name, "Raport Velmora\0x", 16), 0);
    // The handshake can be repeated within one load, and the name buffer is optional: a null
    // pointer must give the same 0.
    EXPECT_EQ(session_.CallExport30001(HostSession::HostValue(), nullptr), 0);
    EXPECT_EQ(session_.CallExport30009(), 0);
}

// One row per missing-entry scenario: what the host lacks, what the user presses, and
// what the load does.
struct MissingCase {
    const char* label;
    std::vector<uint32_t> hidden;
    std::vector<int32_t> answers;
    bool loads;
    size_t boxes;
    // The test looks for this number in each box of the row, so all boxes of one row have to name
    // the same entry: RetryTwiceThenAbort expects three boxes, each with 38417.
    const char* named;  // entry named in the first box
};
PRINTS_LABEL(MissingCase)

const MissingCase kMissingCases[] = {
    {.label = "Entry4Abort",
     .hidden = {38417},
     .answers = {hostcode::kAbortButton},
     .loads = false,
     .boxes = 1,
     .named = "38417"},
    {.label = "RetryTwiceThenAbort",
     .hidden = {38417},
     .answers = {hostcode::kRetryButton, hostcode::kRetryButton, hostcode::kAbortButton},
     .loads = false,
     .boxes = 3,
     .named = "38417"},
    {.label = "Entry7Ignore",
     .hidden = {30204},
     .answers = {hostcode::kIgnoreButton},
     .loads = true,
     .boxes = 1,
     .named = "30204"},
    {.label = "IgnoreThenSilentEndAt52034",
     .hidden = {30204, 52034},
     .answers = {hostcode::kIgnoreButton},
     .loads = false,
     .boxes = 1,
     .named = "30204"},
    {.label = "Entry2IgnoreHasNoStub",
     .hidden = {52029},
     .answers = {hostcode::kIgnoreButton},
     .loads = false,
     .boxes = 1,
     .named = "52029"},
    {.label = "Entry1IgnoreGetsItsRealSizeStub",
     .hidden = {52028},
     .answers = {hostcode::kIgnoreButton},
     .loads = true,
     .boxes = 1,
     .named = "52028"},
    {.label = "InheritedOperationIgnoreHasNoStub",
     .hidden = {20940},
     .answers = {hostcode::kIgnoreButton},
     .loads = false,
     .boxes = 1,
     .named = "20940"},
};

class MissingEntry : public Load, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingEntry, IsReportedAndDecidesTheLoad) {
    const MissingCase& c = GetParam();
    // Binding happens while the module attaches, so the hidden entries and the scripted answers
    // must both be in place before Load.
    for (uint32_t ordinal : c.hidden) TarnokHideExport(ordinal);
    TarnokScriptAnswers(kTarnokPlatformBox, c.answers.data(), static_cast<uint32_t>(c.answers.size()));
    const tarnok::LoadSeen load = session_.Load();
    EXPECT_EQ(load.loaded, c.loads);
    // Called after a failed load as well. The host's box list is read only afterwards and must be
    // as long as the one Load returned, which shows that unloading adds no box.
    session_.Unload();
    const auto boxes = test::Boxes();
    // Boxes do not map one to one to missing entries: with 30204 and 52034 both hidden the row
    // expects 1, because the load ends at the second entry without asking.
    ASSERT_EQ(boxes.size(), c.boxes);
    EXPECT_EQ(load.boxes.size(), c.boxes);
    for (const TarnokBox& box : boxes) {
        EXPECT_EQ(box.kind, kTarnokPlatformBox);
        EXPECT_EQ(box.buttons, 7u) << "Abort, Retry and Ignore";
        EXPECT_NE(std::string(box.text).find(texts::MissingEntryLine(c.named)), std::string::npos)
            << box.text;
    }
}

TABLE_ROWS(Table, MissingEntry, kMissingCases);

TEST_F(Load, MissingEntryBoxShowsTheseBytesAfterConversion) {
    TarnokHideExport(host::kHostMessageBox);
    test::ScriptPlatformAnswers({hostcode::kIgnoreButton});
    ASSERT_TRUE(session_.Load().loaded);
    char path[300];
    // The expected text is built around the module's own path, which has to be asked for while the
    // module is still loaded.
    ASSERT_NE(GetModuleFileNameA(session_.module(), path, sizeof(path)), 0u);
    const auto boxes = test::Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // Markers 2 and 1 blanked; the Polish letters in Windows-1250.
    EXPECT_EQ(boxes[0].text, texts::MissingEntryText(path, "52028"));
    EXPECT_EQ(boxes[0].caption, texts::kMissingEntryCaption);
}

// The entry stays hidden across both loads while the answer changes from Ignore to Abort. An
// Ignore remembered from the first load would let the second one pass without asking.
TEST_F(Load, EachLoadStartsWithTheIgnoreFlagClear) {
    TarnokHideExport(30204);
    test::ScriptPlatformAnswers({hostcode::kIgnoreButton});
    ASSERT_TRUE(session_.Load().loaded);
    session_.Unload();
    test::ScriptPlatformAnswers({hostcode::kAbortButton});
    EXPECT_FALSE(session_.Load().loaded);
    // One box from each load; a flag left over from the first would leave the count at 1.
    EXPECT_EQ(TarnokBoxCount(), 2u);
}

}  // namespace
