// The one way to write a table test: a table of rows, each a struct whose first member
// is `const char* label`, written with designated initializers, run as a
// parameterized suite in which every case carries its row's label as its name.
//
//   struct VersionRow {
//       const char* label;
//       int version;
//   };
//   PRINTS_LABEL(VersionRow)
//   const VersionRow kVersionRows[] = {{.label = "one below", .version = 111}, ...};
//   class Version : public test::HostTest, public ::testing::WithParamInterface<VersionRow> {};
//   TEST_P(Version, IsRefused) { const VersionRow& row = GetParam(); ... }
//   TABLE_ROWS(Rows, Version, kVersionRows);
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

namespace test {

// A label as a test name: its letters and digits, each word begun in capitals, and a
// sign before a digit spelt out ("stock -999, once" gives "StockMinus999Once").
inline std::string TestNameOf(std::string_view label) {
    std::string name;
    bool wordStart = true;
    for (size_t i = 0; i < label.size(); ++i) {
        const char c = label[i];
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool beforeDigit =
            i + 1 < label.size() && std::isdigit(static_cast<unsigned char>(label[i + 1])) != 0;
        if ((c == '-' || c == '+') && beforeDigit) {
            name += c == '-' ? "Minus" : "Plus";
            wordStart = false;
            continue;
        }
        if (std::isalnum(byte) == 0) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(byte)) : c;
        wordStart = false;
    }
    return name.empty() ? "Unlabelled" : name;
}

// Names each case of a table after its row's label.
struct NamedByLabel {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return TestNameOf(info.param.label);
    }
};

}  // namespace test

// Runs the parameterized tests of Suite over a table of rows, each named after its label.
#define TABLE_ROWS(Prefix, Suite, rows) \
    INSTANTIATE_TEST_SUITE_P(Prefix, Suite, ::testing::ValuesIn(rows), ::test::NamedByLabel())

// Shows a row of this type by its label wherever GoogleTest prints it (CTest's test
// names, failure messages), instead of its bytes.
#define PRINTS_LABEL(Row) \
    [[maybe_unused]] void PrintTo(const Row& row, std::ostream* out) { *out << row.label; }
