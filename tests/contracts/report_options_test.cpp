// The options record's text fields read within their bytes, whatever a damaged file
// left in them.
#include "contracts/report_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "tests/support/table_rows.h"

namespace {

// The text fields of a damaged record are read within their bytes.
struct FieldCase {
    const char* label;
    const char* jbaBytes;   // the 21 bytes of JbaNumber
    const char* dateBytes;  // the 9 bytes of DateFrom
    int jbaLength;
    const char* dateCopy;  // what a host service is handed
};
PRINTS_LABEL(FieldCase)

class TextFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(TextFields, AreReadWithinTheirBytes) {
    const FieldCase& c = GetParam();
    ReportOptions options;
    memset(&options, 'Z', sizeof(options));  // the bytes after each field are not NUL
    memcpy(options.JbaNumber, c.jbaBytes, sizeof(options.JbaNumber));
    memcpy(options.DateFrom, c.dateBytes, sizeof(options.DateFrom));
    const ReportOptions before = options;

    EXPECT_EQ(JbaNumberLength(options), c.jbaLength);
    char date[9];
    memset(date, '#', sizeof(date));
    CopyTextField(date, options.DateFrom);
    EXPECT_EQ(std::string(date, sizeof(date)), std::string(c.dateCopy, sizeof(date)));
    EXPECT_EQ(memcmp(&before, &options, sizeof(options)), 0) << "the record keeps its bytes";
}

const FieldCase kFieldCases[] = {
    {.label = "Empty",
     .jbaBytes = "\0xxxxxxxxxxxxxxxxxxxx",
     .dateBytes = "\0xxxxxxxx",
     .jbaLength = 0,
     .dateCopy = "\0\0\0\0\0\0\0\0\0"},
    {.label = "Short",
     .jbaBytes = "VF123\0xxxxxxxxxxxxxxx",
     .dateBytes = "1812\0xxxx",
     .jbaLength = 5,
     .dateCopy = "1812\0\0\0\0\0"},
    {.label = "Full",
     .jbaBytes = "ABCDEFGHIJKLMNOPQRST\0",
     .dateBytes = "18122026\0",
     .jbaLength = 20,
     .dateCopy = "18122026\0"},
    {.label = "Unterminated",
     .jbaBytes = "ABCDEFGHIJKLMNOPQRSTU",
     .dateBytes = "181220269",
     .jbaLength = 20,
     .dateCopy = "18122026\0"},
};

TABLE_ROWS(ReportOptionsRecord, TextFields, kFieldCases);

}  // namespace
