// The whole report through the real velmora.dll on hostile host data and damaged
// options files: random records in every table, random options, Velmora.dat missing,
// short, exact or long, with or without terminated texts. Each case is one seed; a
// failing case names its seed, and
//   VELMORA_ROBUSTNESS_SEED=<seed> VELMORA_ROBUSTNESS_CASES=1
// runs that case alone (scripts/robustness.sh runs longer series).
//
// Every case is checked against a model of the two files built here from the records
// that the host delivers: both export files byte for byte, the boxes shown (caption,
// text, flags), and Velmora.dat afterwards.
//
// In a quarter of the cases a host service throws at a random point of the run (an
// open of a file, a line's or END's print), and the host's menu catches it. The model
// is then the run cut there: the files as far as they were written, without END,
// Velmora.dat as the last completed save left it, the boxes shown until then, and
// nothing of the module's left in the host, its current warehouse put back.
//
// In a quarter of the others one export file loses its bytes at the close: every print
// and the close succeed, and the disk keeps only a random number of its first bytes
// (all of them, now and then). The model is then that file cut there, failed and
// reported with its counter as at open, unless every byte stayed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "contracts/export_columns.h"
#include "contracts/host_codes.h"
#include "contracts/report_options.h"
#include "framework/host_interface.h"
#include "hostsim/control/tarnok_control_files.h"
#include "hostsim/control/tarnok_control_random.h"
#include "hostsim/control/tarnok_control_tables.h"
#include "hostsim/control/tarnok_control_throw.h"
#include "tests/support/host_fixture.h"
#include "tests/support/host_texts.h"
#include "tests/support/test_support.h"
#include "tools/check/export_check.h"
#include "tools/check/host_text.h"

namespace {

using namespace texts;

// Cases per run of the test suite, split over the shards; the first seed.
constexpr uint32_t kDefaultCases = 5000;
constexpr uint32_t kDefaultFirstSeed = 1;
constexpr int kShards = 20;

uint32_t EnvNumber(const char* name, uint32_t fallback) {
    const char* text = getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    return static_cast<uint32_t>(strtoul(text, nullptr, 0));
}

// Record sizes and field offsets of the host's tables.
constexpr int kHeaderSize = 1268;
constexpr int kLineSize = 515;
constexpr int kCardSize = 1024;
constexpr int kOptionsSize = static_cast<int>(sizeof(ReportOptions));

constexpr int32_t kDeclined = hostcode::kAnswerNo;
constexpr uint32_t kWeekFlags = hostcode::kQuestionFlags;

// Largest line number that fits the eight columns.
constexpr int64_t kWidestEightDigits = 99999999;

// ---- The model: what the host's services give, as this host gives it ----

// Day number of a host date DDMMYYYY as the host counts it; 0 for no date. The host
// reads at most nine characters to find the end.
int32_t DayNumber(const char* date, int32_t* year = nullptr, int32_t* month = nullptr,
                  int32_t* day = nullptr) {
    if (year != nullptr) *year = *month = *day = 0;
    int length = 0;
    while (length <= 8 && date[length] != '\0') ++length;
    if (length != 8) return 0;
    for (int i = 0; i < 8; ++i) {
        if (date[i] < '0' || date[i] > '9') return 0;
    }
    const auto number = [&](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) value = value * 10 + (date[i] - '0');
        return value;
    };
    const int d = number(0, 2), m = number(2, 2), y = number(4, 4);
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const auto leap = [](int yy) { return (yy % 4 == 0 && yy % 100 != 0) || yy % 400 == 0; };
    const auto inMonth = [&](int mm) { return mm == 2 && leap(y) ? 29 : kDays[mm - 1]; };
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > inMonth(m)) return 0;
    if (year != nullptr) *year = y, *month = m, *day = d;
    const int before = y - 1;
    int32_t days = before * 365 + before / 4 - before / 100 + before / 400;
    for (int mm = 1; mm < m; ++mm) days += inMonth(mm);
    return days + d;
}

// The EAN rule: the first 29 characters, leading zeros dropped, 6 or more left, all
// digits, no leading 2, and the GS1 check digit of the rest last.
bool ModelEan(const std::string& code) {
    std::string text = code.substr(0, 29);
    const size_t first = text.find_first_not_of('0');
    text = first == std::string::npos ? "" : text.substr(first);
    if (text.size() < 6 || text[0] == '2') return false;
    int sum = 0;
    int weight = 3;
    for (size_t i = text.size() - 1; i-- > 0; weight = 4 - weight) {
        if (text[i] < '0' || text[i] > '9') return false;
        sum += (text[i] - '0') * weight;
    }
    return text.back() == static_cast<char>('0' + (10 - sum % 10) % 10);
}

template <typename T>
T Field(const unsigned char* record, int offset) {
    T value;
    memcpy(&value, record + offset, sizeof(value));
    return value;
}

// A text as an export line carries it: a line feed or carriage return inside it would
// split the line, so each stands as a space.
std::string LineSafe(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

// A NUL-terminated text of a record, ending at the record's end at the latest.
std::string Text(const unsigned char* record, int size, int offset) {
    std::string text;
    for (int at = offset; at < size && record[at] != 0; ++at) text += static_cast<char>(record[at]);
    return LineSafe(text);
}

bool Selected(const int16_t* flags, int entries, int number) {
    return number >= 0 && number < entries && flags[number] != 0;
}

// The document number column: the digits before the first '/', without leading
// zeros, zero-filled to five.
std::string DocumentNumber(const unsigned char* header) {
    std::string digits;
    for (int at = 19; at < kHeaderSize && header[at] != 0 && header[at] != '/'; ++at) {
        if (header[at] >= '0' && header[at] <= '9' && digits.size() < 255)
            digits += static_cast<char>(header[at]);
    }
    const size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? (digits.empty() ? "" : "0") : digits.substr(first);
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
    return digits;
}

// The amount column: the integer part in 64 bits (NaN 0, beyond the range clamped),
// divided by 100, as "%010lld".
std::string Amount(double amount) {
    long long whole = 0;
    if (std::isfinite(amount)) {
        if (amount >= 9223372036854775808.0) {
            whole = std::numeric_limits<long long>::max();
        } else if (amount < -9223372036854775808.0) {
            whole = std::numeric_limits<long long>::min();
        } else {
            whole = static_cast<long long>(amount);
        }
    }
    char text[32];
    snprintf(text, sizeof(text), "%010lld", whole / 100);
    return text;
}

std::string JbaText(const ReportOptions& options) {
    return LineSafe(std::string(options.JbaNumber, static_cast<size_t>(FieldLength(options.JbaNumber))));
}

// One line text as "%..." prints it, with the CR LF of a text-mode file.
template <typename... A>
std::string Printed(const char* format, A... values) {
    std::vector<char> buffer(4096);
    const int n = snprintf(buffer.data(), buffer.size(), format, values...);
    return std::string(buffer.data(), static_cast<size_t>(n)) + "\r\n";
}

// What the model expects of one run.
struct Expected {
    std::string sales;  // file bytes
    std::string inventory;
    int32_t salesCounter = 0;  // what each writer leaves in the record
    int32_t inventoryCounter = 0;
    bool salesDone = true;  // the writer reached its end and saved
    bool inventoryDone = true;
    bool salesReset = false;  // a negative counter was started again at 0
    bool inventoryReset = false;
    // Per line: its EAN is wider than its column and begins with a space, so that no
    // reader can tell where the column starts (the model's bytes still cover it).
    std::vector<bool> salesAmbiguous;
    std::vector<bool> inventoryAmbiguous;
};

// Whether an EAN leaves the line's columns ambiguous: printed whole past its 50
// columns, with a space first that reads as the column's fill.
bool Ambiguous(const std::string& ean) { return ean.size() > 50 && ean[0] == ' '; }

// The highest running number; no line is numbered beyond it.
constexpr int64_t kLastLineNumber = INT32_MAX;

// Both files of a run with these options, from the records the host delivers.
Expected Model(const ReportOptions& options, const TarnokRandomShape& shape, const char* today) {
    Expected out;
    const std::string jba = JbaText(options);
    const int32_t from = DayNumber(options.DateFrom);
    const int32_t to = DayNumber(options.DateTo);
    out.salesReset = options.SalesLineCounter < 0;
    const int64_t salesEntry = out.salesReset ? 0 : options.SalesLineCounter;
    int64_t counter = salesEntry;
    std::vector<unsigned char> header(kHeaderSize), line(kLineSize), card(kCardSize);
    for (uint32_t h = 0; h < shape.headers; ++h) {
        TarnokRandomRecord(44, h, 0, header.data(), kHeaderSize);
        int32_t year = 0, month = 0, day = 0;
        const int32_t date =
            DayNumber(reinterpret_cast<const char*>(header.data()) + 230, &year, &month, &day);
        if (from - date > 0 || to - date < 0) continue;
        std::vector<uint32_t> lines(64);
        const uint32_t count = TarnokRandomLinesOfKey(Field<int32_t>(header.data(), 1264), lines.data(), 64);
        for (uint32_t i = 0; i < count && i < 64 && out.salesDone; ++i) {
            TarnokRandomRecord(45, lines[i], 0, line.data(), kLineSize);
            const std::string ean = Text(line.data(), kLineSize, 123);
            const int32_t quantity = Field<int32_t>(line.data(), 140);
            if (Field<int16_t>(line.data(), 511) == 0 || (line[200] & 1) != 0 || quantity == 0) continue;
            if (options.EanOnly != 0 && !ModelEan(ean)) continue;
            if (!Selected(options.GroupSelected, 451, Field<int16_t>(line.data(), 214))) continue;
            if (!Selected(options.WarehouseSelected, 101, Field<int16_t>(line.data(), 509))) continue;
            if (counter >= kLastLineNumber) {
                out.salesDone = false;
                break;
            }
            ++counter;
            out.salesAmbiguous.push_back(Ambiguous(ean));
            char dateText[16];
            snprintf(dateText, sizeof(dateText), "%04d%02d%02d", year, month, day);
            out.sales +=
                Printed("%-4s%s%s%50s%c%05d%s%-20s%d%08d", "R", dateText,
                        DocumentNumber(header.data()).c_str(), ean.c_str(), quantity <= 0 ? '-' : '+',
                        quantity / 1000, Amount(Field<double>(line.data(), 158)).c_str(), jba.c_str(),
                        year - 2000, static_cast<int>(counter));
        }
    }
    if (out.salesDone) out.sales += "END";
    out.salesCounter = static_cast<int32_t>(out.salesDone ? counter : salesEntry);

    int32_t year = 0, month = 0, day = 0;
    DayNumber(today, &year, &month, &day);
    char dateText[16];
    snprintf(dateText, sizeof(dateText), "%04d%02d%02d", year, month, day);
    out.inventoryReset = options.InventoryLineCounter < 0;
    const int64_t inventoryEntry = out.inventoryReset ? 0 : options.InventoryLineCounter;
    counter = inventoryEntry;
    for (int warehouse = 0; warehouse < 100 && out.inventoryDone; ++warehouse) {
        if (!Selected(options.WarehouseSelected, 101, warehouse)) continue;
        for (uint32_t c = 0; c < shape.cards; ++c) {
            TarnokRandomRecord(49, c, warehouse, card.data(), kCardSize);
            const std::string ean = Text(card.data(), kCardSize, 123);
            if (Field<int16_t>(card.data(), 1022) == 0) continue;
            if (options.EanOnly != 0 && !ModelEan(ean)) continue;
            if (!Selected(options.GroupSelected, 451, Field<int16_t>(card.data(), 524))) continue;
            if (counter >= kLastLineNumber) {
                out.inventoryDone = false;
                break;
            }
            ++counter;
            out.inventoryAmbiguous.push_back(Ambiguous(ean));
            out.inventory += Printed("%-4s%50s%05d%d%08d%-11s%s", "R", ean.c_str(),
                                     Field<int32_t>(card.data(), 175) / 1000, year - 2000,
                                     static_cast<int>(counter), jba.c_str(), dateText);
        }
    }
    if (out.inventoryDone) out.inventory += "END";
    out.inventoryCounter = static_cast<int32_t>(out.inventoryDone ? counter : inventoryEntry);
    return out;
}

// ---- The case's own random choices: options file, today, the user ----

// A host date DDMMYYYY in the last months of 2026, or a text that is no date.
void RandomDate(std::mt19937& rng, char (&field)[9]) {
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    memset(field, 0, sizeof(field));
    const int kind = pick(0, 9);
    if (kind == 0) return;  // empty
    if (kind == 1) {        // nine bytes without a NUL
        for (char& c : field) c = static_cast<char>(pick(1, 255));
        return;
    }
    if (kind == 2) {
        for (int i = 0, n = pick(1, 8); i < n; ++i) field[i] = static_cast<char>(pick(1, 255));
        return;
    }
    snprintf(field, sizeof(field), "%02d%02d%04d", pick(1, 28), pick(9, 12),
             kind == 3 ? pick(1995, 2099) : 2026);
}

// A record with random options and counters; text fields sometimes without a NUL.
ReportOptions RandomOptions(std::mt19937& rng) {
    auto pick = [&](int64_t low, int64_t high) {
        return std::uniform_int_distribution<int64_t>(low, high)(rng);
    };
    ReportOptions options;
    auto* bytes = reinterpret_cast<unsigned char*>(&options);
    for (int i = 0; i < kOptionsSize; ++i) bytes[i] = static_cast<unsigned char>(pick(0, 255));
    RandomDate(rng, options.DateFrom);
    RandomDate(rng, options.DateTo);
    if (pick(0, 3) == 0 && DayNumber(options.DateFrom) > DayNumber(options.DateTo)) {
        std::swap(options.DateFrom, options.DateTo);
    }
    memset(options.JbaNumber, 0, sizeof(options.JbaNumber));
    const int jba = static_cast<int>(pick(0, 21));  // 21: no NUL at all
    for (int i = 0; i < jba; ++i) options.JbaNumber[i] = static_cast<char>(pick(1, 255));
    options.EanOnly = pick(0, 1) == 0 ? 0 : static_cast<int16_t>(pick(INT16_MIN, INT16_MAX) | 1);
    // Few warehouses and groups, so that lines pass and the runs stay short.
    const int percent = static_cast<int>(pick(0, 20));
    for (int16_t& flag : options.WarehouseSelected) {
        flag = pick(0, 99) < percent || (pick(0, 9) == 0 && &flag - options.WarehouseSelected < 8)
                   ? static_cast<int16_t>(pick(1, 0xFFFF))
                   : 0;
    }
    for (int16_t& flag : options.GroupSelected) {
        flag = pick(0, 99) < 3 * percent || (&flag - options.GroupSelected < 8 && pick(0, 2) == 0)
                   ? static_cast<int16_t>(pick(1, 0xFFFF))
                   : 0;
    }
    const auto counter = [&]() -> int32_t {
        switch (pick(0, 5)) {
            case 0:
                return 0;
            case 1:
                return static_cast<int32_t>(pick(INT32_MAX - 40, INT32_MAX));
            case 2:
                return static_cast<int32_t>(pick(INT32_MIN, -1));
            case 3:
                return static_cast<int32_t>(pick(0, INT32_MAX));
            default:
                return static_cast<int32_t>(pick(0, 100000));
        }
    };
    options.SalesLineCounter = counter();
    options.InventoryLineCounter = counter();
    return options;
}

// What the test checks a run against.
// Where in a run a host service throws, in the order of the run.
enum class Stage {
    kNone,            // no throw
    kLoadOpen,        // the open of Velmora.dat for the load
    kSalesOpen,       // the open of SALES.TXT
    kSalesPrint,      // the print of a sales line or of its END
    kFirstSave,       // the open of the sales writer's save
    kInventoryOpen,   // the open of INVENTORY.TXT
    kInventoryPrint,  // the print of an inventory line or of its END
    kSecondSave,      // the open of the inventory writer's save
};

// One place where a host exception can end the run.
struct ThrowPoint {
    Stage stage = Stage::kNone;
    uint32_t ordinal = 0;  // the service
    uint32_t nth = 0;      // its call in the run
    int printed = 0;       // lines of the writer's file printed before it
};

struct Case {
    uint32_t seed;
    TarnokRandomShape shape{};
    std::string datBefore;  // test::kMissingFile when there is no file
    std::string today;
    bool askWeek = false;
    int32_t weekAnswer = 0;
    int16_t currentWarehouse = 0;
    ThrowPoint thrown;
    const char* lostFile = nullptr;  // the export file that loses its bytes at the close
    int32_t lostKept = 0;            // its first bytes that stay on the disk
};

// The model with the case's lost file: cut to the bytes that stayed, and failed with
// its counter as at open when any byte is missing.
Expected WithLoss(Expected expected, const Case& c, const ReportOptions& loaded) {
    if (c.lostFile == nullptr) return expected;
    const bool sales = strcmp(c.lostFile, exportfile::kSalesFileName) == 0;
    std::string& file = sales ? expected.sales : expected.inventory;
    if (static_cast<size_t>(c.lostKept) >= file.size()) return expected;
    file.resize(static_cast<size_t>(c.lostKept));
    if (sales) {
        expected.salesDone = false;
        expected.salesCounter = expected.salesReset ? 0 : loaded.SalesLineCounter;
    } else {
        // No save follows the inventory writer's: the file keeps what the sales save stored.
        expected.inventoryDone = false;
        expected.inventoryCounter = loaded.InventoryLineCounter;
    }
    return expected;
}

// A file's whole lines, without a line cut short.
std::string WholeLines(const std::string& file) {
    const size_t end = file.rfind("\r\n");
    return end == std::string::npos ? "" : file.substr(0, end + 2);
}

// Every open and print of a run that the model expects, in order.
std::vector<ThrowPoint> ThrowPoints(const Expected& expected) {
    std::vector<ThrowPoint> points;
    uint32_t opens = 0;
    uint32_t prints = 0;
    const auto add = [&](Stage stage, uint32_t ordinal, int printed) {
        const uint32_t nth = ordinal == host::kHostFileOpen ? ++opens : ++prints;
        points.push_back({stage, ordinal, nth, printed});
    };
    add(Stage::kLoadOpen, host::kHostFileOpen, 0);
    add(Stage::kSalesOpen, host::kHostFileOpen, 0);
    const int salesLines = static_cast<int>(expected.salesAmbiguous.size());
    for (int i = 0; i < salesLines + (expected.salesDone ? 1 : 0); ++i) {
        add(Stage::kSalesPrint, host::kHostFilePrintF, i);
    }
    if (expected.salesDone) add(Stage::kFirstSave, host::kHostFileOpen, 0);
    add(Stage::kInventoryOpen, host::kHostFileOpen, 0);
    const int inventoryLines = static_cast<int>(expected.inventoryAmbiguous.size());
    for (int i = 0; i < inventoryLines + (expected.inventoryDone ? 1 : 0); ++i) {
        add(Stage::kInventoryPrint, host::kHostFilePrintF, i);
    }
    if (expected.inventoryDone) add(Stage::kSecondSave, host::kHostFileOpen, 0);
    return points;
}

// The first `lines` lines of a file's bytes, without END.
std::string FirstLines(const std::string& file, int lines) {
    size_t at = 0;
    for (int i = 0; i < lines; ++i) at = file.find("\r\n", at) + 2;
    return file.substr(0, at);
}

// What a box showed, for comparison.
std::string Describe(const TarnokBox& box) {
    std::ostringstream out;
    out << box.caption << " | " << box.text << " | flags 0x" << std::hex << box.flags;
    return out.str();
}
std::string Describe(const char* caption, const std::string& text, uint32_t flags) {
    std::ostringstream out;
    out << caption << " | " << text << " | flags 0x" << std::hex << flags;
    return out.str();
}

// The boxes shown since the index, described.
std::vector<std::string> BoxesSince(uint32_t first) {
    std::vector<std::string> boxes;
    for (uint32_t i = first; i < TarnokBoxCount(); ++i) {
        TarnokBox box = {};
        TarnokBoxAt(i, &box);
        boxes.push_back(Describe(box));
    }
    return boxes;
}

// The counter that a run continues from: what was loaded.
ReportOptions Loaded(const std::string& dat) {
    ReportOptions options = {};
    if (dat != test::kMissingFile && dat.size() >= sizeof(options))
        memcpy(&options, dat.data(), sizeof(options));
    return options;
}

class Robustness : public test::HostTest, public ::testing::WithParamInterface<int> {
  protected:
    // Sets up the host and the options file of one seed; returns what to expect.
    Case Prepare(uint32_t seed) {
        Case c;
        c.seed = seed;
        std::mt19937 rng(seed * 2654435761u + 17);
        auto pick = [&](int64_t low, int64_t high) {
            return std::uniform_int_distribution<int64_t>(low, high)(rng);
        };
        TarnokResetTables();
        TarnokClearFileFaults();
        TarnokInstallRandomHostData(seed, &c.shape);
        c.today = "18122026";
        if (pick(0, 4) == 0) {
            char today[16];
            snprintf(today, sizeof(today), "%02d%02d%04d", static_cast<int>(pick(1, 28)),
                     static_cast<int>(pick(1, 12)),
                     static_cast<int>(pick(0, 1) == 0 ? 2009 : pick(2000, 2099)));
            c.today = today;
            EXPECT_EQ(TarnokSetToday(today), 1);
        }
        c.currentWarehouse = static_cast<int16_t>(pick(INT16_MIN, INT16_MAX));
        TarnokSetCurrentWarehouse(c.currentWarehouse);
        TarnokSetUnattended(static_cast<int32_t>(pick(1, 0xFFFFFFFF)));

        DeleteFileA(exportfile::kSalesFileName);
        DeleteFileA(exportfile::kInventoryFileName);
        SetFileAttributesA("Velmora.dat", FILE_ATTRIBUTE_NORMAL);
        DeleteFileA("Velmora.dat");
        const std::string record = test::RecordBytes(RandomOptions(rng));
        switch (pick(0, 19)) {
            case 0:
            case 1:
            case 2:
                c.datBefore = test::kMissingFile;
                break;
            case 3:
            case 4:
            case 5: {  // short: damaged
                c.datBefore = record.substr(0, static_cast<size_t>(pick(0, kOptionsSize - 1)));
                break;
            }
            case 6:
            case 7: {  // long: the first 1153 bytes count
                c.datBefore = record;
                for (int64_t i = 0, n = pick(1, 2000); i < n; ++i)
                    c.datBefore += static_cast<char>(pick(0, 255));
                break;
            }
            default:
                c.datBefore = record;
        }
        if (c.datBefore != test::kMissingFile) test::WriteFileBytes("Velmora.dat", c.datBefore);

        // The week question follows the loaded period end.
        const ReportOptions loaded = Loaded(c.datBefore);
        c.askWeek = DayNumber(c.today.c_str()) - DayNumber(loaded.DateTo) < 7;
        const bool notice = c.datBefore != test::kMissingFile && c.datBefore.size() < sizeof(ReportOptions);
        std::vector<int32_t> answers;
        if (notice) answers.push_back(static_cast<int32_t>(pick(0, 0xFFFF)));
        if (c.askWeek) {
            c.weekAnswer = pick(0, 2) == 0 ? kDeclined : static_cast<int32_t>(pick(0, hostcode::kAnswerYes));
            answers.push_back(c.weekAnswer);
        }

        // A host exception at one of the run's opens or prints, with any code.
        const bool declined =
            c.askWeek && static_cast<int16_t>(c.weekAnswer) == static_cast<int16_t>(kDeclined);
        TarnokThrowAt(0, 0, 0);
        if (!declined && pick(0, 3) == 0) {
            const std::vector<ThrowPoint> points = ThrowPoints(Model(loaded, c.shape, c.today.c_str()));
            c.thrown = points[static_cast<size_t>(pick(0, static_cast<int64_t>(points.size()) - 1))];
            const uint32_t code =
                pick(0, 1) == 0 ? 0xE06D7363u : 0xE0000000u | static_cast<uint32_t>(pick(0, 0xFFFFFF));
            TarnokThrowAt(c.thrown.ordinal, c.thrown.nth, code);
        } else if (!declined && pick(0, 3) == 0) {
            const Expected expected = Model(loaded, c.shape, c.today.c_str());
            const bool sales = pick(0, 1) == 0;
            c.lostFile = sales ? exportfile::kSalesFileName : exportfile::kInventoryFileName;
            const size_t size = (sales ? expected.sales : expected.inventory).size();
            c.lostKept = static_cast<int32_t>(pick(0, static_cast<int64_t>(size)));
            TarnokLoseWritesAt(c.lostFile, 1, c.lostKept);
        }
        // Answers only for boxes that the run reaches: a left-over answer would answer
        // the next case's box.
        if (c.thrown.stage != Stage::kLoadOpen) {
            TarnokScriptAnswers(kTarnokHostBox, answers.data(), static_cast<uint32_t>(answers.size()));
        }
        return c;
    }

    // Checks a run that a host exception ended against the model cut at its point.
    void CheckThrown(const Case& c, uint32_t boxesBefore) {
        const ReportOptions loaded = Loaded(c.datBefore);
        const Expected expected = Model(loaded, c.shape, c.today.c_str());
        const Stage stage = c.thrown.stage;
        SCOPED_TRACE("thrown at stage " + std::to_string(static_cast<int>(stage)) + ", call " +
                     std::to_string(c.thrown.nth) + " of service " + std::to_string(c.thrown.ordinal) + ", " +
                     std::to_string(c.thrown.printed) + " lines printed");
        const auto reached = [&](Stage s) { return static_cast<int>(stage) > static_cast<int>(s); };

        TarnokRunEnd end = {};
        ASSERT_EQ(TarnokLastRunEnd(&end), 1);
        EXPECT_EQ(end.caught, 1);
        EXPECT_EQ(end.ordinal, c.thrown.ordinal);

        std::vector<std::string> expectedBoxes;
        if (reached(Stage::kLoadOpen)) {
            if (c.datBefore != test::kMissingFile && c.datBefore.size() < sizeof(ReportOptions)) {
                expectedBoxes.push_back(Describe("UWAGA", kReadNotice, 1));
            }
            if (c.askWeek) expectedBoxes.push_back(Describe("UWAGA", kWeekQuestion, kWeekFlags));
        }
        if (reached(Stage::kSalesOpen) && expected.salesReset) {
            expectedBoxes.push_back(Describe("UWAGA", kReadNotice, 1));
        }
        if (reached(Stage::kFirstSave) && !expected.salesDone) {
            expectedBoxes.push_back(Describe(kErrorCaption.c_str(), kSalesWriteFailed, 1));
        }
        if (reached(Stage::kInventoryOpen) && expected.inventoryReset) {
            expectedBoxes.push_back(Describe("UWAGA", kReadNotice, 1));
        }
        EXPECT_EQ(BoxesSince(boxesBefore), expectedBoxes);

        std::string sales = test::kMissingFile;
        if (stage == Stage::kSalesPrint) sales = FirstLines(expected.sales, c.thrown.printed);
        if (reached(Stage::kSalesPrint)) sales = expected.sales;
        std::string inventory = test::kMissingFile;
        if (stage == Stage::kInventoryPrint) inventory = FirstLines(expected.inventory, c.thrown.printed);
        if (reached(Stage::kInventoryPrint)) inventory = expected.inventory;
        EXPECT_EQ(test::FileBytes(exportfile::kSalesFileName), sales);
        EXPECT_EQ(test::FileBytes(exportfile::kInventoryFileName), inventory);

        // Only the sales writer's save can have completed before the throw.
        std::string dat = c.datBefore;
        if (reached(Stage::kFirstSave) && expected.salesDone) {
            ReportOptions saved = loaded;
            saved.SalesLineCounter = expected.salesCounter;
            dat = test::RecordBytes(saved);
        }
        EXPECT_EQ(test::FileBytes("Velmora.dat"), dat);
    }

    // Checks one run of the report against the model.
    void Check(const Case& c, uint32_t boxesBefore) {
        const ReportOptions loaded = Loaded(c.datBefore);
        const bool declined =
            c.askWeek && static_cast<int16_t>(c.weekAnswer) == static_cast<int16_t>(kDeclined);
        const Expected expected = WithLoss(Model(loaded, c.shape, c.today.c_str()), c, loaded);
        std::vector<std::string> expectedBoxes;
        if (c.datBefore != test::kMissingFile && c.datBefore.size() < sizeof(ReportOptions)) {
            expectedBoxes.push_back(Describe("UWAGA", kReadNotice, 1));
        }
        if (c.askWeek) expectedBoxes.push_back(Describe("UWAGA", kWeekQuestion, kWeekFlags));
        if (!declined) {
            if (expected.salesReset) expectedBoxes.push_back(Describe("UWAGA", kReadNotice, 1));
            if (!expected.salesDone)
                expectedBoxes.push_back(Describe(kErrorCaption.c_str(), kSalesWriteFailed, 1));
            if (expected.inventoryReset) expectedBoxes.push_back(Describe("UWAGA", kReadNotice, 1));
            if (!expected.inventoryDone) {
                expectedBoxes.push_back(Describe(kErrorCaption.c_str(), kInventoryWriteFailed, 1));
            }
        }
        EXPECT_EQ(BoxesSince(boxesBefore), expectedBoxes);

        const std::string sales = test::FileBytes(exportfile::kSalesFileName);
        const std::string inventory = test::FileBytes(exportfile::kInventoryFileName);
        const std::string dat = test::FileBytes("Velmora.dat");
        if (declined) {
            EXPECT_EQ(sales, test::kMissingFile);
            EXPECT_EQ(inventory, test::kMissingFile);
            EXPECT_EQ(dat, c.datBefore) << "a declined run saves nothing";
            return;
        }
        EXPECT_EQ(sales, expected.sales);
        EXPECT_EQ(inventory, expected.inventory);
        if (!expected.salesDone && !expected.inventoryDone) {
            EXPECT_EQ(dat, c.datBefore) << "neither writer saved";
        } else {
            ReportOptions after = loaded;
            after.SalesLineCounter = expected.salesCounter;
            after.InventoryLineCounter = expected.inventoryCounter;
            ASSERT_EQ(dat.size(), sizeof(ReportOptions));
            EXPECT_EQ(dat, test::RecordBytes(after))
                << "Velmora.dat: the loaded record with both counters advanced";
            // Nothing stored goes backwards but a counter that was negative.
            if (loaded.SalesLineCounter >= 0) {
                EXPECT_GE(after.SalesLineCounter, loaded.SalesLineCounter);
            }
            if (loaded.InventoryLineCounter >= 0) {
                EXPECT_GE(after.InventoryLineCounter, loaded.InventoryLineCounter);
            }
        }
        CheckParsed(expected.salesDone ? sales : WholeLines(sales), expected.salesDone,
                    expected.salesReset ? 0 : loaded.SalesLineCounter, expected.salesAmbiguous, true, "");
        CheckParsed(expected.inventoryDone ? inventory : WholeLines(inventory), expected.inventoryDone,
                    expected.inventoryReset ? 0 : loaded.InventoryLineCounter, expected.inventoryAmbiguous,
                    false, JbaText(loaded));
    }

    // Every data line parses by its column layout, its number follows the counter that
    // the writer started from, and END closes a complete file.
    void CheckParsed(const std::string& file, bool complete, int32_t entry,
                     const std::vector<bool>& ambiguous, bool salesFile, const std::string& jba) {
        std::string body = file;
        if (complete) {
            ASSERT_GE(body.size(), 3u);
            ASSERT_EQ(body.substr(body.size() - 3), "END");
            body.resize(body.size() - 3);
        }
        int64_t number = entry;
        std::istringstream lines(body);
        for (std::string text; std::getline(lines, text);) {
            ASSERT_FALSE(text.empty());
            ASSERT_EQ(text.back(), '\r');
            text.pop_back();
            // Past eight digits the number widens its column, which the parser's fixed end
            // cannot follow; the model's bytes cover those lines.
            if (++number > kWidestEightDigits) break;
            const size_t index = static_cast<size_t>(number - entry - 1);
            if (index < ambiguous.size() && ambiguous[index]) continue;
            std::string fault;
            int32_t parsed = 0;
            if (salesFile) {
                // A document whose date the host cannot split is dated 00000000 by the host.
                if (text.compare(4, 8, "00000000") == 0) continue;
                exportcheck::SalesLine line;
                ASSERT_TRUE(exportcheck::ParseSalesLine(text, &line, &fault)) << fault << "\n" << text;
                parsed = line.lineNumber;
            } else {
                exportcheck::InventoryLine line;
                ASSERT_TRUE(exportcheck::ParseInventoryLine(text, jba, &line, &fault)) << fault << "\n"
                                                                                       << text;
                parsed = line.lineNumber;
            }
            EXPECT_EQ(parsed, number) << text;
        }
    }
};

TEST_P(Robustness, WholeReportOnRandomHostDataAndOptionsFiles) {
    const int shard = GetParam();
    TarnokSetRecording(0);
    StartModule();
    TarnokLive liveAtStart = {};
    TarnokLiveObjects(&liveAtStart);

    const uint32_t cases = EnvNumber("VELMORA_ROBUSTNESS_CASES", kDefaultCases);
    const uint32_t firstSeed = EnvNumber("VELMORA_ROBUSTNESS_SEED", kDefaultFirstSeed);
    uint32_t run = 0;
    uint32_t thrown = 0;
    uint32_t lost = 0;
    for (uint32_t i = static_cast<uint32_t>(shard); i < cases; i += kShards, ++run) {
        const uint32_t seed = firstSeed + i;
        SCOPED_TRACE("replay: VELMORA_ROBUSTNESS_SEED=" + std::to_string(seed) +
                     " VELMORA_ROBUSTNESS_CASES=1");
        const uint32_t boxesBefore = TarnokBoxCount();
        const Case c = Prepare(seed);
        ASSERT_EQ(session_.Choose().result, c.thrown.stage == Stage::kNone ? 0 : kTarnokRunEndedByException);
        if (c.thrown.stage == Stage::kNone) {
            if (c.lostFile != nullptr) ++lost;
            Check(c, boxesBefore);
        } else {
            ++thrown;
            CheckThrown(c, boxesBefore);
        }
        TarnokLive live = {};
        TarnokLiveObjects(&live);
        EXPECT_TRUE(live.dialogObjects == liveAtStart.dialogObjects && live.holders == liveAtStart.holders &&
                    live.files == liveAtStart.files && live.cursors == liveAtStart.cursors)
            << "left in the host: " << live.dialogObjects << " objects, " << live.holders << " holders, "
            << live.files << " files, " << live.cursors << " cursors";
        EXPECT_EQ(TarnokCurrentWarehouse(), c.currentWarehouse) << "the host's current warehouse is put back";
        if (HasFailure()) {
            fprintf(stderr, "failing seed %u\n", seed);
            break;  // one case's report is enough to replay it
        }
    }
    RecordProperty("cases", static_cast<int>(run));
    RecordProperty("thrown", static_cast<int>(thrown));
    RecordProperty("lost", static_cast<int>(lost));
}

INSTANTIATE_TEST_SUITE_P(Shards, Robustness, ::testing::Range(0, kShards));

}  // namespace
