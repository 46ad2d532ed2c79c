// The inventory writer: VELMORA\INVENTORY.TXT from the product cards of each
// selected warehouse.
#include <direct.h>

#include <cstdint>

#include "framework/host_interface.h"
#include "report/export_lines.h"
#include "report/host_records.h"
#include "report/options_dialog.h"
#include "report/run_cleanup.h"

namespace {

using namespace exportfile;

// Key number of the cursor over all product cards.
constexpr int kCardKey = 4;
// Warehouses visited: 0 up to, not including, this number.
constexpr int kWarehouseLimit = 100;
// The highest running number: a counter that holds it numbers no further line, which
// would otherwise carry a number below those already delivered.
constexpr int32_t kLastLineNumber = INT32_MAX;

}  // namespace

// Shows the notice that options read from Velmora.dat are reset (report_options.cpp).
void AnnounceOptionsReset();

namespace {

// Whether a product card passes the card tests, in their order.
bool CardPasses(CExportVelmora& report, records::View card, const char* ean) {
    const ReportOptions& options = report.options();
    if (records::ReadI16(card, records::card::kFlagWord) == 0) return false;
    if (options.EanOnly != 0 && !report.IsValidEan(ean)) return false;
    return IsSelected(options.GroupSelected, kLastGroupNumber + 1,
                      records::ReadI16(card, records::card::kGroup));
}

}  // namespace

// Writes VELMORA\INVENTORY.TXT and saves the options: 0 done, 1 stopped early.
int CExportVelmora::WriteInventoryFile() {
    void* cardTable = HostTable(records::card::kTable);
    if (cardTable == nullptr) {
        HostMessageBox(kErrorCaption, kTableMissingText, kMessageFlags);
        return kWriterStopped;
    }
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

    _mkdir(kDirectory);
    void* file = HostFileOpen(kInventoryFileName, kFileMode, kShareDenyNone, kOpenArgB, kOpenArgC);
    if (file == nullptr) return kWriterStopped;
    runcleanup::FileOpened(file);

    // The counter only ever rises from 0: a negative one comes from a damaged options
    // file and would number lines below 1; it starts again at 0, announced.
    if (options_.InventoryLineCounter < 0) {
        AnnounceOptionsReset();
        options_.InventoryLineCounter = 0;
    }
    const int32_t counterOnEntry = options_.InventoryLineCounter;
    char jbaNumber[kJbaNumberSize];
    CopyJbaNumber(options_.JbaNumber, jbaNumber);
    alignas(4) unsigned char cursor[kCursorRecordSize];
    alignas(4) unsigned char key[kKeyRecordSize];
    char ean[kRecordTextSize];
    bool writeFailed = false;

    // The go-on value: after a selected warehouse, the last cursor result; 0 ends the loop.
    int32_t goOn = 1;
    runcleanup::WarehouseMoved(static_cast<int16_t>(warehouseOnEntry));
    *HostCurrentWarehouse() = 0;
    while (*HostCurrentWarehouse() < kWarehouseLimit && goOn != 0) {
        if (IsSelected(options_.WarehouseSelected, kLastWarehouseNumber + 1, *HostCurrentWarehouse())) {
            HostCursorKey(kCardKey, 0, key, 0);
            goOn = HostCursorOpen(cursor, cardTable, kCardKey, key, 0, 0);
            if (goOn != 0) {
                runcleanup::CursorOpened(cursor);
                for (;;) {
                    goOn = HostCursorNext(cursor);
                    if (goOn != kCursorDelivered) break;
                    records::ReadText(card, records::card::kEan, ean, sizeof(ean));
                    if (!CardPasses(*this, card, ean)) continue;
                    if (options_.InventoryLineCounter >= kLastLineNumber) {
                        writeFailed = true;
                        break;
                    }
                    options_.InventoryLineCounter = options_.InventoryLineCounter + 1;
                    const int written = HostFilePrintF(
                        file, kInventoryLineFormat, kRecordType, ean,
                        records::ReadI32(card, records::card::kStock) / kQuantityDivisor, year - kYearBase,
                        static_cast<int>(options_.InventoryLineCounter), jbaNumber, dateText);
                    if (written < 0) {
                        writeFailed = true;
                        break;
                    }
                }
            }
            runcleanup::CursorClosing(cursor);
            HostCursorClose(cursor);
            if (writeFailed) break;
        }
        int16_t* current = HostCurrentWarehouse();
        *current = static_cast<int16_t>(*current + 1);
    }

    if (!writeFailed) writeFailed = HostFilePrintF(file, kEndLine) < 0;
    runcleanup::FileClosing(file);
    if (HostFileClose(file) != 0) writeFailed = true;
    runcleanup::WarehouseRestoring();
    *HostCurrentWarehouse() = static_cast<int16_t>(warehouseOnEntry);
    if (writeFailed) {
        // The lines counted since entry were not all delivered: no save may record them.
        options_.InventoryLineCounter = counterOnEntry;
        HostMessageBox(kErrorCaption, kInventoryWriteFailedText, kMessageFlags);
        return kWriterStopped;
    }
    SaveReportOptions();
    return kWriterDone;
}
