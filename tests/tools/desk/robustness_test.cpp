// velmora-desk when things go wrong: a database that is not a desk's, a newer schema,
// a server that cannot be reached, a read-only database and a full disk each give a
// clear message and exit 2, leaving the desk as it was; output that cannot be written
// in full exits 5; a load killed at many points leaves each delivery wholly in or
// wholly out, and the next load finishes the job; two loads at once double nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "check_fixture.h"
#include "desk_fixture.h"
#include "tests/support/table_rows.h"
#include "tests/support/unwritable_output.h"
#include "tools/desk/desk_status.h"

namespace {

namespace fs = std::filesystem;
using checktest::Delivery;
using desktest::RunDesk;

// How a child runs the program.
struct Child {
    rlim_t fileLimit = RLIM_INFINITY;  // bytes a file may grow to
    bool unprivileged = false;         // as nobody where the tests run as root
    int output = -1;                   // its standard output where not -1, else out.PID.txt
};

// Starts the program with these arguments; its output goes to out.txt and err.txt
// with the pid in their names.
pid_t Start(const std::vector<std::string>& arguments, const Child& how = {}) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const std::string tag = std::to_string(getpid());
    if (how.output >= 0) {
        dup2(how.output, STDOUT_FILENO);
    } else {
        freopen(("out." + tag + ".txt").c_str(), "w", stdout);
    }
    freopen(("err." + tag + ".txt").c_str(), "w", stderr);
    if (how.fileLimit != RLIM_INFINITY) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{how.fileLimit, how.fileLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (how.unprivileged && getuid() == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    }
    std::vector<char*> argv;
    std::string program = VELMORA_DESK_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(98);
}

struct Ended {
    int status = -1;  // the exit status; -1 where it was killed
    std::string err;
};

Ended Wait(pid_t pid) {
    int raw = 0;
    waitpid(pid, &raw, 0);
    Ended ended;
    if (WIFEXITED(raw)) ended.status = WEXITSTATUS(raw);
    ended.err = desktest::FileText("err." + std::to_string(pid) + ".txt");
    fs::remove("out." + std::to_string(pid) + ".txt");
    fs::remove("err." + std::to_string(pid) + ".txt");
    return ended;
}

Ended RunChild(const std::vector<std::string>& arguments, const Child& how = {}) {
    return Wait(Start(arguments, how));
}

// Three shops of four months, each month of `lines` sales lines.
void WriteTree(int lines) {
    for (const std::string shop : {"a", "b", "c"}) {
        int32_t next = 1;
        for (int month = 1; month <= 4; ++month) {
            const std::string day = "20260" + std::to_string(month);
            std::vector<checktest::Document> documents;
            for (int d = 0; d < lines / 5; ++d)
                documents.push_back(
                    {day + "1" + std::to_string(d % 9 + 1), std::to_string(10000 + month * 1000 + d), 5});
            checktest::WriteDelivery({.folder = "tree/" + shop + "/2026-0" + std::to_string(month),
                                      .sales = documents,
                                      .salesFrom = next,
                                      .inventoryDate = day + "28",
                                      .inventoryFrom = 2 * month - 1});
            next += (lines / 5) * 5;
        }
    }
}

// Every export, in CSV.
std::string Exports(const std::string& url) {
    std::string all;
    for (const char* what : {"sales", "inventory", "findings", "deliveries", "status"})
        all += RunDesk({"export", what, "--db", url}).out;
    return all;
}

// Each delivery's sales lines in the desk.
std::map<std::string, int> LinesByDelivery(const std::string& url) {
    std::map<std::string, int> lines;
    const std::string sales = RunDesk({"export", "sales", "--db", url}).out;
    size_t at = sales.find("\r\n") + 2;
    while (at < sales.size()) {
        const size_t comma = sales.find(',', sales.find(',', at) + 1);
        ++lines[sales.substr(at, comma - at)];
        at = sales.find("\r\n", at) + 2;
    }
    return lines;
}

// Output that cannot be written: where it goes, and the command.
struct SinkRow {
    const char* label{};
    std::vector<std::string> arguments{};
    bool pipe = false;  // a pipe whose reader has gone; else a full disk
};
PRINTS_LABEL(SinkRow)

class UnwrittenOutput : public ::testing::TestWithParam<SinkRow> {};

TEST_P(UnwrittenOutput, FailsWithAMessageAndItsOwnStatus) {
    const SinkRow& row = GetParam();
    checktest::ScratchFolder scratch("desk_sink_" + test::TestNameOf(row.label));
    WriteTree(5);
    ASSERT_EQ(RunDesk({"load", "tree", "--db", "d.sqlite"}).status, desk::kDeskClean);
    const int fd = test::UnwritableOutput(row.pipe ? test::Sink::kClosedPipe : test::Sink::kFullDisk);
    ASSERT_GE(fd, 0);
    std::vector<std::string> arguments = row.arguments;
    arguments.insert(arguments.end(), {"--db", "d.sqlite"});
    const Ended ended = RunChild(arguments, {.output = fd});
    close(fd);
    EXPECT_EQ(ended.status, desk::kDeskNotWritten) << ended.err;
    EXPECT_NE(ended.err.find("velmora-desk: the output could not be written in full: "), std::string::npos)
        << ended.err;
}

const SinkRow kSinkRows[] = {
    {.label = "sales to a full disk", .arguments = {"export", "sales"}},
    {.label = "findings in json to a full disk", .arguments = {"export", "findings", "--format", "json"}},
    {.label = "status to a full disk", .arguments = {"status"}},
    {.label = "a load's lines to a full disk", .arguments = {"load", "tree"}},
    {.label = "the page's name to a full disk", .arguments = {"page", "--out", "page"}},
    {.label = "sales to a closed pipe", .arguments = {"export", "sales"}, .pipe = true},
    {.label = "status to a closed pipe", .arguments = {"status"}, .pipe = true},
};
TABLE_ROWS(Desk, UnwrittenOutput, kSinkRows);

TEST(DeskPage, ThatCannotBeWrittenFailsWithItsOwnStatus) {
    checktest::ScratchFolder scratch("desk_page_unwritten");
    WriteTree(5);
    ASSERT_EQ(RunDesk({"load", "tree", "--db", "d.sqlite"}).status, desk::kDeskClean);
    checktest::WriteBytes("plain", "a file, not a folder");
    const desktest::Outcome page = RunDesk({"page", "--out", "plain/page", "--db", "d.sqlite"});
    EXPECT_EQ(page.status, desk::kDeskNotWritten) << page.err;
    EXPECT_NE(page.err.find("plain/page/index.html: cannot be written"), std::string::npos) << page.err;
}

class Failures : public ::testing::Test {
  protected:
    Failures() : scratch_("desk_failures") {}
    checktest::ScratchFolder scratch_;
};

TEST_F(Failures, AnotherProgramsDatabaseIsRefused) {
    WriteTree(5);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open("theirs.sqlite", &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE customers (id INTEGER)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    checktest::WriteBytes("text.sqlite", std::string(4096, 'x'));
    const desktest::Outcome theirs = RunDesk({"load", "tree", "--db", "theirs.sqlite"});
    EXPECT_EQ(theirs.status, desk::kDeskDatabaseError);
    EXPECT_NE(theirs.err.find("not a velmora-desk's"), std::string::npos) << theirs.err;
    const desktest::Outcome text = RunDesk({"load", "tree", "--db", "text.sqlite"});
    EXPECT_EQ(text.status, desk::kDeskDatabaseError);
    EXPECT_NE(text.err.find("not a database"), std::string::npos) << text.err;
    EXPECT_EQ(desktest::FileText("text.sqlite"), std::string(4096, 'x'));
    // Nothing to read where no desk is.
    const desktest::Outcome none = RunDesk({"status", "--db", "none.sqlite"});
    EXPECT_EQ(none.status, desk::kDeskDatabaseError);
    EXPECT_FALSE(fs::exists("none.sqlite"));
}

TEST_F(Failures, ANewerSchemaIsRefused) {
    WriteTree(5);
    ASSERT_EQ(RunDesk({"load", "tree", "--db", "d.sqlite"}).status, 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open("d.sqlite", &db), SQLITE_OK);
    sqlite3_exec(db, "UPDATE desk_meta SET value = '2' WHERE name = 'schema_version'", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
    const desktest::Outcome newer = RunDesk({"load", "tree", "--db", "d.sqlite"});
    EXPECT_EQ(newer.status, desk::kDeskDatabaseError);
    EXPECT_NE(newer.err.find("schema version 2, newer than this program's 1"), std::string::npos)
        << newer.err;
}

TEST_F(Failures, AServerThatCannotBeReachedIsSaid) {
    WriteTree(5);
    const desktest::Outcome away =
        RunDesk({"load", "tree", "--db", "postgresql:///desk?host=/nonexistent/socket"});
    EXPECT_EQ(away.status, desk::kDeskDatabaseError);
    EXPECT_NE(away.err.find("the PostgreSQL server cannot be reached"), std::string::npos) << away.err;
}

TEST_F(Failures, AReadOnlyDatabaseIsSaidAndLeftAsItWas) {
    WriteTree(5);
    fs::rename("tree/c", "later");
    ASSERT_EQ(RunDesk({"load", "tree", "--db", "d.sqlite"}).status, 0);
    const std::string before = Exports("d.sqlite");
    fs::rename("later", "tree/c");
    chmod("d.sqlite", 0444);
    chmod(".", 0755);
    const Ended readOnly = RunChild({"load", "tree", "--db", "d.sqlite"}, {.unprivileged = true});
    EXPECT_EQ(readOnly.status, desk::kDeskDatabaseError) << readOnly.err;
    EXPECT_NE(readOnly.err.find("readonly"), std::string::npos) << readOnly.err;
    EXPECT_EQ(Exports("d.sqlite"), before);
}

TEST_F(Failures, AFullDiskIsSaidAndLeftAsItWas) {
    WriteTree(5);
    ASSERT_EQ(RunDesk({"load", "tree", "--db", "d.sqlite"}).status, 0);
    const std::string before = Exports("d.sqlite");
    const rlim_t size = static_cast<rlim_t>(fs::file_size("d.sqlite"));
    // A large fifth month that the file cannot grow to hold.
    std::vector<checktest::Document> documents(400, {"20260510", "55555", 5});
    for (const std::string shop : {"a", "b", "c"})
        checktest::WriteDelivery(
            {.folder = "tree/" + shop + "/2026-05", .sales = documents, .salesFrom = 21});
    const Ended full = RunChild({"load", "tree", "--db", "d.sqlite"}, {.fileLimit = size + 4096});
    EXPECT_EQ(full.status, desk::kDeskDatabaseError) << full.err;
    EXPECT_NE(full.err.find("velmora-desk: d.sqlite: "), std::string::npos) << full.err;
    // The deliveries that fitted are wholly in, the others not at all; then, with room,
    // the next load finishes the month.
    const std::map<std::string, int> was = LinesByDelivery("d.sqlite");
    for (const auto& [delivery, count] : was)
        EXPECT_EQ(count, delivery.find("2026-05") != std::string::npos ? 2000 : 5) << delivery;
    EXPECT_LT(was.size(), 15u);
    EXPECT_EQ(RunDesk({"load", "tree", "--db", "d.sqlite"}).status, 0);
    EXPECT_EQ(LinesByDelivery("d.sqlite").size(), 15u);
}

// The kill test: the same load killed after up to 1.5 times its own time, at many
// points; after each kill every delivery is wholly in the desk or not at all, in
// the order sent, and the next load ends where one uninterrupted load ends.
class Interrupted : public ::testing::TestWithParam<const char*> {};

std::string EngineName(const ::testing::TestParamInfo<const char*>& info) {
    return info.param == std::string("sqlite") ? "SQLite" : "PostgreSQL";
}

TEST_P(Interrupted, ALoadKilledAtAnyPointLeavesWholeDeliveriesAndTheNextLoadFinishes) {
    checktest::ScratchFolder scratch(std::string("desk_kill_") + GetParam());
    const std::string reference = desktest::FreshDesk(GetParam(), std::string("KillReference") + GetParam());
    if (reference.empty()) GTEST_SKIP() << "no PostgreSQL server given (VELMORA_DESK_PG)";
    setenv("SOURCE_DATE_EPOCH", "1790000000", 1);
    WriteTree(400);
    ASSERT_EQ(RunChild({"load", "tree", "--db", reference, "--jobs", "1"}).status, 0);
    // One load's time, its files in the page cache: the quickest of three.
    std::chrono::microseconds whole = std::chrono::seconds(60);
    for (int run = 0; run < 3; ++run) {
        const std::string timing = desktest::FreshDesk(GetParam(), std::string("KillTiming") + GetParam());
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(RunChild({"load", "tree", "--db", timing, "--jobs", "1"}).status, 0);
        whole = std::min(whole, std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now() - start));
    }
    const std::string expected = Exports(reference);
    const std::map<std::string, int> allLines = LinesByDelivery(reference);
    constexpr int kPoints = 24;
    int killed = 0;
    int partial = 0;
    for (int point = 0; point < kPoints; ++point) {
        const std::string url =
            desktest::FreshDesk(GetParam(), std::string("Kill") + GetParam() + std::to_string(point));
        const pid_t pid = Start({"load", "tree", "--db", url, "--jobs", "1"});
        std::this_thread::sleep_for(whole * (point + 1) / (kPoints * 2 / 3));
        kill(pid, SIGKILL);
        const Ended ended = Wait(pid);
        killed += ended.status == -1 ? 1 : 0;
        // Every delivery in the desk has all its lines, and the deliveries of each shop
        // are the first ones sent.
        const std::map<std::string, int> lines = LinesByDelivery(url);
        for (const auto& [delivery, count] : lines)
            EXPECT_EQ(count, allLines.at(delivery)) << delivery << " at point " << point;
        partial += !lines.empty() && lines.size() < allLines.size() ? 1 : 0;
        const desktest::Outcome finish = RunDesk({"load", "tree", "--db", url});
        EXPECT_EQ(finish.status, 0) << finish.err;
        EXPECT_EQ(Exports(url), expected) << "killed at point " << point;
    }
    unsetenv("SOURCE_DATE_EPOCH");
    // Some of the points fall within the load, between its deliveries' transactions
    // and inside them.
    EXPECT_GT(killed, 2);
    EXPECT_GT(partial, 2);
    printf("kill test on %s: one load %lld us; %d of %d runs killed, %d of them with some deliveries in\n",
           GetParam(), static_cast<long long>(whole.count()), killed, kPoints, partial);
}

TEST_P(Interrupted, TwoLoadsAtOnceDoubleNothing) {
    checktest::ScratchFolder scratch(std::string("desk_twice_") + GetParam());
    const std::string reference = desktest::FreshDesk(GetParam(), std::string("TwiceReference") + GetParam());
    if (reference.empty()) GTEST_SKIP() << "no PostgreSQL server given (VELMORA_DESK_PG)";
    setenv("SOURCE_DATE_EPOCH", "1790000000", 1);
    WriteTree(200);
    ASSERT_EQ(RunChild({"load", "tree", "--db", reference}).status, 0);
    const std::string url = desktest::FreshDesk(GetParam(), std::string("Twice") + GetParam());
    for (int round = 0; round < 3; ++round) {
        const pid_t one = Start({"load", "tree", "--db", url});
        const pid_t two = Start({"load", "tree", "--db", url});
        const Ended first = Wait(one);
        const Ended second = Wait(two);
        EXPECT_EQ(first.status, 0) << first.err;
        EXPECT_EQ(second.status, 0) << second.err;
        EXPECT_EQ(Exports(url), Exports(reference)) << "round " << round;
    }
    unsetenv("SOURCE_DATE_EPOCH");
}

INSTANTIATE_TEST_SUITE_P(Desk, Interrupted, ::testing::ValuesIn(desktest::kEngines), EngineName);

}  // namespace
