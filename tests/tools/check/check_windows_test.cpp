// The Windows build of velmora-check against the native build: on the same tree of
// shops its JSON and CSV reports are the native build's, byte for byte (the golden
// files that the native suite holds the native build to).
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/table_rows.h"
#include "tests/tools/check/check_fixture.h"
#include "tools/check/check_report.h"

namespace checktest {
PRINTS_LABEL(ReportTreeGolden)
}  // namespace checktest

namespace {

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs velmora-check.exe, from beside this program, in the current folder with its
// standard output to `outPath` and its standard error to NUL; its exit code.
DWORD RunChecker(const std::vector<std::string>& arguments, const std::string& outPath) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof(self));
    std::string program = self;
    program = program.substr(0, program.find_last_of('\\') + 1) + "velmora-check.exe";
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE null = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = null;
    std::string commandLine = "\"" + program + "\"";
    for (const std::string& argument : arguments) commandLine += " \"" + argument + "\"";
    PROCESS_INFORMATION process = {};
    DWORD code = 0xFFFFFFFF;
    if (CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    CloseHandle(out);
    CloseHandle(null);
    return code;
}

class WindowsReports : public ::testing::TestWithParam<checktest::ReportTreeGolden> {};

TEST_P(WindowsReports, AreTheNativeBuildsByteForByte) {
    const checktest::ReportTreeGolden& row = GetParam();
    checktest::ScratchFolder scratch("windows_" + test::TestNameOf(row.label));
    checktest::WriteReportTree();
    const std::string out = (scratch.path() / "report.out").string();
    EXPECT_NE(RunChecker(row.arguments, out), 0xFFFFFFFFu);
    const std::string report = FileText(out);
    EXPECT_EQ(report.find("\r\r"), std::string::npos) << "a CR put in before a line end";
    for (const char* path : {"VELMORA\\", "tree\\", "shop-a\\"})
        EXPECT_EQ(report.find(path), std::string::npos) << "a path with a backslash: " << path;
    EXPECT_EQ(report,
              FileText(std::string(VELMORA_SOURCE_DIR) + "\\tests\\tools\\check\\golden\\" + row.golden));
}

TABLE_ROWS(VelmoraCheck, WindowsReports, checktest::kReportTreeGoldens);

// The text report in Polish is written on the console in its code page: "ń" is F1 in
// 1250 and E4 in 852; UTF-8 stays UTF-8, and so does a report written into a file.
TEST(VelmoraCheck, PolishTextIsWrittenInTheConsolesCodePage) {
    const std::string verdict = "wynik: bez uszkodze\xC5\x84";
    EXPECT_EQ(exportcheck::InCodePage(verdict, 1250), "wynik: bez uszkodze\xF1");
    EXPECT_EQ(exportcheck::InCodePage(verdict, 852), "wynik: bez uszkodze\xE4");
    EXPECT_EQ(exportcheck::InCodePage(verdict, CP_UTF8), verdict);
    EXPECT_EQ(exportcheck::InCodePage(verdict, 0), verdict);
    checktest::ScratchFolder scratch("windows_console");
    checktest::WriteDelivery(
        {.folder = "d1", .sales = {{"20261103", "00001", 2}}, .inventoryDate = "20261110"});
    const std::string out = (scratch.path() / "report.out").string();
    EXPECT_EQ(RunChecker({"--lang", "pl", "d1"}, out), 0u);
    EXPECT_NE(FileText(out).find(verdict + "\n"), std::string::npos) << FileText(out);
}

}  // namespace
