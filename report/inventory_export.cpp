// The inventory writer: VELMORA\INVENTORY.TXT from the product cards of each
// selected warehouse.
#include "report/inventory_export.h"

#include <cstdint>

#include "framework/host_interface.h"
#include "report/ean.h"
#include "report/export_file.h"
#include "report/export_lines.h"
#include "report/host_records.h"
#include "report/run_cleanup.h"

namespace {

using namespace exportfile;

// Key number of the cursor over all product cards.
constexpr int kCardKey = 4;
// An inventory line: the year and the running number, then the JBA number's column at
// least 11 wide ("%-11s") and the run's date, which ends the line.
constexpr LineLayout kInventoryLayout = {.dateFirst = false,
                                         .jbaWidth = exportfile::kInventoryColumns[5].width};
// Warehouses visited: 0 up to, not including, this number.
constexpr int kWarehouseLimit = 100;

// Whether a product card passes the card tests, in their order.
bool CardPasses(CExportVelmora& report, records::View card, const char* ean) {
    const ReportOptions& options = report.options();
    if (records::ReadI16(card, records::card::kFlagWord) == 0) return false;
    if (options.EanOnly != 0 && !IsValidEan(ean, kHostTextServices)) return false;
    return IsSelected(options.GroupSelected, kLastGroupNumber + 1,
                      records::ReadI16(card, records::card::kGroup));
}

}  // namespace

int WriteInventoryFile(CExportVelmora& report) {
    ReportOptions& options = report.options();
    void* cardTable = HostTable(records::card::kTable);
    if (cardTable == nullptr) return StopForMissingTable();
    HostTableSetup(cardTable, kTableSetupAll);
    const records::View card = {RecordBuffer(cardTable), records::card::kSize};
    const int32_t warehouseOnEntry = *HostCurrentWarehouse();

    // Today's date serves every line of the file.
    char today[kDateTextSize] = {};
    HostToday(today);
    int16_t year = 0;
    int16_t month = 0;
    int16_t day = 0;
    HostSplitDate(today, &year, &month, &day, nullptr);
    char dateText[kDateTextSize];
    FormatDateText(year, month, day, dateText);

    ExportFile file(options, &ReportOptions::InventoryLineCounter, kInventoryLayout,
                    kInventoryWriteFailedText);
    if (!file.Open(kInventoryFileName)) return kWriterStopped;

    char jbaNumber[kJbaNumberSize];
    CopyJbaNumber(options.JbaNumber, jbaNumber);
    // The texts that every line of the file shares are counted for its byte count once.
    const CountedText jbaText = CountText(jbaNumber);
    const CountedText dateColumn = CountText(dateText);
    constexpr CountedText kRecordTypeText = PlainText(kRecordType, sizeof(kRecordType) - 1);
    alignas(4) unsigned char cursor[kCursorRecordSize];
    alignas(4) unsigned char key[kKeyRecordSize];
    char ean[kRecordTextSize];

    // The go-on value: after a selected warehouse, the last cursor result; 0 ends the loop.
    int32_t goOn = 1;
    runcleanup::WarehouseMoved(static_cast<int16_t>(warehouseOnEntry));
    *HostCurrentWarehouse() = 0;
    while (*HostCurrentWarehouse() < kWarehouseLimit && goOn != 0) {
        if (IsSelected(options.WarehouseSelected, kLastWarehouseNumber + 1, *HostCurrentWarehouse())) {
            HostCursorKey(kCardKey, 0, key, 0);
            goOn = HostCursorOpen(cursor, cardTable, kCardKey, key, 0, 0);
            if (goOn != 0) {
                runcleanup::CursorOpened(cursor);
                for (;;) {
                    goOn = HostCursorNext(cursor);
                    if (goOn != kCursorDelivered) break;
                    // The copy has no line breaks left: its characters are its bytes.
                    const int eanChars = records::ReadText(card, records::card::kEan, ean, sizeof(ean));
                    if (!CardPasses(report, card, ean)) continue;
                    int32_t lineNumber = 0;
                    if (!file.NextLineNumber(&lineNumber)) break;
                    if (!file.PrintLine(kInventoryLineFormat, kRecordTypeText, PlainText(ean, eanChars),
                                        records::ReadI32(card, records::card::kStock) / kQuantityDivisor,
                                        year - kYearBase, static_cast<int>(lineNumber), jbaText,
                                        dateColumn)) {
                        break;
                    }
                }
            }
            runcleanup::CursorClosing(cursor);
            HostCursorClose(cursor);
            if (file.failed()) break;
        }
        int16_t* current = HostCurrentWarehouse();
        *current = static_cast<int16_t>(*current + 1);
    }

    // The host's current warehouse goes back to what it was once the file is closed.
    return file.Finish([&] {
        runcleanup::WarehouseRestoring();
        *HostCurrentWarehouse() = static_cast<int16_t>(warehouseOnEntry);
    });
}
