// The checker's quick ways against the long ones they stand in for: a sales or
// inventory line of nominal widths read at fixed places reads as every split of its
// columns tried, and
// the EAN test on a code of digits answers as the test with its text services.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "check_fixture.h"
#include "contracts/ean.h"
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
