// The record of the kinds of finding that velmora-check's tests make, and the test that
// holds it against the finding table (built into the native tests only, with the check
// built to tell each kind it makes: findings.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>

#include "tools/check/findings.h"

namespace checktest {

namespace fs = std::filesystem;
// The record of the kinds of finding that the tests make. Where
// VELMORA_CHECK_FINDINGS_RECORD names a folder, each test leaves a file there, named
// after the test, of the codes it made, one a line. FindingRecord.EveryKindIsMadeByATest,
// run on its own once every other test has run, holds that record against the finding
// table: each kind must have been made by one of them.
namespace {

std::set<std::string> g_made;

// A test's name as a file name: "Suite.Name", every '/' made '_'.
std::string RecordName(const ::testing::TestInfo& test) {
    std::string name = std::string(test.test_suite_name()) + "." + test.name();
    for (char& c : name) c = c == '/' ? '_' : c;
    return name;
}

class FindingRecorder : public ::testing::EmptyTestEventListener {
  public:
    explicit FindingRecorder(fs::path folder) : folder_(std::move(folder)) {}

  private:
    void OnTestStart(const ::testing::TestInfo&) override { g_made.clear(); }
    void OnTestEnd(const ::testing::TestInfo& test) override {
        fs::create_directories(folder_);
        std::ofstream out(folder_ / RecordName(test), std::ios::binary);
        for (const std::string& code : g_made) out << code << "\n";
    }

    fs::path folder_;
};

// Installed before main runs the tests.
[[maybe_unused]] const bool kRecordInstalled = [] {
    if (const char* folder = std::getenv("VELMORA_CHECK_FINDINGS_RECORD"); folder != nullptr) {
        ::testing::UnitTest::GetInstance()->listeners().Append(new FindingRecorder(folder));
    }
    return true;
}();

// The record in VELMORA_CHECK_FINDINGS_JUDGE against the finding table; skipped where
// the record lacks a test.
TEST(FindingRecord, EveryKindIsMadeByATest) {
    const char* judged = std::getenv("VELMORA_CHECK_FINDINGS_JUDGE");
    ASSERT_NE(judged, nullptr) << "run by CTest once every other test has run";
    const fs::path folder = judged;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    std::set<std::string> made;
    int tests = 0;
    int recorded = 0;
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        if (std::string(suite.name()) == "FindingRecord") continue;
        for (int j = 0; j < suite.total_test_count(); ++j) {
            ++tests;
            std::ifstream in(folder / RecordName(*suite.GetTestInfo(j)), std::ios::binary);
            if (!in) continue;
            ++recorded;
            for (std::string code; std::getline(in, code);) made.insert(code);
        }
    }
    if (recorded < tests) {
        GTEST_SKIP() << "not every test ran (" << recorded << " of " << tests << " recorded in "
                     << folder.string() << "): the record is not judged";
    }
    for (const exportcheck::Kind kind : exportcheck::AllKinds()) {
        const char* code = exportcheck::InfoOf(kind).code;
        EXPECT_EQ(made.count(code), 1u) << "no test makes a finding of the kind " << code;
    }
}

}  // namespace

}  // namespace checktest

namespace exportcheck {

void FindingMade(Kind kind) { checktest::g_made.insert(InfoOf(kind).code); }

}  // namespace exportcheck
