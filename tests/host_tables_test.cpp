// The simulated host's tables and dates: sample data refused with its JSON path, the
// host's date form, guarded record buffers, descriptors and cursor results.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "framework/host_interface.h"
#include "hostsim/control/tarnok_control_tables.h"
#include "test_support.h"

namespace {

// Loads JSON sample data into the simulated host and reads it back through the host's own table,
// cursor and date calls. LoadError turns a load into a text, so that a refusal can be compared
// with its expected message. Reading has a fixed order: HostTable gives a descriptor,
// HostTableSetup readies it, HostCursorKey fills a key record, HostCursorOpen takes both, and
// HostCursorNext brings a row into the record buffer whose address sits at descriptor offset 8.
// The host's tables and date are shared between tests, so the fixture resets them before and
// after.
class HostTables : public ::testing::Test {
  protected:
    void SetUp() override {
        test::BindCoreOnce();
        TarnokReset();
        TarnokResetTables();
    }
    void TearDown() override { TarnokResetTables(); }
};

// Gives "<loaded>" when the loader returns 1 and otherwise the loader's message. The buffer starts
// as "untouched", so a refusal that wrote no message shows up as that word instead of as random
// bytes.
std::string LoadError(const char* json) {
    char error[512] = "untouched";
    if (TarnokLoadHostData(json, error, sizeof(error)) == 1) return "<loaded>";
    return error;
}

TEST_F(HostTables, SampleDataIsRefusedWithThePathAndTheReason) {
    // Several values sit one step past a limit: 32768 for 16 bits, 17 characters for a field of
    // 16, 52 for one of 51, and 1024 for offsets that end at 1023. The date 31022019 has the right
    // form but names 31 February.
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"headers": [{"colour": 1}]})", "/headers/0/colour: unknown key"},
        {R"({"cards": [], "tables": []})", "/tables: unknown key"},
        {R"({"headers": [{"lines": [{}, {"quantity": 4294967296}]}]})",
         "/headers/0/lines/1/quantity: 4294967296 is outside -2147483648..2147483647"},
        {R"({"headers": [{"lines": [{"group": 32768}]}]})",
         "/headers/0/lines/0/group: 32768 is outside -32768..32767"},
        {R"({"headers": [{"lines": [{"lineFlags": 1.5}]}]})",
         "/headers/0/lines/0/lineFlags: expected an integer"},
        {R"({"headers": [{"lines": [{"ean": "12345678901234567"}]}]})",
         "/headers/0/lines/0/ean: 17 characters; the field holds at most 16"},
        {R"({"cards": [{"ean": "1234567890123456789012345678901234567890123456789012"}]})",
         "/cards/0/ean: 52 characters; the field holds at most 51"},
        {R"({"headers": [{"date": "123456789"}]})",
         "/headers/0/date: 9 characters; the field holds at most 8"},
        {R"({"headers": [{"number": "\u0100"}]})",
         "/headers/0/number: a character above U+00FF has no host byte"},
        {R"({"headers": [{"lines": [{"amount": "lots"}]}]})",
         "/headers/0/lines/0/amount: expected a number, \"nan\", \"inf\" or \"-inf\""},
        {R"({"cards": [{"stock": {"two": 1}}]})",
         "/cards/0/stock/two: a warehouse number is an integer -32768..32767"},
        {R"({"cards": [{"stock": {"2": 2.5}}]})",
         "/cards/0/stock/2: a stock is an integer -2147483648..2147483647"},
        {R"({"cards": [{"fill": {"from": 1024, "char": "x"}}]})",
         "/cards/0/fill/from: 1024 is outside 0..1023"},
        {R"({"today": "2019-06-05"})", "/today: expected a host date DDMMYYYY"},
        {R"({"today": "31022019"})", "/today: expected a host date DDMMYYYY"},
        {R"({"headers": {}})", "/headers: expected an array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(LoadError(c.json), c.error);
    }
    // The array is never closed. Only the start of the message is compared, because rfind with
    // position 0 can match nowhere else; the byte number and the parser's wording stay open.
    const std::string syntax = LoadError(R"({"headers": [)");
    EXPECT_EQ(syntax.rfind("JSON text at byte ", 0), 0u) << syntax;
}

TEST_F(HostTables, ARefusedLoadKeepsTheTablesAsTheyWere) {
    ASSERT_EQ(LoadError(R"({"cards": [{"ean": "X"}]})"), "<loaded>");
    // The first card is valid and only the second breaks the 16-bit range of group. A loader that
    // stored cards while still checking would leave "Y" behind.
    ASSERT_NE(LoadError(R"({"cards": [{"ean": "Y"}, {"group": 99999}]})"), "<loaded>");
    void* table = HostTable(49);
    ASSERT_NE(table, nullptr);
    HostTableSetup(table, 255);
    alignas(4) unsigned char cursor[188];
    alignas(4) unsigned char key[260];
    // The first argument, 4, has to be the same number that HostCursorOpen gets below.
    HostCursorKey(4, 0, key, 0);
    ASSERT_NE(HostCursorOpen(cursor, table, 4, key, 0, 0), 0);
    ASSERT_EQ(HostCursorNext(cursor), 1);
    unsigned char* buffer = nullptr;
    // The descriptor is raw bytes here, so the buffer's address is copied out of offset 8 with
    // memcpy. The card's EAN starts 123 bytes into the record.
    memcpy(&buffer, static_cast<unsigned char*>(table) + 8, sizeof(buffer));
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer + 123), "X");
    // A second row would mean that a card of the refused load had been added to "X".
    EXPECT_NE(HostCursorNext(cursor), 1);
    HostCursorClose(cursor);
}

TEST_F(HostTables, DatesAreDdMmYyyyAndAnythingElseIsDayZero) {
    // The difference is a minus b in days. From 2000 to 2100 there are 100 * 365 days plus 25 leap
    // days, 36525 in all. A malformed text is paired with an empty one: both count as day zero, so
    // the result is 0, where a half-parsed date would give a large number.
    const struct {
        const char* a;
        const char* b;
        int diff;
    } cases[] = {
        {"01032019", "28022019", 1},
        {"01032020", "28022020", 2},
        {"01012020", "31122019", 1},
        {"31122019", "01012019", 364},
        {"01012000", "01012100", -36525},
        {"15032019", "15032019", 0},
        {"", "", 0},
        {"1503201", "", 0},
        {"30022019", "", 0},
        {"15132019", "", 0},
        {"2019-3-1", "", 0},
        {"150320199", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " - " + c.b);
        EXPECT_EQ(HostDateDiff(c.a, c.b), c.diff);
    }
    // Starting from -1 proves that the failed split below really writes zeros.
    int16_t y = -1, m = -1, d = -1;
    EXPECT_EQ(HostSplitDate("29022020", &y, &m, &d, nullptr), 1);
    EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{2020, 2, 29}));
    EXPECT_EQ(HostSplitDate("", &y, &m, &d, nullptr), 0);
    EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{0, 0, 0}));
    char today[256] = {};
    EXPECT_STREQ(HostToday(today), "18122026");
    EXPECT_EQ(TarnokSetToday("2019"), 0);
    ASSERT_EQ(TarnokSetToday("05062019"), 1);
    EXPECT_STREQ(HostToday(today), "05062019");
}

TEST_F(HostTables, DescriptorsCarryTheSizeAndAGuardedBufferAndNothingElseOfUse) {
    for (const auto& [number, size] : {std::pair{44, 1268}, std::pair{45, 515}, std::pair{49, 1024}}) {
        SCOPED_TRACE(number);
        auto* descriptor = static_cast<unsigned char*>(HostTable(number));
        ASSERT_NE(descriptor, nullptr);
        int16_t recordSize = 0;
        // The record size is a 16-bit number at offset 6, directly before the buffer's address at
        // offset 8.
        memcpy(&recordSize, descriptor + 6, sizeof(recordSize));
        EXPECT_EQ(recordSize, size);
        for (int i : {0, 1, 2, 3, 4, 5, 12, 13}) EXPECT_NE(descriptor[i], 0) << i;
        unsigned char* buffer = nullptr;
        memcpy(&buffer, descriptor + 8, sizeof(buffer));
        MEMORY_BASIC_INFORMATION inside = {}, after = {};
        // The record's last byte is in a writable page and the byte after it in one without
        // access. The record therefore ends exactly at a page boundary, and reading one byte too
        // far faults at once.
        VirtualQuery(buffer + size - 1, &inside, sizeof(inside));
        VirtualQuery(buffer + size, &after, sizeof(after));
        EXPECT_EQ(inside.Protect, static_cast<DWORD>(PAGE_READWRITE));
        EXPECT_EQ(after.Protect, static_cast<DWORD>(PAGE_NOACCESS));
        ASSERT_EQ(TarnokSetTableRecordSize(number, size - 3), 1);
        memcpy(&recordSize, descriptor + 6, sizeof(recordSize));
        EXPECT_EQ(recordSize, size - 3);
        // The address is read again because a record three bytes shorter must still end at the
        // guard page, which takes another start address.
        memcpy(&buffer, descriptor + 8, sizeof(buffer));
        VirtualQuery(buffer + size - 3, &after, sizeof(after));
        EXPECT_EQ(after.Protect, static_cast<DWORD>(PAGE_NOACCESS));
        // This step comes last, since HostTable gives null for the number from here on.
        ASSERT_EQ(TarnokSetTableMissing(number, 1), 1);
        EXPECT_EQ(HostTable(number), nullptr);
    }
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
    // The key record asks for the lines of the header with key 5; the line with quantity 13
    // belongs to key 6 and must not appear.
    HostCursorKey(68, 0, key, 5);
    EXPECT_EQ(HostCursorOpen(cursor, lines, 68, key, 0, 0), 0) << "opens only after HostTableSetup";
    HostCursorClose(cursor);
    HostTableSetup(lines, 255);
    EXPECT_EQ(HostCursorOpen(cursor, lines, 24, key, 0, 0), 0) << "the key record was prepared for 68";
    HostCursorClose(cursor);
    ASSERT_NE(HostCursorOpen(cursor, lines, 68, key, 0, 0), 0);
    unsigned char* buffer = nullptr;
    memcpy(&buffer, static_cast<unsigned char*>(lines) + 8, sizeof(buffer));
    int32_t quantity = 0;
    for (int32_t expected : {11, 12}) {
        ASSERT_EQ(HostCursorNext(cursor), 1);
        // A 515-byte record that ends at a page boundary starts at an odd address, so the quantity
        // at offset 140 is unaligned and is copied, not read through an int pointer.
        memcpy(&quantity, buffer + 140, sizeof(quantity));
        EXPECT_EQ(quantity, expected);
    }
    // The end value is kept to show below that an empty result ends with the same one.
    const int end = HostCursorNext(cursor);
    EXPECT_NE(end, 0);
    EXPECT_NE(end, 1);
    HostCursorClose(cursor);
    // No header has key 7. The open still succeeds, and the first step already reports the end.
    HostCursorKey(68, 0, key, 7);
    ASSERT_NE(HostCursorOpen(cursor, lines, 68, key, 0, 0), 0);
    EXPECT_EQ(HostCursorNext(cursor), end) << "a document without lines";
    HostCursorClose(cursor);
}

}  // namespace
