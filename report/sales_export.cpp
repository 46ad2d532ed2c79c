// The sales writer: VELMORA\SALES.TXT from the period's sales document lines.
#include <direct.h>

#include <cstdint>
#include <cstring>

#include "framework/host_interface.h"
#include "report/export_lines.h"
#include "report/host_records.h"
#include "report/options_dialog.h"
#include "report/run_cleanup.h"

namespace {

using namespace exportfile;

// Key numbers of the two cursors: headers in order, the lines of one document.
constexpr int kHeaderKey = 24;
constexpr int kLineKey = 68;
// The document number ends at the first '/' of its text.
constexpr unsigned char kNumberEnd = '/';
// The highest running number: a counter that holds it numbers no further line, which
// would otherwise carry a number below those already delivered.
constexpr int32_t kLastLineNumber = INT32_MAX;

}  // namespace

// Shows the notice that options read from Velmora.dat are reset (report_options.cpp).
void AnnounceOptionsReset();

namespace {

// Whether a sales line passes the line tests, in their order.
bool LinePasses(CExportVelmora& report, records::View line, const char* ean) {
    const ReportOptions& options = report.options();
    if (records::ReadI16(line, records::line::kFlagWord) == 0) return false;
    if ((records::ReadU8(line, records::line::kLineFlags) & records::line::kSkippedBit) != 0) return false;
    if (records::ReadI32(line, records::line::kQuantity) == 0) return false;
    if (options.EanOnly != 0 && !report.IsValidEan(ean)) return false;
    if (!IsSelected(options.GroupSelected, kLastGroupNumber + 1,
                    records::ReadI16(line, records::line::kGroup))) {
        return false;
    }
    return IsSelected(options.WarehouseSelected, kLastWarehouseNumber + 1,
                      records::ReadI16(line, records::line::kWarehouse));
}

// The digits of a header's number text before its first '/', at most 255 of them,
// read no further than the record's end. Returns their count.
int DocumentDigits(records::View header, char* digits) {
    int count = 0;
    for (int at = records::header::kNumberText.offset; at < header.size; ++at) {
        const unsigned char c = header.bytes[at];
        if (c == 0 || c == kNumberEnd) break;
        if (c >= '0' && c <= '9' && count < kDocumentNumberSize - 1) digits[count++] = static_cast<char>(c);
    }
    digits[count] = '\0';
    return count;
}

}  // namespace

// Writes VELMORA\SALES.TXT and saves the options: 0 done, 1 stopped early.
int CExportVelmora::WriteSalesFile() {
    void* headerTable = HostTable(records::header::kTable);
    void* lineTable = HostTable(records::line::kTable);
    if (headerTable == nullptr || lineTable == nullptr) {
        HostMessageBox(kErrorCaption, kTableMissingText, kMessageFlags);
        return kWriterStopped;
    }
    HostTableSetup(headerTable, kTableSetupAll);
    HostTableSetup(lineTable, kTableSetupAll);
    const records::View header = {RecordBuffer(headerTable), records::header::kSize};
    const records::View line = {RecordBuffer(lineTable), records::line::kSize};

    _mkdir(kDirectory);
    void* file = HostFileOpen(kSalesFileName, kFileMode, kShareDenyNone, kOpenArgB, kOpenArgC);
    if (file == nullptr) return kWriterStopped;
    runcleanup::FileOpened(file);

    // The counter only ever rises from 0: a negative one comes from a damaged options
    // file and would number lines below 1; it starts again at 0, announced.
    if (options_.SalesLineCounter < 0) {
        AnnounceOptionsReset();
        options_.SalesLineCounter = 0;
    }
    const int32_t counterOnEntry = options_.SalesLineCounter;
    // The period's ends as terminated host dates, also from a damaged options file.
    char dateFrom[sizeof(options_.DateFrom)];
    char dateTo[sizeof(options_.DateTo)];
    CopyTextField(dateFrom, options_.DateFrom);
    CopyTextField(dateTo, options_.DateTo);
    char jbaNumber[kJbaNumberSize];
    CopyJbaNumber(options_.JbaNumber, jbaNumber);
    alignas(4) unsigned char headerCursor[kCursorRecordSize];
    alignas(4) unsigned char headerKey[kKeyRecordSize];
    alignas(4) unsigned char lineCursor[kCursorRecordSize];
    alignas(4) unsigned char lineKey[kKeyRecordSize];
    char ean[kRecordTextSize];
    char digits[kDocumentNumberSize];
    char number[kDocumentNumberSize];
    char amount[kAmountTextSize];
    char dateText[kDateTextSize];
    bool writeFailed = false;

    HostCursorKey(kHeaderKey, 0, headerKey, 0);
    if (HostCursorOpen(headerCursor, headerTable, kHeaderKey, headerKey, 0, 0) != 0) {
        runcleanup::CursorOpened(headerCursor);
        while (!writeFailed && HostCursorNext(headerCursor) == kCursorDelivered) {
            const char* date = records::FieldAddress(header, records::header::kDocumentDate);
            // Both ends of the period are inclusive; lines of other documents are not read.
            if (HostDateDiff(dateFrom, date) > 0) continue;
            if (HostDateDiff(dateTo, date) < 0) continue;
            HostCursorKey(kLineKey, 0, lineKey, records::ReadI32(header, records::header::kDocumentKey));
            // The document's columns (date, year, number) are the same on all its lines:
            // they are made once, for its first line that passes.
            bool documentColumnsMade = false;
            int16_t year = 0;
            if (HostCursorOpen(lineCursor, lineTable, kLineKey, lineKey, 0, 0) != 0) {
                runcleanup::CursorOpened(lineCursor);
                while (HostCursorNext(lineCursor) == kCursorDelivered) {
                    records::ReadText(line, records::line::kEan, ean, sizeof(ean));
                    if (!LinePasses(*this, line, ean)) continue;
                    if (!documentColumnsMade) {
                        int16_t month = 0;
                        int16_t day = 0;
                        HostSplitDate(date, &year, &month, &day, nullptr);
                        FormatDateText(year, month, day, dateText);
                        FormatDocumentNumber(digits, DocumentDigits(header, digits), number);
                        documentColumnsMade = true;
                    }
                    const int32_t quantity = records::ReadI32(line, records::line::kQuantity);
                    FormatAmount(records::ReadDouble(line, records::line::kAmount), amount);
                    if (options_.SalesLineCounter >= kLastLineNumber) {
                        writeFailed = true;
                        break;
                    }
                    options_.SalesLineCounter = options_.SalesLineCounter + 1;
                    const int written = HostFilePrintF(
                        file, kSalesLineFormat, kRecordType, dateText, number, ean, quantity <= 0 ? '-' : '+',
                        quantity / kQuantityDivisor, amount, jbaNumber, year - kYearBase,
                        static_cast<int>(options_.SalesLineCounter));
                    if (written < 0) {
                        writeFailed = true;
                        break;
                    }
                }
            }
            runcleanup::CursorClosing(lineCursor);
            HostCursorClose(lineCursor);
        }
    }
    runcleanup::CursorClosing(headerCursor);
    HostCursorClose(headerCursor);

    if (!writeFailed) writeFailed = HostFilePrintF(file, kEndLine) < 0;
    runcleanup::FileClosing(file);
    if (HostFileClose(file) != 0) writeFailed = true;
    if (writeFailed) {
        // The lines counted since entry were not all delivered: no save may record them.
        options_.SalesLineCounter = counterOnEntry;
        HostMessageBox(kErrorCaption, kSalesWriteFailedText, kMessageFlags);
        return kWriterStopped;
    }
    SaveReportOptions();
    return kWriterDone;
}
