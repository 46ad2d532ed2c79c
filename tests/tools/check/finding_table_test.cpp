// The finding table against what is written about it: docs/file-format.md's tables
// of codes, JSON keys and CSV columns list the table's rows as they are, and every
// sentence names only fields that its kind has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/table_rows.h"
#include "tools/check/check_report.h"
#include "tools/check/findings.h"

namespace {

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The cells of the rows of the table whose header row begins with `header`; the
// first cell's backticks removed.
std::vector<std::vector<std::string>> TableAfter(const std::string& text, const std::string& header) {
    std::vector<std::vector<std::string>> rows;
    const size_t at = text.find("\n" + header);
    if (at == std::string::npos) return rows;
    std::istringstream lines(text.substr(at + 1));
    std::string line;
    std::getline(lines, line);  // the header
    std::getline(lines, line);  // |---|
    while (std::getline(lines, line) && line.rfind("| ", 0) == 0) {
        std::vector<std::string> cells;
        size_t from = 2;
        for (size_t bar; (bar = line.find(" |", from)) != std::string::npos; from = bar + 3) {
            // A bar escaped in a cell is part of it.
            while (bar > 0 && line[bar - 1] == '\\') bar = line.find(" |", bar + 1);
            cells.push_back(line.substr(from, bar - from));
        }
        if (!cells.empty() && cells[0].size() > 2 && cells[0].front() == '`') {
            cells[0] = cells[0].substr(1, cells[0].size() - 2);
        }
        rows.push_back(cells);
    }
    return rows;
}

// A kind's fields as the documents list them: `a`, `b`.
std::string FieldList(const exportcheck::KindInfo& info) {
    std::string list;
    for (size_t i = 0; i < info.fieldCount; ++i) {
        list += (i == 0 ? "`" : ", `") + std::string(info.fields[i].name) + "`";
    }
    return list;
}

struct DocumentRow {
    const char* label;
    const char* path;  // below the source root
};
PRINTS_LABEL(DocumentRow)

class Documents : public ::testing::TestWithParam<DocumentRow> {};

TEST_P(Documents, ListEveryCodeWithItsSeverityFieldsAndSentence) {
    const std::string text = FileText(std::string(VELMORA_CHECK_SOURCE_ROOT) + "/" + GetParam().path);
    ASSERT_FALSE(text.empty()) << GetParam().path;
    const auto rows = TableAfter(text, "| code | severity | fields | sentence |");
    const std::vector<exportcheck::Kind>& kinds = exportcheck::AllKinds();
    ASSERT_EQ(rows.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        const exportcheck::KindInfo& info = exportcheck::InfoOf(kinds[i]);
        ASSERT_EQ(rows[i].size(), 4u) << info.code;
        EXPECT_EQ(rows[i][0], info.code);
        EXPECT_EQ(rows[i][1], exportcheck::SeverityName(info.severity)) << info.code;
        EXPECT_EQ(rows[i][2], FieldList(info)) << info.code;
        std::string sentence = rows[i][3];
        for (size_t bar; (bar = sentence.find("\\|")) != std::string::npos;) sentence.erase(bar, 1);
        EXPECT_EQ(sentence, info.sentence) << info.code;
    }
}

TEST_P(Documents, ListTheFindingKeysOfTheJsonAndTheCsvColumns) {
    const std::string text = FileText(std::string(VELMORA_CHECK_SOURCE_ROOT) + "/" + GetParam().path);
    std::vector<std::string> keys;
    for (const auto& row : TableAfter(text, "| key | value |")) keys.push_back(row[0]);
    // The keys of a finding in the golden JSON report, in their order.
    const std::string golden = FileText(std::string(VELMORA_CHECK_GOLDEN_DIR) + "/history.json");
    const size_t first = golden.find("\"code\": ");
    ASSERT_NE(first, std::string::npos);
    const size_t indentAt = golden.rfind('\n', first) + 1;
    const std::string indent = golden.substr(indentAt, first - indentAt);
    std::vector<std::string> printed;
    std::istringstream lines(golden.substr(indentAt));
    for (std::string line; std::getline(lines, line) && line.rfind(indent + "\"", 0) == 0;) {
        printed.push_back(
            line.substr(indent.size() + 1, line.find('"', indent.size() + 1) - indent.size() - 1));
        if (line.find('{') != std::string::npos && line.find('}') == std::string::npos) {
            while (std::getline(lines, line) && line.rfind(indent + "}", 0) != 0) {
            }
        }
    }
    EXPECT_EQ(keys, printed);
    std::vector<std::string> columns;
    for (const auto& row : TableAfter(text, "| column | value |")) columns.push_back(row[0]);
    EXPECT_EQ(columns, exportcheck::kCsvColumns);
}

const DocumentRow kDocumentRows[] = {
    {.label = "the guide for the receiving party", .path = "docs/file-format.md"},
};
TABLE_ROWS(FindingTable, Documents, kDocumentRows);

// Every {name} of a sentence is a field of its kind (or the finding's line or column),
// and no two kinds share a code.
TEST(FindingTable, SentencesNameOnlyTheirKindsFields) {
    std::vector<std::string> codes;
    for (exportcheck::Kind kind : exportcheck::AllKinds()) {
        const exportcheck::KindInfo& info = exportcheck::InfoOf(kind);
        for (const std::string& code : codes) EXPECT_NE(code, info.code);
        codes.push_back(info.code);
        for (const char* at = strchr(info.sentence, '{'); at != nullptr; at = strchr(at + 1, '{')) {
            const std::string name(at + 1, strchr(at, '}'));
            for (const std::string& part :
                 {name.substr(0, name.find('~')),
                  name.find('~') == std::string::npos ? name : name.substr(name.find('~') + 1)}) {
                bool known = part == "line" || part == "column";
                for (size_t i = 0; i < info.fieldCount; ++i) known = known || part == info.fields[i].name;
                EXPECT_TRUE(known) << info.code << ": {" << part << "}";
            }
        }
    }
}

// A finding made from its typed fields prints them where its sentence names them.
TEST(FindingTable, SentenceFillsInTheFieldsRangesAndDeliveries) {
    exportcheck::Finding gap = exportcheck::Make(exportcheck::findingfields::gap{
        .later = 2, .laterFirst = 11, .earlier = 1, .earlierLast = 8, .missingFirst = 9, .missingLast = 10});
    EXPECT_EQ(exportcheck::Sentence(gap, {"october", "november"}),
              "delivery 2 (november) begins at 00000011, delivery 1 (october) ended at 00000008: 00000009 to "
              "00000010 missing");
    EXPECT_EQ(gap.Number("missingLast"), 10);
    EXPECT_EQ(gap.Number("nothing"), 0);
    exportcheck::Finding one = gap;
    one.values[5] = int64_t{9};
    EXPECT_EQ(exportcheck::Sentence(one, {}),
              "delivery 2 begins at 00000011, delivery 1 ended at 00000008: 00000009 missing");
    exportcheck::Finding jba = exportcheck::Make(
        exportcheck::findingfields::jbaLines{.jbaNumber = "\x9C\x92", .first = "VF-0042", .lines = 3});
    EXPECT_EQ(exportcheck::Sentence(jba, {}),
              "JBA number \"\xC5\x81\xC5\x82\" differs from the \"VF-0042\" of the lines before (3 line(s) "
              "in all)");
    EXPECT_EQ(jba.Text("first"), "VF-0042");
}

}  // namespace

namespace {

// The names in braces of a sentence, in order.
std::vector<std::string> Placeholders(const char* sentence) {
    std::vector<std::string> names;
    for (const char* at = strchr(sentence, '{'); at != nullptr; at = strchr(at + 1, '{'))
        names.emplace_back(at + 1, strchr(at, '}'));
    std::sort(names.begin(), names.end());
    return names;
}

// Every kind has its sentence in English and in Polish, and both name the same fields.
TEST(FindingTable, EveryCodeHasAnEnglishAndAPolishSentenceOfTheSameFields) {
    for (exportcheck::Kind kind : exportcheck::AllKinds()) {
        const exportcheck::KindInfo& info = exportcheck::InfoOf(kind);
        ASSERT_NE(info.polish, nullptr) << info.code;
        EXPECT_GT(strlen(info.sentence), 0u) << info.code;
        EXPECT_GT(strlen(info.polish), 0u) << info.code;
        EXPECT_STRNE(info.sentence, info.polish) << info.code;
        EXPECT_EQ(Placeholders(info.polish), Placeholders(info.sentence)) << info.code;
    }
}

}  // namespace
