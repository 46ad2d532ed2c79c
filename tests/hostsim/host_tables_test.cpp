// The simulated host's tables and dates: sample data refused with its JSON path, the
// host's date form, guarded record buffers, descriptors and cursor results.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "framework/host_interface.h"
#include "hostsim/control/tarnok_control_tables.h"
#include "tests/support/table_rows.h"
#include "tests/support/test_support.h"

namespace {

// Checks the simulated host's sample data loader, date functions, table descriptors and cursors,
// mostly as tables of labelled rows. A row type, an array of rows and a parameterised suite belong
// together, and the suites derive from this fixture, so a row starts from freshly reset tables.
// Tests that need several calls in order, such as loading, setting up, keying, opening and
// stepping, stay as single tests. Rows come back through the record buffer that a table's
// descriptor points to at offset 8, which is why the tests work with byte offsets.
class HostTables : public ::testing::Test {
  protected:
    // BindCoreOnce comes before the first host call. The resets then drop what an earlier test
    // left, such as a shortened record, a table marked missing or another date for today.
    void SetUp() override {
        test::BindCoreOnce();
        TarnokReset();
        TarnokResetTables();
    }
    void TearDown() override { TarnokResetTables(); }
};

// Folds the loader's result and its message into one string: "<loaded>" for a return of 1,
// otherwise the text in the buffer. If the loader refuses without a message, "untouched" comes
// back and the comparison fails with a readable word.
std::string LoadError(const char* json) {
    char error[512] = "untouched";
    if (TarnokLoadHostData(json, error, sizeof(error)) == 1) return "<loaded>";
    return error;
}

// Sample data that the host refuses, and what it says.
struct RefusalCase {
    // Names the row in the test output, where the JSON itself would be hard to read.
    const char* label;
    const char* json;
    // The complete message: the JSON path with array indices counted from 0, a colon and the
    // reason. In "/headers/0/lines/1/quantity" the fault is in the second line of the first
    // header.
    const char* error;
};
PRINTS_LABEL(RefusalCase)

const RefusalCase kRefusalCases[] = {
    {.label = "unknown key of a header",
     .json = R"({"headers": [{"colour": 1}]})",
     .error = "/headers/0/colour: unknown key"},
    {.label = "unknown table", .json = R"({"cards": [], "tables": []})", .error = "/tables: unknown key"},
    {.label = "quantity beyond 32 bits",
     .json = R"({"headers": [{"lines": [{}, {"quantity": 4294967296}]}]})",
     .error = "/headers/0/lines/1/quantity: 4294967296 is outside -2147483648..2147483647"},
    {.label = "group beyond 16 bits",
     .json = R"({"headers": [{"lines": [{"group": 32768}]}]})",
     .error = "/headers/0/lines/0/group: 32768 is outside -32768..32767"},
    {.label = "line flags not whole",
     .json = R"({"headers": [{"lines": [{"lineFlags": 1.5}]}]})",
     .error = "/headers/0/lines/0/lineFlags: expected an integer"},
    {.label = "line EAN into the quantity",
     .json = R"({"headers": [{"lines": [{"ean": "12345678901234567"}]}]})",
     .error = "/headers/0/lines/0/ean: 17 characters; the field holds at most 16"},
    {.label = "card EAN into the stock",
     .json = R"({"cards": [{"ean": "1234567890123456789012345678901234567890123456789012"}]})",
     .error = "/cards/0/ean: 52 characters; the field holds at most 51"},
    {.label = "date of nine characters",
     .json = R"({"headers": [{"date": "123456789"}]})",
     .error = "/headers/0/date: 9 characters; the field holds at most 8"},
    {.label = "character without a host byte",
     .json = R"({"headers": [{"number": "\u0100"}]})",
     .error = "/headers/0/number: a character above U+00FF has no host byte"},
    {.label = "amount of words",
     .json = R"({"headers": [{"lines": [{"amount": "lots"}]}]})",
     .error = "/headers/0/lines/0/amount: expected a number, \"nan\", \"inf\" or \"-inf\""},
    {.label = "warehouse number of letters",
     .json = R"({"cards": [{"stock": {"two": 1}}]})",
     .error = "/cards/0/stock/two: a warehouse number is an integer -32768..32767"},
    {.label = "stock not whole",
     .json = R"({"cards": [{"stock": {"2": 2.5}}]})",
     .error = "/cards/0/stock/2: a stock is an integer -2147483648..2147483647"},
    {.label = "fill beyond the record",
     .json = R"({"cards": [{"fill": {"from": 1024, "char": "x"}}]})",
     .error = "/cards/0/fill/from: 1024 is outside 0..1023"},
    {.label = "today in another form",
     .json = R"({"today": "2019-06-05"})",
     .error = "/today: expected a host date DDMMYYYY"},
    {.label = "today no such day",
     .json = R"({"today": "31022019"})",
     .error = "/today: expected a host date DDMMYYYY"},
    {.label = "headers not an array", .json = R"({"headers": {}})", .error = "/headers: expected an array"},
};

// HostTables already derives from testing::Test, so only WithParamInterface is added;
// TestWithParam would bring in a second Test base.
class SampleDataRefusal : public HostTables, public ::testing::WithParamInterface<RefusalCase> {};

// The whole message is compared, so a change to the loader's wording or to a range has to be made
// in the rows as well.
TEST_P(SampleDataRefusal, NamesThePathAndTheReason) {
    const RefusalCase& c = GetParam();
    EXPECT_EQ(LoadError(c.json), c.error);
}

// gtest runs a TEST_P body only for the parameters handed to its suite, so new cases belong in the
// array and need no new test.
TABLE_ROWS(Rows, SampleDataRefusal, kRefusalCases);

TEST_F(HostTables, SampleDataThatIsNoJsonIsRefusedWithItsByte) {
    const std::string syntax = LoadError(R"({"headers": [)");
    // Position 0 ties the match to the start of the message, and the rest may vary with the
    // parser. The message is streamed so that a failure shows it.
    EXPECT_EQ(syntax.rfind("JSON text at byte ", 0), 0u) << syntax;
}

TEST_F(HostTables, ARefusedLoadKeepsTheTablesAsTheyWere) {
    ASSERT_EQ(LoadError(R"({"cards": [{"ean": "X"}]})"), "<loaded>");
    // 99999 does not fit the 16-bit group of the second card, after a first card without fault.
    // The load has to be refused as a whole, or "Y" would replace "X".
    ASSERT_NE(LoadError(R"({"cards": [{"ean": "Y"}, {"group": 99999}]})"), "<loaded>");
    void* table = HostTable(49);
    ASSERT_NE(table, nullptr);
    // A cursor opens only on a table that has been set up, so this must precede HostCursorOpen.
    HostTableSetup(table, 255);
    alignas(4) unsigned char cursor[188];
    alignas(4) unsigned char key[260];
    HostCursorKey(4, 0, key, 0);
    // The 4 repeats the number given to HostCursorKey, because a key record prepared for another
    // number is refused.
    ASSERT_NE(HostCursorOpen(cursor, table, 4, key, 0, 0), 0);
    ASSERT_EQ(HostCursorNext(cursor), 1);
    unsigned char* buffer = nullptr;
    memcpy(&buffer, static_cast<unsigned char*>(table) + 8, sizeof(buffer));
    // The EAN of a card begins at byte 123 of the record that HostCursorNext has just delivered.
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer + 123), "X");
    // Any result but 1 means no further row, so the table holds the single card of the accepted
    // load.
    EXPECT_NE(HostCursorNext(cursor), 1);
    HostCursorClose(cursor);
}

// Two host dates and the days between them.
struct DateCase {
    const char* label;
    const char* a;
    const char* b;
    // Days from b to a, negative when a is the earlier date: 01012000 against 01012100 gives
    // -36525, which is 100 * 365 plus 25 leap days.
    int diff;
};
PRINTS_LABEL(DateCase)

const DateCase kDateCases[] = {
    {.label = "over February's end", .a = "01032019", .b = "28022019", .diff = 1},
    {.label = "over a leap day", .a = "01032020", .b = "28022020", .diff = 2},
    {.label = "over a year end", .a = "01012020", .b = "31122019", .diff = 1},
    {.label = "a year", .a = "31122019", .b = "01012019", .diff = 364},
    {.label = "a century backwards", .a = "01012000", .b = "01012100", .diff = -36525},
    {.label = "the same day", .a = "15032019", .b = "15032019", .diff = 0},
    {.label = "two empty texts", .a = "", .b = "", .diff = 0},
    {.label = "seven digits", .a = "1503201", .b = "", .diff = 0},
    {.label = "30 February", .a = "30022019", .b = "", .diff = 0},
    {.label = "month 13", .a = "15132019", .b = "", .diff = 0},
    {.label = "another form", .a = "2019-3-1", .b = "", .diff = 0},
    {.label = "nine digits", .a = "150320199", .b = "", .diff = 0},
};

class DateDifference : public HostTables, public ::testing::WithParamInterface<DateCase> {};

// Rows with a malformed date have an empty text as the second one. Both stand for day zero and
// give 0, whereas a date accepted by mistake would be many days away from it.
TEST_P(DateDifference, CountsDdMmYyyyDaysAndAnythingElseAsDayZero) {
    const DateCase& c = GetParam();
    EXPECT_EQ(HostDateDiff(c.a, c.b), c.diff);
}

TABLE_ROWS(Rows, DateDifference, kDateCases);

TEST_F(HostTables, DatesSplitAndTodayIsTheHostsUntilSet) {
    // The values start at -1, so zeros after the failed split must have been written by it and are
    // not left over.
    int16_t y = -1, m = -1, d = -1;
    EXPECT_EQ(HostSplitDate("29022020", &y, &m, &d, nullptr), 1);
    EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{2020, 2, 29}));
    EXPECT_EQ(HostSplitDate("", &y, &m, &d, nullptr), 0);
    EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{0, 0, 0}));
    char today[256] = {};
    EXPECT_STREQ(HostToday(today), "18122026");
    // A text that is not DDMMYYYY is refused with 0, in contrast to the full date on the next
    // line.
    EXPECT_EQ(TarnokSetToday("2019"), 0);
    ASSERT_EQ(TarnokSetToday("05062019"), 1);
    EXPECT_STREQ(HostToday(today), "05062019");
}

// A table and its standard record size.
struct TableCase {
    const char* label;
    int number;
    // Size in bytes of one record, which the descriptor carries as a 16-bit number at offset 6.
    int size;
};
PRINTS_LABEL(TableCase)

const TableCase kTableCases[] = {
    {.label = "headers 44", .number = 44, .size = 1268},
    {.label = "lines 45", .number = 45, .size = 515},
    {.label = "cards 49", .number = 49, .size = 1024},
};

class Descriptor : public HostTables, public ::testing::WithParamInterface<TableCase> {};

// Shortens the record and then marks the table missing. The fixture's resets undo both, so the
// rows do not depend on their order.
TEST_P(Descriptor, CarriesTheSizeAndAGuardedBufferAndNothingElseOfUse) {
    const int number = GetParam().number;
    const int size = GetParam().size;
    {
        auto* descriptor = static_cast<unsigned char*>(HostTable(number));
        ASSERT_NE(descriptor, nullptr);
        int16_t recordSize = 0;
        memcpy(&recordSize, descriptor + 6, sizeof(recordSize));
        EXPECT_EQ(recordSize, size);
        // The size at offset 6 and the address from offset 8 are left out; the bytes around them
        // must be non-zero, so code that expects cleared fields there does not pass unnoticed.
        for (int i : {0, 1, 2, 3, 4, 5, 12, 13}) EXPECT_NE(descriptor[i], 0) << i;
        unsigned char* buffer = nullptr;
        memcpy(&buffer, descriptor + 8, sizeof(buffer));
        MEMORY_BASIC_INFORMATION inside = {}, after = {};
        // VirtualQuery describes the page that holds an address. Two neighbouring bytes with
        // different protection mean a page boundary between them, right at the end of the record.
        VirtualQuery(buffer + size - 1, &inside, sizeof(inside));
        VirtualQuery(buffer + size, &after, sizeof(after));
        EXPECT_EQ(inside.Protect, static_cast<DWORD>(PAGE_READWRITE));
        EXPECT_EQ(after.Protect, static_cast<DWORD>(PAGE_NOACCESS));
        ASSERT_EQ(TarnokSetTableRecordSize(number, size - 3), 1);
        memcpy(&recordSize, descriptor + 6, sizeof(recordSize));
        EXPECT_EQ(recordSize, size - 3);
        // The size has changed within the same descriptor. The buffer must be looked up again,
        // since 1265 bytes that end at a guard page start elsewhere than 1268 do.
        memcpy(&buffer, descriptor + 8, sizeof(buffer));
        VirtualQuery(buffer + size - 3, &after, sizeof(after));
        EXPECT_EQ(after.Protect, static_cast<DWORD>(PAGE_NOACCESS));
        ASSERT_EQ(TarnokSetTableMissing(number, 1), 1);
        EXPECT_EQ(HostTable(number), nullptr);
    }
}

TABLE_ROWS(Rows, Descriptor, kTableCases);

// Table 46 is not among 44, 45 and 49, and both setters answer 0 where they give 1 for those
// three.
TEST_F(HostTables, OnlyItsOwnTablesTakeARecordSizeOrGoMissing) {
    EXPECT_EQ(TarnokSetTableRecordSize(46, 100), 0);
    EXPECT_EQ(TarnokSetTableMissing(46, 1), 0);
}

TEST_F(HostTables, CursorsDeliverByKeyAndEndWithNeitherZeroNorOne) {
    ASSERT_EQ(LoadError(R"({"headers": [{"key": 5, "lines": [{"quantity": 11}, {"quantity": 12}]},
                                          {"key": 6, "lines": [{"quantity": 13}]}]})"),
              "<loaded>");
    void* lines = HostTable(45);
    alignas(4) unsigned char cursor[188];
    alignas(4) unsigned char key[260];
    HostCursorKey(68, 0, key, 5);
    // The key record is complete at this point, so the missing HostTableSetup is the only reason
    // for the refusal.
    EXPECT_EQ(HostCursorOpen(cursor, lines, 68, key, 0, 0), 0) << "opens only after HostTableSetup";
    HostCursorClose(cursor);
    HostTableSetup(lines, 255);
    // The table is now set up, and only the number differs: 24 here against 68 in the key record.
    EXPECT_EQ(HostCursorOpen(cursor, lines, 24, key, 0, 0), 0) << "the key record was prepared for 68";
    HostCursorClose(cursor);
    ASSERT_NE(HostCursorOpen(cursor, lines, 68, key, 0, 0), 0);
    unsigned char* buffer = nullptr;
    memcpy(&buffer, static_cast<unsigned char*>(lines) + 8, sizeof(buffer));
    int32_t quantity = 0;
    for (int32_t expected : {11, 12}) {
        ASSERT_EQ(HostCursorNext(cursor), 1);
        // The quantity lies 140 bytes into the line record. The record's odd length puts it at an
        // unaligned address, hence memcpy.
        memcpy(&quantity, buffer + 140, sizeof(quantity));
        EXPECT_EQ(quantity, expected);
    }
    // A loop that runs until 0 would not stop at the end of the rows; it has to compare with 1.
    const int end = HostCursorNext(cursor);
    EXPECT_NE(end, 0);
    EXPECT_NE(end, 1);
    HostCursorClose(cursor);
    // The key record is filled again for 7, a key without a header, and the table needs no second
    // setup.
    HostCursorKey(68, 0, key, 7);
    ASSERT_NE(HostCursorOpen(cursor, lines, 68, key, 0, 0), 0);
    EXPECT_EQ(HostCursorNext(cursor), end) << "a document without lines";
    HostCursorClose(cursor);
}

}  // namespace
