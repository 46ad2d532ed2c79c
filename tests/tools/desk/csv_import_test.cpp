// The CSV reports load into a database as they are: the sqlite3 shell's `.import --csv`
// takes every golden CSV report of velmora-check (which the Windows build's reports
// equal byte for byte, tests/tools/check/check_windows_test.cpp) with no error and
// gives one table row for each record below the header.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// The records of an RFC 4180 text: its line ends (CR LF) outside quoted cells.
int Records(const std::string& text) {
    int records = 0;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        if (!quoted && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++records;
    }
    return records;
}

// What a shell command printed on its standard output and standard error, and whether
// it ended with status 0.
struct Shell {
    bool ok = false;
    std::string out;
};

Shell RunShell(const std::string& command) {
    Shell shell;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return shell;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) shell.out.append(buffer, n);
    shell.ok = pclose(pipe) == 0;
    return shell;
}

TEST(CheckerCsv, EveryGoldenReportImportsIntoSqliteWithOneRowPerRecord) {
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(VELMORA_CHECK_GOLDEN_DIR)) {
        if (entry.path().extension() != ".csv") continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_GT(Records(text), 1) << entry.path() << ": a header and at least one record";
        const Shell shell = RunShell("sqlite3 -bail :memory: \".import --csv '" + entry.path().string() +
                                     "' report\" \"SELECT count(*) FROM report\"");
        EXPECT_TRUE(shell.ok) << entry.path() << "\n" << shell.out;
        EXPECT_EQ(shell.out, std::to_string(Records(text) - 1) + "\n") << entry.path();
    }
    EXPECT_GE(files, 4) << "the golden CSV reports of " << VELMORA_CHECK_GOLDEN_DIR;
}

}  // namespace
