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

#include "host_texts.h"
#include "hostsim/tarnok_control.h"
#include "hostsim/tarnok_control_tables.h"
#include "test_support.h"
#include "writer_fixture.h"

namespace {

// Binary mode keeps line ends and bytes as they are in the file. A guide that cannot be opened
// gives an empty string, not an error. The path is joined at compile time, so VELMORA_SOURCE_DIR
// must be a string literal.
std::string Guide(const char* name) {
    std::ifstream file(std::string(VELMORA_SOURCE_DIR "\\docs\\") + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Mazovia's Polish letters and their UTF-8 form.
struct Letter {
    unsigned char mazovia;
    const char* utf8;
};
constexpr Letter kLetters[] = {
    {0x86, "ą"}, {0x8D, "ć"}, {0x91, "ę"}, {0x92, "ł"}, {0xA4, "ń"}, {0xA2, "ó"},
    {0x9E, "ś"}, {0xA6, "ź"}, {0xA7, "ż"}, {0x8F, "Ą"}, {0x95, "Ć"}, {0x90, "Ę"},
    {0x9C, "Ł"}, {0xA5, "Ń"}, {0xA3, "Ó"}, {0x98, "Ś"}, {0xA0, "Ź"}, {0xA1, "Ż"},
};

// A host text as a reader sees it: the Polish letters in UTF-8, and the host's markup
// gone (tab-stop runs such as "\x01tl18l33\x01", the emphasis bytes 1, 2 and 5, the
// tildes around a hotkey letter).
std::string Readable(const std::string& host) {
    std::string out;
    for (size_t i = 0; i < host.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(host[i]);
        if (c == 0x01 && i + 1 < host.size() && host[i + 1] == 't') {
            // The run ends at the next byte 1. Setting i to that position lets the loop step past
            // it; without a closing byte only the opening one is dropped, by the test below.
            const size_t end = host.find('\x01', i + 1);
            if (end != std::string::npos) {
                i = end;
                continue;
            }
        }
        if (c == 0x01 || c == 0x02 || c == 0x05 || c == '~') continue;
        const char* letter = nullptr;
        for (const Letter& l : kLetters) {
            if (l.mazovia == c) letter = l.utf8;
        }
        if (letter != nullptr) {
            out += letter;
        } else {
            // A byte from 0x80 up that is not in the table fails the test but is still copied, so
            // the message shows where it stood.
            EXPECT_LT(c, 0x80) << "byte " << static_cast<int>(c) << " is no Polish letter of the module";
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// A Windows-1250 text (the platform's box) in UTF-8.
std::string FromWindows1250(const std::string& text) {
    // Windows-1250 is a single-byte code page, so one wide character per input byte is enough
    // room. The string is then cut to the length that the conversion reports.
    std::wstring wide(text.size(), L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(1250, 0, text.data(), static_cast<int>(text.size()),
                                                        wide.data(), static_cast<int>(wide.size()))));
    // One UTF-16 unit needs at most three bytes in UTF-8, so this buffer cannot be too small.
    std::string utf8(wide.size() * 3, '\0');
    utf8.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(),
                                                        static_cast<int>(wide.size()), utf8.data(),
                                                        static_cast<int>(utf8.size()), nullptr, nullptr)));
    return utf8;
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

// Expects a guide that has already been through Words. The caption is searched for as given, so it
// must contain no doubled blanks, while the text is normalised here.
void ExpectQuoted(const std::string& guide, const std::string& caption, const std::string& text) {
    EXPECT_NE(guide.find("Tytuł: " + caption), std::string::npos) << caption;
    EXPECT_NE(guide.find(Words(text)), std::string::npos) << "not in the guide:\n" << Words(text);
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    // Only the first occurrence is replaced. If there is none, the failure is recorded and the
    // text comes back unchanged; calling replace with npos would throw instead.
    const size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what << " in " << text;
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// Holds references, so the strings must outlive the rows.
struct Message {
    const char* label;
    const std::string& caption;
    const std::string& text;
};

TEST(ShopGuide, QuotesEveryMessageOfTheReportRunWordForWord) {
    const std::string guide = Words(Guide("shop-guide.txt"));
    // An unreadable guide arrives here as an empty string; stopping now avoids a failure for each
    // quote.
    ASSERT_FALSE(guide.empty());
    const Message messages[] = {
        {"options file damaged", texts::kNoticeCaption, texts::kReadNotice},
        {"options file not saved", texts::kNoticeCaption, texts::kSaveNotice},
        {"week question", texts::kNoticeCaption, texts::kWeekQuestion},
        {"host table missing", texts::kErrorCaption, texts::kTableMissing},
        {"sales file write failed", texts::kErrorCaption, texts::kSalesWriteFailed},
        {"inventory file write failed", texts::kErrorCaption, texts::kInventoryWriteFailed},
    };
    for (const Message& m : messages) {
        // The checks sit in a shared helper, so without the label a failure would not say which
        // message is concerned.
        SCOPED_TRACE(m.label);
        // Caption and text are in the host's code page with its markup, the guide is in UTF-8;
        // Readable brings them to the guide's form.
        ExpectQuoted(guide, Readable(m.caption), Readable(m.text));
    }
    // The guide's name for the write failure is the message's own beginning.
    EXPECT_NE(guide.find("PO „BŁĄD ZAPISU PLIKU…”"), std::string::npos);
}

// The messages of loading, as the real module shows them to the simulated host.
class ShopGuideLoading : public ::testing::Test {
  protected:
    void SetUp() override {
        TarnokReset();
        TarnokSetProfileFile((work_.path() + "\\TARNOK.PRF").c_str());
    }
    void TearDown() override { TarnokReset(); }
    // The one box that loading, the handshake and the load call showed.
    static TarnokBox OnlyBox() {
        // With no box an empty one is returned, so callers need not check before reading it. With
        // several, the first is returned and the test is marked as failed.
        const auto boxes = test::Boxes();
        EXPECT_EQ(boxes.size(), 1u);
        return boxes.empty() ? TarnokBox{} : boxes[0];
    }
    const std::string guide_ = Words(Guide("shop-guide.txt"));
    // Named after the running test, so the tests of this fixture use different directories. As a
    // member it exists before SetUp asks for its path.
    test::ScopedWorkDir work_{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(ShopGuideLoading, QuotesTheMissingEntryBoxWithItsPlaceholders) {
    test::HiddenExports hidden{38417};
    // Queued before the module is loaded, because the box appears during loading itself; Abort
    // then makes the load fail.
    test::ScriptPlatformAnswers({IDABORT});
    {
        test::LoadedModule module;
        EXPECT_FALSE(module.loaded());
    }
    const TarnokBox box = OnlyBox();
    // The module's own path: beside this program.
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof(self));
    std::string path = self;
    // Keeps the directory including its final backslash and puts the module's file name behind it.
    path = path.substr(0, path.find_last_of('\\') + 1) + VELMORA_DLL;
    std::string text = FromWindows1250(box.text);
    // The box text is already UTF-8 at this point, so the path needs the same conversion or a
    // Polish letter in a directory name would prevent the match. It is replaced before the number,
    // since a path containing 38417 could otherwise be hit in its place.
    text = Replaced(text, FromWindows1250(path), "<pełna ścieżka pliku velmora.dll>");
    text = Replaced(text, "38417", "<numer>");
    ExpectQuoted(guide_, FromWindows1250(box.caption), text);
}

TEST_F(ShopGuideLoading, QuotesTheRefusalsAndTheInstallNotice) {
    {
        SCOPED_TRACE("interface version");
        // Set before the load and the handshake. The handshake refuses with -1, and the load call
        // that follows returns 0; the box is read after both.
        TarnokSetInterfaceVersion(111);
        test::LoadedModule module;
        ASSERT_TRUE(module.loaded());
        ASSERT_EQ(module.Export<test::Handshake>(30001)(&test::g_hostValue, nullptr), -1);
        ASSERT_EQ(module.Export<test::LoadCall>(30008)(1), 0);
        const TarnokBox box = OnlyBox();
        // This box comes through the host, in its code page and with its markup, hence Readable
        // instead of the Windows-1250 conversion used for the platform's box.
        ExpectQuoted(guide_, Readable(box.caption), Readable(box.text));
    }
    {
        SCOPED_TRACE("record sizes: the table's head and the trailer, around its lines");
        // Each further block starts from a reset host, as OnlyBox expects exactly one box.
        TarnokReset();
        TarnokSetTableRecordSize(44, 1270);
        test::LoadedModule module;
        ASSERT_TRUE(module.loaded());
        ASSERT_EQ(module.Export<test::Handshake>(30001)(&test::g_hostValue, nullptr), -1);
        ASSERT_EQ(module.Export<test::LoadCall>(30008)(1), 0);
        const TarnokBox box = OnlyBox();
        const std::string text = Readable(box.text);
        // The size 1270 set above appears in this line beside 1268. The line depends on the table
        // concerned, so the text is split around it and only the parts before and after are looked
        // up as quotes.
        const size_t lines = text.find("Tspr\t1268\t1270");
        // Fatal, because both cuts below start from this position.
        ASSERT_NE(lines, std::string::npos) << text;
        ExpectQuoted(guide_, Readable(box.caption), text.substr(0, lines));
        ExpectQuoted(guide_, Readable(box.caption), text.substr(text.find('\n', lines)));
        EXPECT_NE(guide_.find("Tspr, Tspr_dok lub k9"), std::string::npos);
    }
    {
        SCOPED_TRACE("install notice");
        TarnokReset();
        test::LoadedModule module;
        ASSERT_TRUE(module.loaded());
        // With the host's settings left as the reset made them the handshake succeeds, and the
        // load call with 0 brings up the notice.
        ASSERT_EQ(module.Export<test::Handshake>(30001)(&test::g_hostValue, nullptr), 0);
        ASSERT_EQ(module.Export<test::LoadCall>(30008)(0), 0);
        EXPECT_NE(guide_.find(Words(Readable(OnlyBox().text))), std::string::npos);
    }
}

// The lines of one export file, without their CR LF and without "END".
std::vector<std::string> DataLines(const std::string& file) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Cuts at each CR LF and continues two bytes further: "A\r\nB\r\nEND" gives A and B and leaves
    // "END".
    for (size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(file.substr(start, end - start));
    }
    // The closing mark must have no line end after it. An empty file fails here too, so it cannot
    // pass merely by having no lines to compare.
    EXPECT_EQ(file.substr(start), "END");
    return lines;
}

// Each example line of docs/file-format.md is a line that the writers write; the
// runs below make every example of the guide, and the guide shows every line of them.
class FileFormatGuide : public test::WriterFixture {
  protected:
    void ExpectShown(const std::string& file) {
        for (const std::string& line : DataLines(test::FileBytes(file))) {
            // The surrounding line feeds demand a whole line, so a longer example line does not
            // count as a match. The guide is read in binary mode and its example lines must
            // therefore end in a bare LF.
            EXPECT_NE(guide_.find("\n" + line + "\n"), std::string::npos)
                << "not in docs/file-format.md (" << line.size() << " characters):\n"
                << line;
        }
    }
    // Left as read, without Words, because the number of blanks within a line matters here.
    const std::string guide_ = Guide("file-format.md");
};

TEST_F(FileFormatGuide, ShowsSalesLinesAsTheWriterWritesThem) {
    test::ScopedWorkDir dir("guide_sales");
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
    // The range has to take in each header's date, written as day, month, year: the earliest is
    // 01071989, the latest 17032019.
    Set(options().DateFrom, "01011980");
    Set(options().DateTo, "31122019");
    Set(options().JbaNumber, "VF-0042");
    options().GroupSelected[1] = 1;
    options().WarehouseSelected[1] = 1;
    ASSERT_EQ(report().WriteSalesFile(), 0);
    ExpectShown("VELMORA\\SALES.TXT");

    // Line numbers past 99,999,999 take a ninth digit.
    test::ScopedWorkDir later("guide_sales_counter");
    // Removes the six headers of the first run, so only the new one is written. The options stay
    // as set, and its date, 18032019, still lies in the range.
    TarnokResetTables();
    Load(R"({"headers": [{"number": "11/2019", "date": "18032019", "key": 7,
      "lines": [{"ean": "5901234123457", "quantity": 1000, "amount": 500},
                {"ean": "5901234123457", "quantity": 2000, "amount": 1000}]}]})");
    // Two lines counted on from here get 99999999 and 100000000, the last number with eight digits
    // and the first with nine.
    options().SalesLineCounter = 99999998;
    ASSERT_EQ(report().WriteSalesFile(), 0);
    ExpectShown("VELMORA\\SALES.TXT");
}

TEST_F(FileFormatGuide, ShowsInventoryLinesAsTheWriterWritesThem) {
    struct Run {
        const char* label;
        const char* today;
        const char* jba;
        int32_t counter;
    };
    const Run runs[] = {
        {"2019", "05062019", "VF-0042", 0},
        {"2009 and a JBA number of 15 characters", "05062009", "VF-0042-KRAKOW1", 0},
        {"line numbers past 99,999,999", "05062019", "VF-0042", 99999999},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.label);
        // The loop variable is a reference, so the pointer difference is the row's index: the
        // directories end in 0, 1 and 2.
        test::ScopedWorkDir dir(std::string("guide_inventory_") + std::to_string(&run - runs));
        // The cards are loaded anew in each run, so the previous ones have to go first.
        TarnokResetTables();
        Load(std::string("{\"today\": \"") + run.today + R"(", "cards": [
          {"ean": "5901234123457", "stock": {"1": 12000}},
          {"ean": "4006381333931", "stock": {"1": -2500}},
          {"ean": "", "stock": {"1": 999}},
          {"ean": "123456789012345678901234567890123456789012345678901", "stock": {"1": 5000}}]})");
        Set(options().JbaNumber, run.jba);
        options().GroupSelected[1] = 1;
        // The stock of the cards is keyed by warehouse "1", the one selected here.
        options().WarehouseSelected[1] = 1;
        // Set in each run, so the numbering does not depend on the run before. From 99999999 the
        // next number is 100000000, which needs the ninth digit.
        options().InventoryLineCounter = run.counter;
        ASSERT_EQ(report().WriteInventoryFile(), 0);
        ExpectShown("VELMORA\\INVENTORY.TXT");
    }
}

}  // namespace
