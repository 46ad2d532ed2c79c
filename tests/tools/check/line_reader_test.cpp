// The line reader over a file of several read chunks: no line is split where a chunk
// ends in it.
#include "tools/check/line_reader.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "check_fixture.h"
#include "contracts/export_columns.h"
#include "tests/support/table_rows.h"
#include "tools/check/file_check.h"

namespace {

// A sales file of several read chunks, with one damaged line where a chunk ends in it
// at a given place: read as if in one piece (the damage found on its line and column,
// every line counted), and undamaged without the damage. The first line's document
// number is widened (it still reads) to move the later lines against the chunks.
struct ChunkEndRow {
    const char* label;
    size_t at;  // of the damaged line's bytes (its CR LF included), the first of a chunk
};
PRINTS_LABEL(ChunkEndRow)
class ChunkEnds : public ::testing::TestWithParam<ChunkEndRow> {};

TEST_P(ChunkEnds, SplitNoLine) {
    constexpr size_t kChunk = 1 << 16;  // the line reader's
    constexpr size_t kLine = exportfile::kSalesLineLength + 2;
    const size_t at = GetParam().at;
    const size_t widen = (kChunk - at) % kLine;
    const int64_t damaged = static_cast<int64_t>((kChunk - at - widen) / kLine) + 1;
    constexpr int64_t kLines = 1500;
    for (const bool damage : {false, true}) {
        std::string bytes;
        for (int64_t i = 1; i <= kLines; ++i) {
            char number[16];
            snprintf(number, sizeof(number), "%08lld", static_cast<long long>(i));
            const std::string date = damage && i == damaged ? "20261340" : "20261103";
            const std::string document = i == 1 ? std::string(widen, '1') + "00001" : "00002";
            bytes += checktest::SalesText(date, document, "5901234123457", '+', "00002", "0000000123",
                                          "JBA-4711", "26", number) +
                     checktest::kCrLf;
        }
        bytes += exportfile::kEndLine;
        const size_t start = widen + static_cast<size_t>(damaged - 1) * kLine;
        ASSERT_EQ(start + at, kChunk);
        ASSERT_EQ(bytes.compare(start + 4, 8, damage ? "20261340" : "20261103"), 0);
        FILE* in = tmpfile();
        ASSERT_NE(in, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), in);
        rewind(in);
        exportcheck::ExportFileResult file;
        exportcheck::CheckSalesFile(in, {}, &file);
        fclose(in);
        EXPECT_EQ(file.dataLines, kLines);
        EXPECT_FALSE(file.unreadable());
        if (!damage) {
            EXPECT_TRUE(file.findings.empty()) << exportcheck::Sentence(file.findings.front(), {});
            EXPECT_EQ(file.allDates.lines, kLines);
            EXPECT_EQ(file.allDates.amount, kLines * 123);
            continue;
        }
        ASSERT_EQ(file.findings.size(), 1u);
        EXPECT_EQ(file.findings[0].kind, exportcheck::Kind::badDate);
        EXPECT_EQ(file.findings[0].line, damaged);
        EXPECT_EQ(file.findings[0].column, 5);
        EXPECT_EQ(file.allDates.lines, kLines - 1);
    }
}
const ChunkEndRow kChunkEndRows[] = {
    {.label = "the line begins a chunk", .at = 0},
    {.label = "one byte before the chunk ends", .at = 1},
    {.label = "three bytes, fewer than the tail kept", .at = 3},
    {.label = "in the date", .at = 8},
    {.label = "in the middle", .at = 60},
    {.label = "the CR begins a chunk", .at = exportfile::kSalesLineLength},
    {.label = "the LF begins a chunk", .at = exportfile::kSalesLineLength + 1},
};
TABLE_ROWS(LineReader, ChunkEnds, kChunkEndRows);

}  // namespace
