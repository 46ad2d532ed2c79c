// The EAN test: which codes pass, the check digit rebuilt at any length, and the
// blanks removed; judged through the host's string services, as the writers call it.
#include "report/ean.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "contracts/ean.h"
#include "tests/support/ean_fixture.h"
#include "tests/support/table_rows.h"
#include "tests/support/test_support.h"

namespace {

// GS1 check digit of a digit string, counted from its right end: the last digit
// weighs 3, the one before it 1, and so on.
char ReferenceCheckDigit(const std::string& digits) {
    int sum = 0;
    int weight = 3;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum += (*it - '0') * weight;
        weight = 4 - weight;
    }
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

using Ean = test::EanTest;

struct EanCase {
    const char* label;
    std::string code;
    bool valid;
};
PRINTS_LABEL(EanCase)

class EanCodes : public Ean, public ::testing::WithParamInterface<EanCase> {};

TEST_P(EanCodes, PassOrFail) {
    const EanCase& c = GetParam();
    const std::string before = c.code;
    EXPECT_EQ(IsValid(c.code.c_str()), c.valid) << c.code;
    EXPECT_EQ(c.code, before) << "the code under test is not changed";
}

const std::string kZeros26(26, '0');
// 28 digits and the check digit that makes them valid.
const std::string kValid29 =
    "1234567890123456789012345678" + std::string(1, ReferenceCheckDigit("1234567890123456789012345678"));

const EanCase kEanCases[] = {
    {.label = "Ean13", .code = "5901234123457", .valid = true},
    {.label = "Ean13WrongCheckDigit", .code = "5901234123458", .valid = false},
    {.label = "Ean13Other", .code = "4006381333931", .valid = true},
    {.label = "Ean8", .code = "96385074", .valid = true},
    {.label = "LeadingZerosStripped", .code = "0036000291452", .valid = true},
    {.label = "SixDigitsSuffice", .code = "123457", .valid = true},
    {.label = "SixDigitsAfterZeros", .code = "000123457", .valid = true},
    {.label = "FiveDigitsWithTheirCheckDigit", .code = "12348", .valid = false},
    {.label = "InStorePrefix", .code = "2000000000015", .valid = false},
    {.label = "InStorePrefixAfterZeros", .code = "002000000000015", .valid = false},
    {.label = "FewerThanSixAfterZeros", .code = "0000012345", .valid = false},
    {.label = "InnerSpace", .code = "590123 4123457", .valid = false},
    {.label = "TrailingSpace", .code = "5901234123457 ", .valid = false},
    {.label = "LeadingSpace", .code = " 5901234123457", .valid = false},
    {.label = "Letter", .code = "12345A7", .valid = false},
    {.label = "LetterAsCheckDigit", .code = "590123412345X", .valid = false},
    {.label = "MazoviaLetter",
     .code = "59012341\x86"
             "3457",
     .valid = false},
    {.label = "EightZeros", .code = "00000000", .valid = false},
    {.label = "Empty", .code = "", .valid = false},
    {.label = "TwentyNineCharacters", .code = kValid29, .valid = true},
    {.label = "JudgedOnTheFirst29", .code = kValid29 + "5", .valid = true},
    {.label = "ZerosPushTheCheckDigitOut", .code = kZeros26 + "123457", .valid = false},
    {.label = "UpcA12", .code = "036000291452", .valid = true},
    {.label = "UpcA13", .code = "0036000291452", .valid = true},
    {.label = "UpcA12Wrong", .code = "036000291453", .valid = false},
    {.label = "UpcA13Wrong", .code = "0036000291453", .valid = false},
};

TABLE_ROWS(Table, EanCodes, kEanCases);

struct CheckDigitCase {
    const char* label;
    std::string text;
    int length;
    bool alignRight;
    std::string result;
};
PRINTS_LABEL(CheckDigitCase)

class CheckDigit : public ::testing::TestWithParam<CheckDigitCase> {};

TEST_P(CheckDigit, RebuildsTheTextInPlace) {
    const CheckDigitCase& c = GetParam();
    // The caller's buffer: the text, then marker bytes that must stay untouched past
    // the result's NUL.
    std::vector<char> buffer(c.text.size() + 300, '#');
    memcpy(buffer.data(), c.text.c_str(), c.text.size() + 1);
    const size_t used = std::max(c.text.size() + 1, c.result.size() + 1);
    EXPECT_EQ(SetCheckDigit(buffer.data(), c.length, c.alignRight), buffer.data());
    EXPECT_EQ(std::string(buffer.data()), c.result);
    for (size_t i = used; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '#') << "byte " << i;
}

const CheckDigitCase kCheckDigitCases[] = {
    {.label = "FilledLeft", .text = "12345", .length = 8, .alignRight = true, .result = "00123457"},
    {.label = "FilledRight", .text = "12345", .length = 8, .alignRight = false, .result = "12345007"},
    {.label = "Ean13Repaired",
     .text = "5901234123450",
     .length = 13,
     .alignRight = false,
     .result = "5901234123457"},
    {.label = "LengthTwo", .text = "12", .length = 2, .alignRight = true, .result = ""},
    {.label = "LengthTwoClear", .text = "12", .length = 2, .alignRight = false, .result = ""},
    {.label = "LengthOne", .text = "9", .length = 1, .alignRight = false, .result = ""},
    {.label = "LengthZero", .text = "9", .length = 0, .alignRight = false, .result = ""},
    {.label = "LengthThreeRight", .text = "1", .length = 3, .alignRight = true, .result = "017"},
    {.label = "LengthThreeLeft", .text = "1", .length = 3, .alignRight = false, .result = "109"},
    {.label = "SpacesRemovedFirst", .text = "12 3 45", .length = 8, .alignRight = true, .result = "00123457"},
    {.label = "CutToLengthLessOne", .text = "123456789", .length = 5, .alignRight = false, .result = "12348"},
    {.label = "NonDigitsBecomeZero", .text = "12A45", .length = 8, .alignRight = true, .result = "00120456"},
    {.label = "MazoviaLetterIsNoDigit",
     .text = "\x86"
             "1234",
     .length = 6,
     .alignRight = false,
     .result = "012348"},
    {.label = "EmptyText",
     .text = "",
     .length = 4,
     .alignRight = false,
     .result = "000"
               "0"},
    {.label = "Longest",
     .text = "7",
     .length = 255,
     .alignRight = true,
     .result = std::string(253, '0') + "79"},
    {.label = "AboveTheLongest", .text = "7", .length = 256, .alignRight = true, .result = ""},
    {.label = "FarAboveTheLongest", .text = "7", .length = 100000, .alignRight = false, .result = ""},
};

TABLE_ROWS(Table, CheckDigit, kCheckDigitCases);

struct BlanksCase {
    const char* label;
    std::string text;
    std::string result;
};
PRINTS_LABEL(BlanksCase)

class Blanks : public ::testing::TestWithParam<BlanksCase> {};

TEST_P(Blanks, AreRemovedInPlace) {
    const BlanksCase& c = GetParam();
    std::vector<char> buffer(c.text.begin(), c.text.end());
    buffer.push_back('\0');
    EXPECT_EQ(RemoveBlanks(buffer.data()), buffer.data());
    EXPECT_EQ(std::string(buffer.data()), c.result);
}

const BlanksCase kBlanksCases[] = {
    {.label = "Inner", .text = "59 01  23", .result = "590123"},
    {.label = "OnlySpaces", .text = "   ", .result = ""},
    {.label = "Empty", .text = "", .result = ""},
    {.label = "OtherWhiteSpaceStays", .text = "\t1 \r\n2", .result = "\t1\r\n2"},
    {.label = "Ends", .text = " 12 ", .result = "12"},
};

TABLE_ROWS(Table, Blanks, kBlanksCases);

// Many generated codes: the module's check digit against one computed from the right.
TEST_F(Ean, AgreesWithTheGs1CheckDigitOverGeneratedCodes) {
    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> digit(0, 9);
    for (int round = 0; round < 3000; ++round) {
        // Valid codes: 5 to 28 digits that start with neither 0 nor 2, then the check
        // digit, behind up to three leading zeros.
        const int payloadChars = 5 + static_cast<int>(random() % 24);
        std::string payload(1, static_cast<char>("13456789"[random() % 8]));
        while (static_cast<int>(payload.size()) < payloadChars)
            payload += static_cast<char>('0' + digit(random));
        const char check = ReferenceCheckDigit(payload);
        const std::string zeros(random() % 4, '0');
        const std::string code = zeros + payload + check;
        const bool fits = payload.size() + 1 + zeros.size() <= 29;
        if (fits) {
            EXPECT_TRUE(IsValid(code.c_str())) << code;
            const char wrong = static_cast<char>('0' + (check - '0' + 1 + random() % 9) % 10);
            EXPECT_FALSE(IsValid((zeros + payload + wrong).c_str())) << code;
        }

        // SetCheckDigit at any length and either alignment, with the field built here.
        const int length = 3 + static_cast<int>(random() % 253);
        const bool alignRight = random() % 2 == 1;
        std::string text;
        const int textChars = static_cast<int>(random() % 300);
        while (static_cast<int>(text.size()) < textChars) text += static_cast<char>('0' + digit(random));
        std::string field = text.substr(0, static_cast<size_t>(length - 1));
        const std::string fill(static_cast<size_t>(length - 1) - field.size(), '0');
        field = alignRight ? fill + field : field + fill;
        std::vector<char> buffer(std::max(text.size(), static_cast<size_t>(length)) + 1, '\0');
        memcpy(buffer.data(), text.c_str(), text.size() + 1);
        SetCheckDigit(buffer.data(), length, alignRight);
        ASSERT_EQ(std::string(buffer.data()), field + ReferenceCheckDigit(field))
            << "text " << text << ", length " << length << (alignRight ? ", right" : ", left");
    }
}

// The test's steps as they read, one by one: a copy of at most 29 characters, its
// leading zeros gone, at least 6 characters not beginning with 2, then the copy rebuilt
// by SetCheckDigit at its own length and compared.
bool StepByStep(const std::string& code) {
    std::string tested = code.substr(0, 29);
    tested.erase(0, std::min(tested.find_first_not_of('0'), tested.size()));
    if (tested.size() < 6 || tested[0] == '2') return false;
    std::vector<char> rebuilt(tested.begin(), tested.end());
    rebuilt.push_back('\0');
    SetCheckDigit(rebuilt.data(), static_cast<int>(tested.size()), false);
    return tested == rebuilt.data();
}

// String services whose copy loses the last character that it would copy.
const EanTextServices kShortCopies = {
    [](char* dst, const char* src, int max) {
        int i = 0;
        for (; i < max && src[i] != '\0'; ++i) dst[i] = src[i];
        dst[i > 0 ? i - 1 : 0] = '\0';
        return dst;
    },
    [](char* text) { return static_cast<char*>(memmove(text, text + 1, strlen(text))); }};

// Codes near the valid ones and far from them, with spaces, letters, Mazovia bytes and
// line breaks anywhere, at every length up to 32: the writers' test decides each one as
// the steps do.
TEST_F(Ean, DecidesAsItsStepsOverFlawedCodes) {
    std::mt19937 random(20261219);
    const std::string flaws = " A\x80\xA4\n\t/-+.";
    int passed = 0;
    for (int round = 0; round < 20000; ++round) {
        const int length = static_cast<int>(random() % 33);
        std::string code;
        for (int i = 0; i < length; ++i) code += static_cast<char>('0' + random() % 10);
        // Half of them get the check digit that makes their digits valid, then some a
        // flaw or two in any place (the last included).
        if (round % 2 == 0 && length > 1) code.back() = ReferenceCheckDigit(code.substr(0, code.size() - 1));
        for (int flawsPut = static_cast<int>(random() % 3); flawsPut > 0 && length > 0; --flawsPut) {
            code[random() % code.size()] = flaws[random() % flaws.size()];
        }
        if (round % 7 == 0) code.insert(0, std::string(random() % 6, '0'));
        const bool expected = StepByStep(code);
        passed += expected ? 1 : 0;
        ASSERT_EQ(IsValid(code.c_str()), expected) << '"' << code << '"';
        // A copy service that loses a character: the rebuilt copy is one character
        // shorter than the text it is compared with, and never equals it.
        ASSERT_FALSE(IsValidEan(code.c_str(), kShortCopies)) << '"' << code << '"';
    }
    // The codes reach both answers in numbers.
    EXPECT_GT(passed, 1000);
    EXPECT_LT(passed, 19000);
}

}  // namespace
