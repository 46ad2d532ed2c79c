// velmora-check's command line and the writing of its reports: the options' forms
// and their errors, the exit statuses (each in the docs' tables), a report that cannot
// be written, file names matched as Windows matches them, and outside text that stays
// data (CSV cells that a spreadsheet would run, control bytes in the text report).
#include "tools/check/check_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "check_fixture.h"
#include "tests/support/table_rows.h"
#include "tests/support/unwritable_output.h"
#include "tools/check/exit_status.h"

namespace {

namespace fs = std::filesystem;

using checktest::Outcome;
using checktest::RunCommand;

// Reads the whole file unchanged, so carriage returns and line feeds survive for the comparisons.
// A file that cannot be opened gives an empty string and no error, so a missing golden or docs
// file shows up as a failed comparison in the calling test.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program run with its standard output on `outFd`; its status and standard error.
Outcome RunProgram(const std::vector<std::string>& arguments, int outFd) {
    // Must be a writable array: mkstemp replaces the XXXXXX in place, and the finished name is
    // needed again below to read the file and unlink it.
    char errName[] = "/tmp/velmora_check_err_XXXXXX";
    const int errFd = mkstemp(errName);
    const pid_t child = fork();
    if (child == 0) {
        dup2(outFd, 1);
        dup2(errFd, 2);
        // The pointers lead into the strings of arguments, which outlive the execv call. The list
        // has to end in a null pointer, since that is how execv finds its end.
        std::vector<char*> argv = {const_cast<char*>(VELMORA_CHECK_PROGRAM)};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit and not exit, so that the child does not flush
        // stdio buffers copied from the test process or run its exit handlers.
        _exit(127);
    }
    int raw = 0;
    // The child's messages are complete only once it has ended, so the error file is read after
    // this wait.
    waitpid(child, &raw, 0);
    close(errFd);
    // A normal exit keeps its code, 0 to 255; death by a signal becomes 1000 plus the signal's
    // number, so signal 13 gives 1013 and can't be mistaken for an exit status.
    Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw), "", FileText(errName)};
    unlink(errName);
    return outcome;
}

// A delivery that is expected to pass the check with kCheckClean; fields not named here take
// Delivery's defaults. FileNamesMatchInAnyCase expects 2 data lines in each text file and 1153
// bytes of Velmora.dat from it, so a change to its contents has to be carried over to that test.
checktest::Delivery Clean(const std::string& folder) {
    return {.folder = folder, .sales = {{"20261103", "00001", 2}}, .inventoryDate = "20261110"};
}

// --- The options

struct OptionRow {
    const char* label{};
    std::vector<std::string> arguments{};
    // Rows for refused command lines leave the status out; the others have to name theirs.
    int status = exportcheck::kCheckUsage;
    std::string said{};  // a part of the standard error, or where status is 0, of the output
};
PRINTS_LABEL(OptionRow)

class Options : public ::testing::TestWithParam<OptionRow> {};

TEST_P(Options, AreReadOrRefusedWithAMessage) {
    const OptionRow& row = GetParam();
    checktest::ScratchFolder scratch(test::TestNameOf(row.label));
    checktest::WriteDelivery(Clean("d1"));
    const Outcome outcome = RunCommand(row.arguments);
    EXPECT_EQ(outcome.status, row.status) << outcome.out << outcome.err;
    // A successful run is searched in its output and any other in its error text, so one field of
    // the row serves both.
    const std::string& said = row.status == exportcheck::kCheckClean ? outcome.out : outcome.err;
    EXPECT_NE(said.find(row.said), std::string::npos) << said;
}

// Where an expected text ends in a line feed, the end of the message is held too: nothing may
// follow "pl or en" on its line. In the last row --json comes after -- and is therefore looked for
// as a folder, which gives kCheckUnreadable and not a usage error.
const OptionRow kOptionRows[] = {
    {.label = "format with =",
     .arguments = {"--format=csv", "d1"},
     .status = 0,
     .said = "\"code\",\"severity\""},
    {.label = "jobs with =",
     .arguments = {"--jobs=2", "--format=json", "d1"},
     .status = 0,
     .said = "\"tool\""},
    {.label = "version", .arguments = {"--version"}, .status = 0, .said = "velmora-check 1."},
    {.label = "help", .arguments = {"--help"}, .status = 0, .said = "exit status: 0 undamaged"},
    {.label = "format at the end",
     .arguments = {"d1", "--format"},
     .said = "--format needs a value: text, json or csv\n"},
    {.label = "format with = and nothing",
     .arguments = {"--format=", "d1"},
     .said = "--format needs a value: text"},
    {.label = "accept at the end",
     .arguments = {"d1", "--accept"},
     .said = "--accept needs a value: an acceptance file\n"},
    {.label = "jobs at the end",
     .arguments = {"d1", "--jobs"},
     .said = "--jobs needs a value: a number from 1 to 4096\n"},
    {.label = "shops at the end",
     .arguments = {"--shops"},
     .said = "--shops needs a value: the root folder of the shops\n"},
    {.label = "lang at the end", .arguments = {"d1", "--lang"}, .said = "--lang needs a value: pl or en\n"},
    {.label = "lang unknown", .arguments = {"--lang=de", "d1"}, .said = "--lang de: not pl or en\n"},
    {.label = "unknown option with =",
     .arguments = {"--colour=yes", "d1"},
     .said = "unknown option --colour=yes\n"},
    {.label = "format unknown with =", .arguments = {"--format=xml", "d1"}, .said = "unknown format xml\n"},
    {.label = "after -- an option is a folder",
     .arguments = {"--", "--json"},
     .status = exportcheck::kCheckUnreadable,
     .said = ""},
};
TABLE_ROWS(Command, Options, kOptionRows);

// --- The exit statuses

// The program's status for each way a check ends, a wrong command line apart from a
// delivery that cannot be read.
TEST(Command, EachEndingHasAStatusOfItsOwn) {
    checktest::ScratchFolder scratch("statuses");
    checktest::WriteDelivery(Clean("d1"));
    // d2 differs from a clean delivery only in where its sales and inventory numbering starts, at
    // 9, and that alone has to turn the run over d1 and d2 into kCheckDamaged.
    checktest::Delivery gap = Clean("d2");
    gap.salesFrom = 9;
    gap.inventoryFrom = 9;
    checktest::WriteDelivery(gap);
    // Only the statuses matter here, so the reports are thrown away. Each child works on its own
    // duplicate of the descriptor, which is why one open serves all five runs.
    const int null = open("/dev/null", O_WRONLY);
    EXPECT_EQ(RunProgram({"d1"}, null).status, exportcheck::kCheckClean);
    EXPECT_EQ(RunProgram({"d1", "d2"}, null).status, exportcheck::kCheckDamaged);
    EXPECT_EQ(RunProgram({"d1", "nowhere"}, null).status, exportcheck::kCheckUnreadable);
    EXPECT_EQ(RunProgram({"--jsno", "d1"}, null).status, exportcheck::kCheckUsage);
    // An acceptance file that does not exist counts as a wrong command line, unlike the missing
    // delivery folder two runs earlier.
    EXPECT_EQ(RunProgram({"--accept", "none.txt", "d1"}, null).status, exportcheck::kCheckUsage);
    close(null);
}

// The statuses' table in the docs of both programs lists exit_status.h's rows:
// | status | meaning |.
TEST(Command, TheDocsListEveryExitStatus) {
    for (const char* path : {"docs/velmora-check.md", "docs/file-format.md", "docs/desk.md"}) {
        const std::string text = FileText(std::string(VELMORA_CHECK_SOURCE_ROOT) + "/" + path);
        // The leading line feed ties the header to the start of a line, and the match is exact, so
        // other spacing in the docs' table fails the test.
        const std::string header = "\n| status | meaning |\n|---|---|\n";
        const size_t table = text.find(header);
        // Has to stop the test and not merely record a failure, because the position is used as an
        // offset below. A docs file that cannot be read ends here as well, its text being empty.
        ASSERT_NE(table, std::string::npos) << path;
        std::string rows;
        for (const exportcheck::ExitStatusRow& row : exportcheck::kExitStatuses)
            rows += "| " + std::to_string(row.status) + " | " + row.meaning + " |\n";
        // Takes as many characters after the header as the expected rows have, so order, wording
        // and spacing must all agree with kExitStatuses.
        EXPECT_EQ(text.substr(table + header.size(), rows.size()), rows) << path;
    }
}

// --- A report that cannot be written

struct SinkRow {
    const char* label{};
    std::vector<std::string> arguments{};
    bool pipe = false;  // a pipe whose reader has gone; else a full disk
};
PRINTS_LABEL(SinkRow)

class UnwrittenReport : public ::testing::TestWithParam<SinkRow> {};

// Writing to a pipe without a reader raises SIGPIPE, which by default kills the process.
// RunProgram would report that as 1013, so expecting kCheckNotWritten also demands that the
// program outlives the failed write and still gets its message out on standard error.
TEST_P(UnwrittenReport, FailsWithAMessageAndItsOwnStatus) {
    const SinkRow& row = GetParam();
    checktest::ScratchFolder scratch(test::TestNameOf(row.label));
    checktest::WriteDelivery(Clean("d1"));
    const int fd = test::UnwritableOutput(row.pipe ? test::Sink::kClosedPipe : test::Sink::kFullDisk);
    ASSERT_GE(fd, 0);
    const Outcome outcome = RunProgram(row.arguments, fd);
    close(fd);
    EXPECT_EQ(outcome.status, exportcheck::kCheckNotWritten) << outcome.err;
    EXPECT_NE(outcome.err.find("velmora-check: the report could not be written in full: "), std::string::npos)
        << outcome.err;
}

// The help text is held to the same rule as the reports. The row with --shops takes the current
// folder as its root.
const SinkRow kSinkRows[] = {
    {.label = "text to a full disk", .arguments = {"d1"}},
    {.label = "json to a full disk", .arguments = {"--json", "d1"}},
    {.label = "csv to a full disk", .arguments = {"--format=csv", "d1"}},
    {.label = "a tree to a full disk", .arguments = {"--shops", "."}},
    {.label = "help to a full disk", .arguments = {"--help"}},
    {.label = "text to a closed pipe", .arguments = {"d1"}, .pipe = true},
    {.label = "json to a closed pipe", .arguments = {"--json", "d1"}, .pipe = true},
};
TABLE_ROWS(Command, UnwrittenReport, kSinkRows);

// --- The reports' bytes

// Each format has one line end: LF for text and JSON, CR LF for every CSV row.
TEST(Command, EachFormatHasItsOneLineEnd) {
    checktest::ScratchFolder scratch("line_ends");
    checktest::WriteDelivery(Clean("d1"));
    checktest::WriteDelivery(Clean("d2"));
    for (const char* format : {"text", "json"}) {
        const Outcome outcome = RunCommand({"--format", format, "d1", "d2"});
        EXPECT_EQ(outcome.out.find('\r'), std::string::npos) << format;
        EXPECT_EQ(outcome.out.back(), '\n') << format;
    }
    const std::string csv = RunCommand({"--format", "csv", "d1", "d2"}).out;
    size_t rows = 0;
    // Visits each line feed: find moves at to the next one, the body looks at the character before
    // it, and the step goes past it. This covers line feeds inside quoted cells too.
    for (size_t at = 0; (at = csv.find('\n', at)) != std::string::npos; ++at, ++rows)
        EXPECT_EQ(csv[at - 1], '\r') << at;
    // Without this an output with no line feeds would pass, as the loop above would have checked
    // nothing.
    EXPECT_GT(rows, 2u);
    EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
}

// Names in any case, as a transfer tool may have lower-cased them: read, and named as
// they are spelt on the disk.
TEST(Command, FileNamesMatchInAnyCase) {
    checktest::ScratchFolder scratch("any_case");
    checktest::WriteDelivery(Clean("d1"));
    // The files are renamed before their folder, since these paths still use the folder's old
    // spelling.
    fs::rename("d1/VELMORA/SALES.TXT", "d1/VELMORA/sales.txt");
    fs::rename("d1/VELMORA/INVENTORY.TXT", "d1/VELMORA/Inventory.Txt");
    fs::rename("d1/VELMORA", "d1/velmora");
    fs::rename("d1/Velmora.dat", "d1/VELMORA.DAT");
    const Outcome outcome = RunCommand({"d1"});
    EXPECT_EQ(outcome.status, exportcheck::kCheckClean) << outcome.out;
    EXPECT_NE(outcome.out.find("\nvelmora/sales.txt: 2 data lines"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("\nvelmora/Inventory.Txt: 2 data lines"), std::string::npos) << outcome.out;
    // The two text files are reported as the disk spells them, but this one is expected as
    // Velmora.dat although it was just renamed to VELMORA.DAT.
    EXPECT_NE(outcome.out.find("\nVelmora.dat: 1153 bytes"), std::string::npos) << outcome.out;
}

// A folder's name is the shop's: in CSV a cell that would be a formula is kept as
// text, and in the text report its control bytes are shown escaped.
TEST(Command, OutsideTextStaysData) {
    checktest::ScratchFolder scratch("outside_text");
    const std::string formula = "=HYPERLINK(\"x\")";
    // Holds the control bytes ESC (1B) and DEL (7F). The hex escape ends at the bracket, which is
    // no hex digit, so [2J stays ordinary text and appears unchanged in the expected report.
    const std::string escape = "d\x1b[2J\x7f";
    checktest::WriteDelivery(Clean(formula));
    checktest::WriteDelivery(Clean(escape));
    fs::remove(escape + "/VELMORA/INVENTORY.TXT");
    const std::string csv = RunCommand({"--format=csv", formula, escape}).out;
    // Two changes meet in this cell: an apostrophe goes before the equals sign, so that a
    // spreadsheet takes the cell as text, and each quote inside is doubled as CSV requires.
    EXPECT_NE(csv.find(",\"'=HYPERLINK(\"\"x\"\")\","), std::string::npos) << csv;
    EXPECT_EQ(csv.find(",\"=HYPERLINK"), std::string::npos) << csv;
    const std::string text = RunCommand({formula, escape}).out;
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_EQ(text.find('\x7f'), std::string::npos) << text;
    EXPECT_NE(text.find("delivery 2: d\\x1B[2J\\x7F\n"), std::string::npos) << text;
}

}  // namespace

namespace checktest {
// gtest finds a type's printer through the type's own namespace, so this stands in checktest and
// not in the unnamed namespace around the tests.
PRINTS_LABEL(ReportTreeGolden)
}  // namespace checktest

namespace {

// The reports of a tree against their golden files (VELMORA_CHECK_UPDATE_GOLDEN=1
// writes them anew); the Windows build's reports are held to the same files.
class TreeGolden : public ::testing::TestWithParam<checktest::ReportTreeGolden> {};

TEST_P(TreeGolden, MatchesTheGoldenFile) {
    const checktest::ReportTreeGolden& row = GetParam();
    checktest::ScratchFolder scratch(test::TestNameOf(row.label));
    checktest::WriteReportTree();
    const Outcome outcome = RunCommand(row.arguments);
    // Accepts kCheckDamaged or any higher status, so it relies on the numeric order of the
    // statuses.
    EXPECT_GE(outcome.status, exportcheck::kCheckDamaged) << outcome.err;
    const std::string golden = std::string(VELMORA_CHECK_GOLDEN_DIR) + "/" + row.golden;
    // Only the variable's presence counts, so setting it to 0 rewrites the files as well. The
    // stream is a temporary that is flushed and closed at the end of its statement, so the
    // comparison below already reads the new contents.
    if (std::getenv("VELMORA_CHECK_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(golden, std::ios::binary) << outcome.out;
    }
    EXPECT_EQ(outcome.out, FileText(golden));
}

TABLE_ROWS(Command, TreeGolden, checktest::kReportTreeGoldens);

}  // namespace

namespace {

// A list inside a finding: the text report names its first items and counts the
// rest; JSON and CSV name every item.
TEST(Command, TheTextReportCutsAListInsideAFinding) {
    std::string list;
    for (int i = 1; i <= 15; ++i) list += (i == 1 ? "" : ", ") + std::to_string(i);
    const exportcheck::Finding note =
        exportcheck::Make(exportcheck::findingfields::noOptions{.deliveries = list});
    // With a limit of 10, the 15 numbers give ten named and 15 - 10 = 5 counted. Without a limit,
    // as in the next check, the list runs through to 15.
    const std::string cut = exportcheck::Sentence(note, {}, 10);
    EXPECT_NE(cut.find("in 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, ... and 5 more:"), std::string::npos) << cut;
    EXPECT_NE(exportcheck::Sentence(note, {}).find(", 14, 15:"), std::string::npos);
    // Cutting before ", 11" leaves exactly 1 to 10. This is the edge case: a list as long as the
    // limit must come out whole, with no "and 0 more".
    const exportcheck::Finding ten = exportcheck::Make(
        exportcheck::findingfields::noOptions{.deliveries = list.substr(0, list.find(", 11"))});
    EXPECT_EQ(exportcheck::Sentence(ten, {}, 10), exportcheck::Sentence(ten, {}))
        << "ten items are all named";

    checktest::ScratchFolder scratch("list_cut");
    std::vector<std::string> folders;
    // Twelve deliveries, d10 to d21, each with its own shop-side number from 10000 on and its line
    // numbers starting one higher than the last. The remainder keeps the date at eight digits: i =
    // 9 gives 20261119 and i = 10 gives 20261110 again. None has an options file, and the finding
    // expected below lists all twelve.
    for (int i = 0; i < 12; ++i) {
        folders.push_back("d" + std::to_string(10 + i));
        checktest::WriteDelivery({.folder = folders.back(),
                                  .sales = {{"20261103", std::to_string(10000 + i), 1}},
                                  .salesFrom = 1 + i,
                                  .inventoryDate = "2026111" + std::to_string(i % 10),
                                  .inventoryLines = 1,
                                  .inventoryFrom = 1 + i,
                                  .optionsFile = false});
    }
    const std::string text = RunCommand(folders).out;
    // Each item is the delivery's place on the command line followed by its folder, so place n
    // goes with d(n + 9). Ten are named and 12 - 10 = 2 are counted.
    EXPECT_NE(text.find("deliveries 1 (d10), 2 (d11), 3 (d12), 4 (d13), 5 (d14), 6 (d15), 7 (d16), 8 (d17), "
                        "9 (d18), 10 (d19), ... and 2 more: the last numbers"),
              std::string::npos)
        << text;
    std::vector<std::string> csv = {"--format=csv"};
    csv.insert(csv.end(), folders.begin(), folders.end());
    EXPECT_NE(RunCommand(csv).out.find(", 12 (d21): the last numbers"), std::string::npos);
}

}  // namespace

namespace {

// The text report in Polish: its words and the counts' Polish forms; JSON keeps its
// English text.
TEST(Command, ThePolishTextReportCountsAsPolishDoes) {
    checktest::ScratchFolder scratch("polish");
    checktest::WriteDelivery(Clean("d1"));
    // The amount 00000001x3 is not a number, so each copy of this line in SALES.TXT is one
    // problem.
    const std::string line = checktest::SalesText("20261103", "00001", "5901234123457", '+', "00002",
                                                  "00000001x3", "JBA-4711", "26", "00000001");
    struct Row {
        int lines;
        const char* result;
    };
    // The rows cover the three Polish plural forms: 1 takes problem, 3 takes problemy, 5 takes
    // problemów. 12 ends in 2 but takes problemów, as 12 to 14 do, while 22 goes back to problemy.
    for (const Row& row :
         {Row{1, "wynik: uszkodzone, 1 problem\n"}, Row{3, "wynik: uszkodzone, 3 problemy\n"},
          Row{5, "wynik: uszkodzone, 5 problemów\n"}, Row{12, "wynik: uszkodzone, 12 problemów\n"},
          Row{22, "wynik: uszkodzone, 22 problemy\n"}}) {
        std::string text;
        for (int i = 0; i < row.lines; ++i) text += line + checktest::kCrLf;
        checktest::WriteBytes("d1/VELMORA/SALES.TXT", text + "END");
        // The expected count equals the number of bad lines, so the options file written here must
        // add no problem of its own.
        checktest::WriteBytes("d1/Velmora.dat", checktest::OptionsBytes("JBA-4711", 0, 0, 2));
        const Outcome polish = RunCommand({"--lang", "pl", "d1"});
        EXPECT_NE(polish.out.find(row.result), std::string::npos) << polish.out;
        if (row.lines != 1) continue;
        EXPECT_NE(polish.out.find("  problem: wiersz 1: kwota \"00000001x3\" nie jest liczbą\n"),
                  std::string::npos)
            << polish.out;
        EXPECT_NE(polish.out.find("VELMORA/SALES.TXT: 1 wiersz danych, brak numerowanych wierszy\n"),
                  std::string::npos)
            << polish.out;
        EXPECT_EQ(RunCommand({"--lang=en", "d1"}).out.find("wynik"), std::string::npos);
        const std::string json = RunCommand({"--lang", "pl", "--json", "d1"}).out;
        EXPECT_NE(json.find("\"text\": \"amount \\\"00000001x3\\\" is not a number\""), std::string::npos)
            << json;
    }
}

// The system's language where no --lang is given: LC_ALL before LC_MESSAGES before LANG.
TEST(Command, PolishIsTheDefaultWhereTheSystemSpeaksIt) {
    struct Row {
        const char* all;
        const char* messages;
        const char* lang;
        exportcheck::Language language;
    };
    // In the third and fourth rows LANG asks for Polish but a variable of higher rank holds
    // another value, and that one decides.
    const Row rows[] = {
        {"pl_PL.UTF-8", "", "", exportcheck::Language::kPolish},
        {"", "", "pl_PL", exportcheck::Language::kPolish},
        {"C", "", "pl_PL", exportcheck::Language::kEnglish},
        {"", "en_GB.UTF-8", "pl_PL", exportcheck::Language::kEnglish},
        {"", "", "", exportcheck::Language::kEnglish},
    };
    for (const Row& row : rows) {
        setenv("LC_ALL", row.all, 1);
        setenv("LC_MESSAGES", row.messages, 1);
        setenv("LANG", row.lang, 1);
        // The environment changes between calls, so SystemLanguage must read it each time; a
        // result kept from the first row would fail at the third.
        EXPECT_EQ(exportcheck::SystemLanguage(), row.language)
            << row.all << "|" << row.messages << "|" << row.lang;
    }
    // The environment belongs to the whole process. Leaving it at C keeps tests that run later in
    // the same process, and give no --lang, on the English texts they expect.
    setenv("LC_ALL", "C", 1);
    setenv("LC_MESSAGES", "C", 1);
    setenv("LANG", "C", 1);
}

}  // namespace
