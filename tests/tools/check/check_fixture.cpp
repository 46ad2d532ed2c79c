// The checker's test fixture (see check_fixture.h).
#include "check_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "contracts/export_columns.h"
#include "tools/check/check_command.h"
#include "tools/check/findings.h"

namespace checktest {

namespace fs = std::filesystem;

std::string Right(size_t width, const std::string& text) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string Left(size_t width, const std::string& text) {
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

std::string SalesText(const std::string& date, const std::string& document, const std::string& ean, char sign,
                      const std::string& quantity, const std::string& amount, const std::string& jba,
                      const std::string& year, const std::string& number) {
    return "R   " + date + document + Right(50, ean) + sign + quantity + amount + Left(20, jba) + year +
           number;
}

std::string InventoryText(const std::string& ean, const std::string& stock, const std::string& year,
                          const std::string& number, const std::string& jba, const std::string& date) {
    return "R   " + Right(50, ean) + stock + year + number + Left(11, jba) + date;
}

namespace {

// A line printed with one of the module's formats, without its line end.
template <typename... Args>
std::string ModuleLine(const char* format, Args... args) {
    char text[512];
    const int n = snprintf(text, sizeof(text), format, args...);
    return std::string(text, static_cast<size_t>(n) - 1);
}

}  // namespace

std::string ModuleSales(const char* date, int year, const char* amount, const char* jba, int32_t number) {
    return ModuleLine(exportfile::kSalesLineFormat, exportfile::kRecordType, date, "00012", "96385074", '+',
                      2, amount, jba, year, number);
}
std::string ModuleInventory(const char* jba, int32_t number) {
    return ModuleLine(exportfile::kInventoryLineFormat, exportfile::kRecordType, "96385074", 2, 26, number,
                      jba, "20261218");
}

std::string OptionsBytes(const std::string& jba, uint16_t eanOnly, int32_t sales, int32_t inventory) {
    std::string bytes(1153, '\0');
    bytes.replace(18, jba.size(), jba);
    bytes[39] = static_cast<char>(eanOnly & 0xFF);
    bytes[40] = static_cast<char>(eanOnly >> 8);
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<size_t>(1145 + i)] =
            static_cast<char>((static_cast<uint32_t>(sales) >> (8 * i)) & 0xFF);
        bytes[static_cast<size_t>(1149 + i)] =
            static_cast<char>((static_cast<uint32_t>(inventory) >> (8 * i)) & 0xFF);
    }
    return bytes;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    FILE* file = fopen(path.string().c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

ScratchFolder::ScratchFolder(const std::string& name) {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("velmora_check_" + name + "_" + std::to_string(random()));
    fs::remove_all(path_);
    fs::create_directories(path_);
    previous_ = fs::current_path();
    fs::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
    std::error_code error;
    fs::current_path(previous_, error);
    fs::remove_all(path_, error);
}

namespace {

// A number column: "%08d".
std::string Number(int64_t n) {
    std::string text = std::to_string(n);
    return std::string(text.size() < 8 ? 8 - text.size() : 0, '0') + text;
}

}  // namespace

void WriteDelivery(const Delivery& delivery) {
    const fs::path folder = delivery.folder;
    const fs::path files = delivery.direct ? folder : folder / "VELMORA";
    fs::create_directories(files);
    int32_t sales = delivery.salesFrom - 1;
    if (!delivery.noSales) {
        std::string text;
        for (const Document& document : delivery.sales) {
            if (document.from != 0) sales = document.from - 1;
            for (int i = 0; i < document.lines; ++i) {
                text += SalesText(document.date, document.number, "5901234123457", '+', "00002", "0000000123",
                                  delivery.jba, document.date.substr(2, 2), Number(++sales)) +
                        kCrLf;
            }
        }
        WriteBytes(files / "SALES.TXT", text + "END");
    }
    int32_t inventory = delivery.inventoryFrom - 1;
    if (!delivery.inventoryDate.empty()) {
        std::string text;
        for (int i = 0; i < delivery.inventoryLines; ++i) {
            text +=
                InventoryText("96385074", "00005", delivery.inventoryDate.substr(2, 2), Number(++inventory),
                              delivery.inventoryJba.empty() ? delivery.jba : delivery.inventoryJba,
                              delivery.inventoryDate) +
                kCrLf;
        }
        WriteBytes(files / "INVENTORY.TXT", text + "END");
    }
    if (delivery.optionsFile)
        WriteBytes(folder / "Velmora.dat", OptionsBytes(delivery.jba, 0, sales, inventory));
}

Delivery First() {
    return {.folder = "d1",
            .sales = {{"20261103", "00001", 2}, {"20261110", "00002", 3}},
            .salesFrom = 1,
            .inventoryDate = "20261110",
            .inventoryFrom = 1};
}
Delivery Second() {
    return {.folder = "d2",
            .sales = {{"20261115", "00003", 2}, {"20261120", "00004", 1}},
            .salesFrom = 6,
            .inventoryDate = "20261120",
            .inventoryFrom = 3};
}
Delivery Third() {
    return {.folder = "d3",
            .sales = {{"20261125", "00005", 2}},
            .salesFrom = 9,
            .inventoryDate = "20261130",
            .inventoryFrom = 5};
}

Outcome RunCommand(const std::vector<std::string>& arguments) {
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    const int status = exportcheck::RunCheckCommand(arguments, out, err);
    std::string report;
    for (FILE* file : {out, err}) {
        rewind(file);
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), file)) > 0;) report.append(buffer, n);
        fclose(file);
    }
    return {status, report};
}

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
