// The checker's quick ways against the long ones they stand in for: a sales or
// inventory line of nominal widths read at fixed places reads as every split of its
// columns tried, and
// the EAN test on a code of digits answers as the test with its text services.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "check_fixture.h"
#include "contracts/ean.h"
#include "contracts/export_columns.h"
#include "tools/check/export_check.h"
#include "tools/check/file_check.h"

namespace {

using exportcheck::SalesLine;

// Where the quick reading takes a line, the full one takes it too, with the same
// columns. `quick` holds the line read before, as in a file's check.
void ExpectReadAsInFull(const std::string& text, SalesLine* quick, size_t* taken) {
    if (!exportcheck::ReadNominalSalesLine(text, quick)) return;
    ++*taken;
    SalesLine full;
    exportcheck::Finding fault;
    ASSERT_TRUE(exportcheck::ParseSalesLineInFull(text, std::nullopt, &full, &fault))
        << "taken quickly, refused in full: \"" << text << "\": " << exportcheck::Sentence(fault, {});
    EXPECT_EQ(quick->date, full.date) << text;
    EXPECT_EQ(quick->documentNumber, full.documentNumber) << text;
    EXPECT_EQ(quick->ean, full.ean) << text;
    EXPECT_EQ(quick->sign, full.sign) << text;
    EXPECT_EQ(quick->quantity, full.quantity) << text;
    EXPECT_EQ(quick->amount, full.amount) << text;
    EXPECT_EQ(quick->jbaNumber, full.jbaNumber) << text;
    EXPECT_EQ(quick->year, full.year) << text;
    EXPECT_EQ(quick->lineNumber, full.lineNumber) << text;
}

// Calls `check` with each of the lines (all `length` long) with every character in
// turn replaced by each of the characters that make a column read otherwise, then with
// lines changed at random in up to four places.
template <typename Check>
void ForEachChanged(const std::vector<std::string>& lines, size_t length, unsigned seed, Check check) {
    const std::string replacements = std::string(" 0159-+AR/:\xA5\r", 14);
    for (const std::string& line : lines) {
        ASSERT_EQ(line.size(), length) << line;
        for (size_t at = 0; at < line.size(); ++at) {
            for (char c : replacements) {
                std::string changed = line;
                changed[at] = c;
                check(changed);
            }
        }
    }
    std::mt19937 random(seed);
    for (int i = 0; i < 20000; ++i) {
        std::string changed = lines[static_cast<size_t>(i) % lines.size()];
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < changes; ++k) {
            changed[random() % changed.size()] = replacements[random() % replacements.size()];
        }
        check(changed);
    }
}

// Nominal lines with every character in turn replaced by each of the characters that
// make a column read otherwise, and lines changed at random in several places.
TEST(QuickReading, NominalSalesLinesReadAsEverySplitTried) {
    const std::vector<std::string> lines = {
        checktest::SalesText("20261103", "00001", "5901234123457", '+', "00002", "0000000123", "JBA-4711",
                             "26", "00000001"),
        checktest::SalesText("20240229", "99999", "", '-', "-0030", "-000000123", "", "24", "99999999"),
        checktest::SalesText("20991231", "01234", std::string(50, '7'), '-', "00000", "0000000000",
                             "ABCDEFGHIJKLMNOPQRST", "99", "00000000"),
        checktest::SalesText("20100101", "00000", "1 2", '+', "99999", "9999999999", "  x ", "10",
                             "12345678"),
    };
    size_t taken = 0;
    size_t tried = 0;
    SalesLine quick;
    ForEachChanged(lines, 113, 19, [&](const std::string& changed) {
        ExpectReadAsInFull(changed, &quick, &taken);
        ++tried;
    });
    // Both ways were taken: lines read quickly, and lines left to the full reading.
    EXPECT_GT(taken, 0u);
    EXPECT_LT(taken, tried);
}

// The same for inventory lines: where the quick reading takes one, the full one, with
// or without a JBA number preferred, reads the same columns.
TEST(QuickReading, NominalInventoryLinesReadAsEverySplitTried) {
    const std::vector<std::string> lines = {
        checktest::InventoryText("5901234123457", "00002", "26", "00000001", "JBA-4711", "20261218"),
        checktest::InventoryText("", "-0030", "24", "99999999", "", "20240229"),
        checktest::InventoryText(std::string(50, '7'), "99999", "99", "00000000", "ABCDEFGHIJK", "20991231"),
        checktest::InventoryText("1 2", "00000", "10", "12345678", " x ", "20100101"),
    };
    size_t taken = 0;
    size_t tried = 0;
    auto expectReadAsInFull = [&](const std::string& text) {
        ++tried;
        exportcheck::InventoryLine quick;
        if (!exportcheck::ReadNominalInventoryLine(text, &quick)) return;
        ++taken;
        for (const std::string preferred : {"", "JBA-4711", "ABCDEFGHIJK"}) {
            exportcheck::InventoryLine full;
            exportcheck::Finding fault;
            ASSERT_TRUE(exportcheck::ParseInventoryLineInFull(text, preferred, std::nullopt, &full, &fault))
                << "taken quickly, refused in full: \"" << text << "\": " << exportcheck::Sentence(fault, {});
            EXPECT_EQ(quick.ean, full.ean) << text;
            EXPECT_EQ(quick.stock, full.stock) << text;
            EXPECT_EQ(quick.year, full.year) << text;
            EXPECT_EQ(quick.lineNumber, full.lineNumber) << text;
            EXPECT_EQ(quick.jbaNumber, full.jbaNumber) << text;
            EXPECT_EQ(quick.date, full.date) << text;
        }
    };
    ForEachChanged(lines, 88, 17, expectReadAsInFull);
    EXPECT_GT(taken, 0u);
    EXPECT_LT(taken, tried);
}

// Codes of every length up to beyond what the test judges, with leading zeros, the
// in-store prefix, right and wrong check digits and characters that are not digits.
TEST(QuickReading, EanTestOnDigitsAnswersAsWithTheTextServices) {
    std::mt19937 random(13);
    std::vector<std::string> codes = {"",
                                      "0",
                                      "000000",
                                      "2000000000008",
                                      "5901234123457",
                                      "5901234123458",
                                      "0005901234123457",
                                      "590123412345 7",
                                      "59012341234\xA5"
                                      "5"};
    for (size_t length = 1; length <= 33; ++length) {
        for (int i = 0; i < 400; ++i) {
            std::string code(length, '0');
            const size_t zeros = random() % (length + 1);
            for (size_t k = zeros; k < length; ++k) code[k] = static_cast<char>('0' + random() % 10);
            if (i % 3 == 0) {
                char buffer[kMaxCheckDigitLength + 1] = {};
                code.copy(buffer, code.size() - zeros, zeros);
                SetCheckDigit(buffer, static_cast<int>(length - zeros), false);
                code = code.substr(0, zeros) + buffer;
            }
            if (i % 7 == 0 && !code.empty()) code[random() % code.size()] = "2 a"[random() % 3];
            codes.push_back(code);
        }
    }
    size_t passed = 0;
    for (const std::string& code : codes) {
        const bool expected = IsValidEan(code.c_str(), exportcheck::kPlainTextServices);
        EXPECT_EQ(exportcheck::EanPasses(code), expected) << "\"" << code << "\"";
        passed += expected ? 1 : 0;
    }
    EXPECT_GT(passed, 100u);
    EXPECT_LT(passed, codes.size());
}

}  // namespace

namespace {

using exportcheck::ExportFileResult;
using exportcheck::Kind;

constexpr size_t kChunk = 1 << 16;                          // the line reader's
constexpr size_t kLine = exportfile::kSalesLineLength + 2;  // a nominal sales line and its CR LF

// A file's check on its bytes.
ExportFileResult CheckBytes(const std::string& bytes, bool sales) {
    ExportFileResult file;
    FILE* in = tmpfile();
    EXPECT_NE(in, nullptr);
    if (in == nullptr) return file;
    fwrite(bytes.data(), 1, bytes.size(), in);
    rewind(in);
    if (sales) {
        exportcheck::CheckSalesFile(in, {}, &file);
    } else {
        exportcheck::CheckInventoryFile(in, {}, &file);
    }
    fclose(in);
    return file;
}

// The finding of a kind, or null.
const exportcheck::Finding* FindingOf(const ExportFileResult& file, Kind kind) {
    for (const exportcheck::Finding& finding : file.findings) {
        if (finding.kind == kind) return &finding;
    }
    return nullptr;
}

// A CR and a Windows-1250 letter in every column of a line are found where they are:
// the lines are read sixteen bytes at a time, then eight, then one, and a sales line
// (113 characters) and an inventory line (88) end in different ones of these.
TEST(FastPaths, EveryColumnOfALineIsScanned) {
    const std::string sales = checktest::SalesText("20261103", "00001", "5901234123457", '+', "00002",
                                                   "0000000123", "JBA-4711", "26", "00000002");
    const std::string inventory =
        checktest::InventoryText("5901234123457", "00002", "26", "00000002", "JBA-4711", "20261103");
    for (const bool isSales : {true, false}) {
        const std::string& line = isSales ? sales : inventory;
        std::string before = line;
        std::string after = line;
        before.replace(before.size() - 8, 8, "00000001");
        after.replace(after.size() - 8, 8, "00000003");
        for (size_t at = 0; at < line.size(); ++at) {
            for (const char byte : {'\r', '\xB9'}) {  // Windows-1250 "ą", no letter of the host's
                std::string changed = line;
                changed[at] = byte;
                const ExportFileResult file = CheckBytes(
                    before + checktest::kCrLf + changed + checktest::kCrLf + after + checktest::kCrLf + "END",
                    isSales);
                const exportcheck::Finding* found =
                    FindingOf(file, byte == '\r' ? Kind::bareCr : Kind::windows1250Text);
                ASSERT_NE(found, nullptr) << (isSales ? "sales" : "inventory") << " column " << at + 1;
                EXPECT_EQ(found->line, 2) << at + 1;
                EXPECT_EQ(found->column, static_cast<int64_t>(at + 1));
            }
        }
    }
}

// A sales file whose bytes from `offset` on are where `at` is: its first line's
// document number is widened (it still reads) to move the later lines, and the line
// that holds the offset is given by its number from 1 and the column in it.
struct Placed {
    std::string bytes;
    int64_t line = 0;
    size_t column = 0;  // from 0
};
Placed SalesFileWith(size_t offset, size_t column, int64_t lines) {
    const size_t widen = (offset - column) % kLine;
    Placed placed;
    placed.line = static_cast<int64_t>((offset - column - widen) / kLine) + 1;
    placed.column = column + (placed.line == 1 ? widen : 0);
    for (int64_t i = 1; i <= lines; ++i) {
        char number[16];
        snprintf(number, sizeof(number), "%08lld", static_cast<long long>(i));
        const std::string document = i == 1 ? std::string(widen, '1') + "00001" : "00002";
        placed.bytes += checktest::SalesText("20261103", document, "5901234123457", '+', "00002",
                                             "0000000123", "JBA-4711", "26", number) +
                        checktest::kCrLf;
    }
    return placed;
}

// END, and END joined to the last line (then also with a lone CR after it), at every
// offset around the end of the first read chunk.
TEST(FastPaths, EndIsFoundAcrossAChunkBoundary) {
    for (size_t offset = kChunk - 5; offset <= kChunk + 2; ++offset) {
        const int64_t lines = static_cast<int64_t>(offset / kLine);
        Placed whole = SalesFileWith(offset, 0, lines);
        ASSERT_EQ(whole.bytes.size(), offset);
        ExportFileResult file = CheckBytes(whole.bytes + "END", true);
        EXPECT_EQ(file.dataLines, lines) << offset;
        EXPECT_TRUE(file.findings.empty())
            << offset << ": " << exportcheck::Sentence(file.findings.front(), {});
        for (const char* after : {"END", "END\r"}) {
            const int64_t count = static_cast<int64_t>((offset + 2) / kLine);
            const Placed joined = SalesFileWith(offset + 2, 0, count);
            ASSERT_EQ(joined.bytes.size(), offset + 2);
            file = CheckBytes(joined.bytes.substr(0, offset) + after, true);
            EXPECT_EQ(file.dataLines, count) << offset;
            const exportcheck::Finding* found = FindingOf(file, Kind::endJoined);
            ASSERT_NE(found, nullptr) << offset << " " << after;
            EXPECT_EQ(found->line, count);
            EXPECT_EQ(file.findings.size(), 1u)
                << offset << ": " << exportcheck::Sentence(file.findings.back(), {});
            EXPECT_EQ(file.lastNumber, count) << offset;
        }
    }
}

// A bare CR and a Windows-1250 letter at every offset around the end of the first
// read chunk: found on their line and column, and the lines counted as before.
TEST(FastPaths, BytesAroundAChunkBoundaryAreScanned) {
    constexpr size_t kInEanFill = 30;  // a column of the EAN's fill, from 0
    for (size_t offset = kChunk - 5; offset <= kChunk + 5; ++offset) {
        for (const char byte : {'\r', '\xB9'}) {
            Placed placed = SalesFileWith(offset, kInEanFill, 600);
            placed.bytes[offset] = byte;
            const ExportFileResult file = CheckBytes(placed.bytes + "END", true);
            const exportcheck::Finding* found =
                FindingOf(file, byte == '\r' ? Kind::bareCr : Kind::windows1250Text);
            ASSERT_NE(found, nullptr) << offset;
            EXPECT_EQ(found->line, placed.line) << offset;
            EXPECT_EQ(found->column, static_cast<int64_t>(placed.column + 1)) << offset;
            EXPECT_EQ(file.dataLines, 600) << offset;
            EXPECT_EQ(file.lastNumber, 600) << offset;
        }
    }
}

}  // namespace
