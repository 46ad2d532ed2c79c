// The two guides in docs/ against the module: the shop's guide quotes every message
// that the module can show word for word, and the receiving party's guide shows its
// example lines exactly as the writers write them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "contracts/export_columns.h"
#include "contracts/polish_letters.h"
#include "report/inventory_export.h"
#include "report/sales_export.h"
#include "tests/support/host_texts.h"
#include "tests/support/test_support.h"
#include "tests/support/writer_fixture.h"
#include "tools/check/check_command.h"
#include "tools/check/check_report.h"

namespace {

std::string Guide(const char* name) {
    std::ifstream file(std::string(VELMORA_SOURCE_DIR "\\docs\\") + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A host text as a reader sees it: the Polish letters in UTF-8, and the host's markup
// gone (tab-stop runs such as "\x01tl18l33\x01", the emphasis bytes 1, 2 and 5, the
// tildes around a hotkey letter).
std::string Readable(const std::string& host) {
    std::string out;
    for (size_t i = 0; i < host.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(host[i]);
        if (c == 0x01 && i + 1 < host.size() && host[i + 1] == 't') {
            const size_t end = host.find('\x01', i + 1);
            if (end != std::string::npos) {
                i = end;
                continue;
            }
        }
        if (c == 0x01 || c == 0x02 || c == 0x05 || c == '~') continue;
        if (const auto* letter = codepage::FromMazovia(c)) {
            out += letter->utf8;
        } else {
            EXPECT_LT(c, 0x80) << "byte " << static_cast<int>(c) << " is no Polish letter of the module";
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// A Windows-1250 text (the platform's box) in UTF-8.
std::string FromWindows1250(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (const auto* letter = codepage::FromWindows1250(static_cast<unsigned char>(c))) {
            out += letter->utf8;
        } else {
            EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "byte " << static_cast<int>(c);
            out.push_back(c);
        }
    }
    return out;
}

// Every run of white space as one blank: the guide breaks and indents its quotes.
std::string Words(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (blank) {
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what << " in " << text;
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// The places of a message that the guide shows as placeholders.
const std::string kPathMark = "@PATH@";
const std::string kEntryMark = "@ENTRY@";
const std::string kLineMark = "@LINE@";

struct Message {
    const char* label;
    std::string caption;  // as a reader sees it
    std::string text;
};

// Every message that the module can show, from the tests' own copies of the module's
// texts, as a reader sees them; the guide's placeholders stand in the variable places.
std::vector<Message> Messages() {
    const std::string layout = Readable(texts::MismatchReport({kLineMark}, "velmora.dll"));
    const size_t line = layout.find(kLineMark);
    std::string missing = FromWindows1250(texts::MissingEntryText(kPathMark, kEntryMark));
    missing = Replaced(missing, kPathMark, "<pełna ścieżka pliku velmora.dll>");
    missing = Replaced(missing, kEntryMark, "<numer>");
    return {
        {.label = "missing host entry",
         .caption = FromWindows1250(texts::kMissingEntryCaption),
         .text = missing},
        {.label = "interface version refused",
         .caption = Readable(texts::kRefusalCaption),
         .text = Readable(texts::kVersionMessage)},
        {.label = "record sizes refused: above the table's lines",
         .caption = Readable(texts::kRefusalCaption),
         .text = layout.substr(0, line)},
        {.label = "record sizes refused: below them",
         .caption = Readable(texts::kRefusalCaption),
         .text = layout.substr(line + kLineMark.size())},
        {.label = "install notice", .caption = "", .text = Readable(texts::kInstallNotice)},
        {.label = "week question",
         .caption = Readable(texts::kNoticeCaption),
         .text = Readable(texts::kWeekQuestion)},
        {.label = "options file damaged",
         .caption = Readable(texts::kNoticeCaption),
         .text = Readable(texts::kReadNotice)},
        {.label = "options file not saved",
         .caption = Readable(texts::kNoticeCaption),
         .text = Readable(texts::kSaveNotice)},
        {.label = "host table missing",
         .caption = Readable(texts::kErrorCaption),
         .text = Readable(texts::kTableMissing)},
        {.label = "sales file write failed",
         .caption = Readable(texts::kErrorCaption),
         .text = Readable(texts::kSalesWriteFailed)},
        {.label = "inventory file write failed",
         .caption = Readable(texts::kErrorCaption),
         .text = Readable(texts::kInventoryWriteFailed)},
        {.label = "finished file of an interrupted run counted",
         .caption = Readable(texts::kNoticeCaption),
         .text = Replaced(
             Replaced(Readable(texts::PreviousFileCounted("VELMORA\\SALES.TXT", 1111, 2222)), "1111", "<od>"),
             "2222", "<do>")},
    };
}

TEST(ShopGuide, QuotesEveryMessageOfTheModuleWordForWord) {
    const std::string guide = Words(Guide("shop-guide.txt"));
    ASSERT_FALSE(guide.empty());
    for (const Message& m : Messages()) {
        SCOPED_TRACE(m.label);
        if (!m.caption.empty()) {
            EXPECT_NE(guide.find("Tytuł: " + m.caption), std::string::npos) << m.caption;
        }
        EXPECT_NE(guide.find(Words(m.text)), std::string::npos) << "not in the guide:\n" << Words(m.text);
    }
    // The table that the record-size refusal lists, and the guide's name for the
    // write failure: the message's own beginning.
    EXPECT_NE(guide.find("Tspr, Tspr_dok lub k9"), std::string::npos);
    EXPECT_NE(guide.find("PO „BŁĄD ZAPISU PLIKU…”"), std::string::npos);
}

// What velmora-check prints for the command line.
std::string CheckReport(const std::vector<std::string>& arguments) {
    FILE* out = tmpfile();
    EXPECT_NE(out, nullptr);
    if (out == nullptr) return "";
    exportcheck::RunCheckCommand(arguments, out, out);
    rewind(out);
    std::string text;
    for (int c; (c = fgetc(out)) != EOF;) text.push_back(static_cast<char>(c));
    fclose(out);
    return text;
}

// The last line that velmora-check prints for the folder in the language, up to the
// counts that follow its verdict (", 2 problems", " (1 problem in the others)").
std::string CheckVerdict(const std::string& folder, const char* language = "pl") {
    std::string text = CheckReport({"--lang", language, folder});
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::string last = text.substr(text.rfind('\n') + 1);
    return last.substr(0, last.find_first_of(",(;"));
}

// The shop's guide tells staff how to read velmora-check's verdict before sending:
// every verdict it quotes is one that the checker prints, for a delivery the writers
// wrote, for the same with its END lost, and for a folder with no export files.
class ShopGuideChecks : public test::WriterFixture {};

TEST_F(ShopGuideChecks, QuotesTheVerdictsOfTheCheckerAsItPrintsThem) {
    const std::string guide = Guide("shop-guide.txt");
    Load(R"({"today": "05062019", "cards": [{"ean": "5901234123457", "stock": {"1": 12000}}],
             "headers": [{"number": "FV 1/2019", "date": "15032019", "key": 1,
                          "lines": [{"ean": "5901234123457", "quantity": 1000, "amount": 99.99}]}]})");
    Set(options().DateFrom, "01032019");
    Set(options().DateTo, "31032019");
    Set(options().JbaNumber, "VF-0042");
    options().GroupSelected[1] = 1;
    options().WarehouseSelected[1] = 1;
    ASSERT_EQ(WriteSalesFile(report()), 0);
    ASSERT_EQ(WriteInventoryFile(report()), 0);
    CreateDirectoryA("empty", nullptr);
    std::string sales = test::FileBytes(exportfile::kSalesFileName);
    const std::string undamaged = CheckVerdict(".");
    sales.resize(sales.size() - 3);
    test::WriteFileBytes(exportfile::kSalesFileName, sales);
    const std::string damaged = CheckVerdict(".");
    const std::string unreadable = CheckVerdict("empty");
    for (const std::string& verdict : {undamaged, damaged, unreadable}) {
        SCOPED_TRACE(verdict);
        EXPECT_EQ(verdict.rfind("wynik: ", 0), 0u);
        EXPECT_NE(guide.find("\n       " + Words(verdict)), std::string::npos) << "not quoted in the guide";
    }
    EXPECT_NE(undamaged, damaged);
    EXPECT_NE(damaged, unreadable);
    // With --lang en, the verdicts that the guide names in English.
    for (const std::string& folder : {std::string("."), std::string("empty")}) {
        const std::string verdict = CheckVerdict(folder, "en");
        EXPECT_NE(guide.find("\u201E" + verdict + "\u201D"), std::string::npos) << verdict;
    }
    // The words that introduce a file's problem, and a document sent again: the same
    // files as a second delivery send every document again.
    const std::string report = CheckReport({"--lang", "pl", "."});
    EXPECT_NE(report.find("  problem: "), std::string::npos) << report;
    EXPECT_NE(guide.find("\u201Eproblem:\u201D"), std::string::npos);
    test::WriteFileBytes(exportfile::kSalesFileName, sales + "END");
    CreateDirectoryA("again", nullptr);
    CreateDirectoryA("again\\VELMORA", nullptr);
    test::WriteFileBytes(std::string("again\\") + exportfile::kSalesFileName, sales + "END");
    const std::string again = CheckReport({"--lang", "pl", ".", "again"});
    const size_t resent = again.find("SALES.TXT: dokument ");
    ASSERT_NE(resent, std::string::npos) << again;
    const std::string line = again.substr(again.rfind('\n', resent) + 1);
    const std::string label = line.substr(0, line.find("dokument ") + std::string("dokument").size());
    EXPECT_NE(guide.find("\u201E" + label.substr(label.find_first_not_of(' ')) +
                         " ... wys\u0142any ponownie: ...\u201D"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find(" wys\u0142any ponownie: "), std::string::npos) << line;
}

// The lines of one export file, without their CR LF and without "END".
std::vector<std::string> DataLines(const std::string& file) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(file.substr(start, end - start));
    }
    EXPECT_EQ(file.substr(start), "END");
    return lines;
}

// Each example line of docs/file-format.md is a line that the writers write; the
// runs below make every example of the guide, and the guide shows every line of them.
class FileFormatGuide : public test::WriterFixture {
  protected:
    void ExpectShown(const std::string& file) {
        for (const std::string& line : DataLines(test::FileBytes(file))) {
            EXPECT_NE(guide_.find("\n" + line + "\n"), std::string::npos)
                << "not in docs/file-format.md (" << line.size() << " characters):\n"
                << line;
        }
    }
    const std::string guide_ = Guide("file-format.md");
};

TEST_F(FileFormatGuide, ShowsSalesLinesAsTheWriterWritesThem) {
    Load(R"({"headers": [
      {"number": "FV 12/2019", "date": "15032019", "key": 1,
       "lines": [{"ean": "5901234123457", "quantity": 2500, "amount": 12345.99},
                 {"ean": "5901234123457", "quantity": -2500, "amount": -150.5}]},
      {"number": "FV 1234567/2019", "date": "16032019", "key": 2,
       "lines": [{"ean": "96385074", "quantity": 1000, "amount": 99.99}]},
      {"number": "7/2019", "date": "17032019", "key": 3,
       "lines": [{"ean": "5901234123457999", "quantity": 3000, "amount": 3000}]},
      {"number": "8/2009", "date": "01022009", "key": 4, "lines": [{"ean": "", "quantity": 1000, "amount": 500}]},
      {"number": "9/1999", "date": "31121999", "key": 5,
       "lines": [{"ean": "5901234123457", "quantity": 1000, "amount": 500}]},
      {"number": "10/1989", "date": "01071989", "key": 6,
       "lines": [{"ean": "5901234123457", "quantity": 1000, "amount": 500}]}]})");
    Set(options().DateFrom, "01011980");
    Set(options().DateTo, "31122019");
    Set(options().JbaNumber, "VF-0042");
    options().GroupSelected[1] = 1;
    options().WarehouseSelected[1] = 1;
    ASSERT_EQ(WriteSalesFile(report()), 0);
    ExpectShown(exportfile::kSalesFileName);

    // Line numbers past 99,999,999 take a ninth digit.
    TarnokResetTables();
    Load(R"({"headers": [{"number": "11/2019", "date": "18032019", "key": 7,
      "lines": [{"ean": "5901234123457", "quantity": 1000, "amount": 500},
                {"ean": "5901234123457", "quantity": 2000, "amount": 1000}]}]})");
    options().SalesLineCounter = 99999998;
    ASSERT_EQ(WriteSalesFile(report()), 0);
    ExpectShown(exportfile::kSalesFileName);
}

TEST_F(FileFormatGuide, ShowsInventoryLinesAsTheWriterWritesThem) {
    struct Run {
        const char* label;
        const char* today;
        const char* jba;
        int32_t counter;
    };
    const Run runs[] = {
        {.label = "2019", .today = "05062019", .jba = "VF-0042", .counter = 0},
        {.label = "2009 and a JBA number of 15 characters",
         .today = "05062009",
         .jba = "VF-0042-KRAKOW1",
         .counter = 0},
        {.label = "line numbers past 99,999,999", .today = "05062019", .jba = "VF-0042", .counter = 99999999},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.label);
        TarnokResetTables();
        Load(std::string("{\"today\": \"") + run.today + R"(", "cards": [
          {"ean": "5901234123457", "stock": {"1": 12000}},
          {"ean": "4006381333931", "stock": {"1": -2500}},
          {"ean": "", "stock": {"1": 999}},
          {"ean": "123456789012345678901234567890123456789012345678901", "stock": {"1": 5000}}]})");
        Set(options().JbaNumber, run.jba);
        options().GroupSelected[1] = 1;
        options().WarehouseSelected[1] = 1;
        options().InventoryLineCounter = run.counter;
        ASSERT_EQ(WriteInventoryFile(report()), 0);
        ExpectShown(exportfile::kInventoryFileName);
    }
}

}  // namespace
