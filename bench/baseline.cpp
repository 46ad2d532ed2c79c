// The host's own export baseline (baseline.h), called through the host's services as
// the module calls them.
#include "bench/baseline.h"

#include <cstdio>
#include <cstring>

#include "contracts/export_columns.h"
#include "hostsim/services/tarnok_services.h"
#include "hostsim/tables/record_layout.h"

namespace bench {
namespace {

// The line formats, the record type, END, the year base and the divisors are the
// files' own (contracts/export_columns.h).
using exportfile::kAmountDivisor;
using exportfile::kEndLine;
using exportfile::kInventoryLineFormat;
using exportfile::kQuantityDivisor;
using exportfile::kRecordType;
using exportfile::kSalesLineFormat;
using exportfile::kYearBase;
constexpr char kFileMode[] = "wt";
constexpr int kShareDenyNone = 64;
// The set-up value and the cursor result that delivers a record.
constexpr int kSetUpAll = 255;
constexpr int kDelivered = 1;
// Storage of cursor and key records, as the writers give it.
constexpr size_t kCursorRecordSize = 188;
constexpr size_t kKeyRecordSize = 260;
namespace header = tarnok::layout::header;
namespace line = tarnok::layout::line;
namespace card = tarnok::layout::card;
// Selection arrays and the warehouses visited.
constexpr int kWarehouseEntries = 101;
constexpr int kGroupEntries = 451;
constexpr int kWarehouseLimit = 100;
// The amount column's minimum width, and room for a column built as text.
constexpr int kAmountWidth = 10;
constexpr size_t kTextSize = 32;

template <typename T>
T Read(const unsigned char* record, int offset) {
    return tarnok::layout::Get<T>(record, offset);
}

const unsigned char* BufferOf(const void* descriptor) {
    return Read<const unsigned char*>(static_cast<const unsigned char*>(descriptor),
                                      tarnok::layout::descriptor::kBuffer);
}

bool Selected(const int16_t* flags, int entries, int number) {
    return number >= 0 && number < entries && flags[number] != 0;
}

// A host date's parts as YYYYMMDD, and the year.
int DateText(const char* date, char* out) {
    int16_t year = 0, month = 0, day = 0;
    SimHostSplitDate(date, &year, &month, &day, nullptr);
    snprintf(out, kTextSize, "%04d%02d%02d", year, month, day);
    return year;
}

// The document number column: the digits before the first '/', as "%05d" prints them.
void NumberText(const unsigned char* header, char* out) {
    long long value = 0;
    for (const unsigned char* c = header + header::kNumberText; *c != 0 && *c != '/'; ++c) {
        if (*c >= '0' && *c <= '9') value = value * 10 + (*c - '0');
    }
    snprintf(out, kTextSize, "%05lld", value);
}

// The amount column: the whole part divided by 100, zero-filled to ten columns after
// its sign.
void AmountText(double amount, char* out) {
    const long long whole =
        amount == amount && amount < 9.2e18 && amount > -9.2e18 ? static_cast<long long>(amount) : 0;
    long long value = whole / kAmountDivisor;
    char digits[kTextSize];
    int n = 0;
    const bool negative = value < 0;
    unsigned long long magnitude =
        negative ? 0 - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int at = 0;
    if (negative) out[at++] = '-';
    for (int pad = n + (negative ? 1 : 0); pad < kAmountWidth; ++pad) out[at++] = '0';
    while (n > 0) out[at++] = digits[--n];
    out[at] = '\0';
}

// The EAN test as the report's writers must ask the host for it, once per code: a copy
// of at most 29 characters, the leading zeros deleted one by one, a second copy of what
// is left; then the check digit, computed here.
constexpr int kEanChars = 29;
constexpr size_t kEanBuffer = 32;
constexpr size_t kEanShortest = 6;
bool EanPasses(const char* code) {
    char tested[kEanBuffer];
    char rebuilt[kEanBuffer];
    SimHostCopyString(tested, code, kEanChars);
    for (int removed = 0; tested[0] == '0' && removed < kEanChars; ++removed) SimHostDeleteFirstChar(tested);
    const size_t length = strlen(tested);
    if (length < kEanShortest || tested[0] == '2') return false;
    SimHostCopyString(rebuilt, tested, kEanChars);
    // Weight 3 on the digit left of the check digit and every second one from there.
    int sum = 0;
    for (size_t i = 0; i + 1 < length; ++i) {
        const char c = rebuilt[i];
        if (c < '0' || c > '9') return false;
        sum += (c - '0') * ((length - 2 - i) % 2 == 0 ? 3 : 1);
    }
    return rebuilt[length - 1] == static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Opens the baseline's file; null when it cannot.
void* OpenFile(const BaselineOptions& options) {
    if (options.fileName == nullptr) return nullptr;
    return SimHostFileOpen(options.fileName, kFileMode, kShareDenyNone, 0, -1);
}

}  // namespace

int32_t BaselineSales(const BaselineOptions& options) {
    void* headerTable = SimHostTable(header::kTable);
    void* lineTable = SimHostTable(line::kTable);
    if (headerTable == nullptr || lineTable == nullptr) return -1;
    SimHostTableSetup(headerTable, kSetUpAll);
    SimHostTableSetup(lineTable, kSetUpAll);
    const unsigned char* header = BufferOf(headerTable);
    const unsigned char* line = BufferOf(lineTable);
    void* file = OpenFile(options);
    if (file == nullptr) return -1;

    alignas(4) unsigned char headerCursor[kCursorRecordSize];
    alignas(4) unsigned char headerKey[kKeyRecordSize];
    alignas(4) unsigned char lineCursor[kCursorRecordSize];
    alignas(4) unsigned char lineKey[kKeyRecordSize];
    char dateText[kTextSize];
    char number[kTextSize];
    char amount[kTextSize];
    int32_t lineNumber = options.firstLineNumber;
    SimHostCursorKey(header::kKeyNumber, 0, headerKey, 0);
    if (SimHostCursorOpen(headerCursor, headerTable, header::kKeyNumber, headerKey, 0, 0) != 0) {
        while (SimHostCursorNext(headerCursor) == kDelivered) {
            const char* date = reinterpret_cast<const char*>(header + header::kDocumentDate);
            if (SimHostDateDiff(options.dateFrom, date) > 0 || SimHostDateDiff(options.dateTo, date) < 0)
                continue;
            // The header's columns, once per document.
            const int year = DateText(date, dateText);
            NumberText(header, number);
            SimHostCursorKey(line::kKeyNumber, 0, lineKey, Read<int32_t>(header, header::kDocumentKey));
            if (SimHostCursorOpen(lineCursor, lineTable, line::kKeyNumber, lineKey, 0, 0) != 0) {
                while (SimHostCursorNext(lineCursor) == kDelivered) {
                    const int32_t quantity = Read<int32_t>(line, line::kQuantity);
                    if (Read<int16_t>(line, line::kFlagWord) == 0 ||
                        (line[line::kLineFlags] & line::kSkipBit) != 0 || quantity == 0 ||
                        (options.eanOnly != 0 &&
                         !EanPasses(reinterpret_cast<const char*>(line + line::kEan))) ||
                        !Selected(options.groupSelected, kGroupEntries, Read<int16_t>(line, line::kGroup)) ||
                        !Selected(options.warehouseSelected, kWarehouseEntries,
                                  Read<int16_t>(line, line::kWarehouse))) {
                        continue;
                    }
                    AmountText(Read<double>(line, line::kAmount), amount);
                    ++lineNumber;
                    if (options.walkOnly != 0) continue;
                    SimHostFilePrintF(file, kSalesLineFormat, kRecordType, dateText, number,
                                      reinterpret_cast<const char*>(line + line::kEan),
                                      quantity <= 0 ? '-' : '+', quantity / kQuantityDivisor, amount,
                                      options.jbaNumber, year - kYearBase, lineNumber);
                }
            }
            SimHostCursorClose(lineCursor);
        }
    }
    SimHostCursorClose(headerCursor);
    SimHostFilePrintF(file, kEndLine);
    SimHostFileClose(file);
    return lineNumber - options.firstLineNumber;
}

int32_t BaselineInventory(const BaselineOptions& options) {
    void* cardTable = SimHostTable(card::kTable);
    if (cardTable == nullptr) return -1;
    SimHostTableSetup(cardTable, kSetUpAll);
    const unsigned char* card = BufferOf(cardTable);
    int16_t* current = SimHostCurrentWarehouse();
    const int16_t onEntry = *current;
    char today[256] = {};
    SimHostToday(today);
    char dateText[kTextSize];
    const int year = DateText(today, dateText);
    void* file = OpenFile(options);
    if (file == nullptr) return -1;

    alignas(4) unsigned char cursor[kCursorRecordSize];
    alignas(4) unsigned char key[kKeyRecordSize];
    int32_t lineNumber = options.firstLineNumber;
    for (int warehouse = 0; warehouse < kWarehouseLimit; ++warehouse) {
        if (!Selected(options.warehouseSelected, kWarehouseEntries, warehouse)) continue;
        *current = static_cast<int16_t>(warehouse);
        SimHostCursorKey(card::kKeyNumber, 0, key, 0);
        if (SimHostCursorOpen(cursor, cardTable, card::kKeyNumber, key, 0, 0) != 0) {
            while (SimHostCursorNext(cursor) == kDelivered) {
                if (Read<int16_t>(card, card::kFlagWord) == 0 ||
                    (options.eanOnly != 0 && !EanPasses(reinterpret_cast<const char*>(card + card::kEan))) ||
                    !Selected(options.groupSelected, kGroupEntries, Read<int16_t>(card, card::kGroup))) {
                    continue;
                }
                ++lineNumber;
                if (options.walkOnly != 0) continue;
                SimHostFilePrintF(file, kInventoryLineFormat, kRecordType,
                                  reinterpret_cast<const char*>(card + card::kEan),
                                  Read<int32_t>(card, card::kStock) / kQuantityDivisor, year - kYearBase,
                                  lineNumber, options.jbaNumber, dateText);
            }
        }
        SimHostCursorClose(cursor);
    }
    *current = onEntry;
    SimHostFilePrintF(file, kEndLine);
    SimHostFileClose(file);
    return lineNumber - options.firstLineNumber;
}

}  // namespace bench
