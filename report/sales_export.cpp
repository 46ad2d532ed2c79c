// The sales writer: VELMORA\SALES.TXT from the period's sales document lines.
#include "report/sales_export.h"

#include <cstdint>
#include <cstring>

#include "framework/host_interface.h"
#include "report/ean.h"
#include "report/export_file.h"
#include "report/export_lines.h"
#include "report/host_records.h"
#include "report/run_cleanup.h"

namespace {

using namespace exportfile;

// Key numbers of the two cursors: headers in order, the lines of one document.
constexpr int kHeaderKey = 24;
constexpr int kLineKey = 68;
// A sales line: the document date at columns 5 to 12, the JBA number's column 20 wide
// ("%-20s"), then the year and the running number that end the line.
constexpr LineLayout kSalesLayout = {.dateFirst = true, .jbaWidth = exportfile::kSalesColumns[7].width};
// The document number ends at the first '/' of its text.
constexpr unsigned char kNumberEnd = '/';

// Whether a sales line passes the line tests, in their order.
bool LinePasses(CExportVelmora& report, records::View line, const char* ean) {
    const ReportOptions& options = report.options();
    if (records::ReadI16(line, records::line::kFlagWord) == 0) return false;
    if ((records::ReadU8(line, records::line::kLineFlags) & records::line::kSkippedBit) != 0) return false;
    if (records::ReadI32(line, records::line::kQuantity) == 0) return false;
    if (options.EanOnly != 0 && !IsValidEan(ean, kHostTextServices)) return false;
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

int WriteSalesFile(CExportVelmora& report) {
    ReportOptions& options = report.options();
    void* headerTable = HostTable(records::header::kTable);
    void* lineTable = HostTable(records::line::kTable);
    if (headerTable == nullptr || lineTable == nullptr) return StopForMissingTable();
    HostTableSetup(headerTable, kTableSetupAll);
    HostTableSetup(lineTable, kTableSetupAll);
    const records::View header = {RecordBuffer(headerTable), records::header::kSize};
    const records::View line = {RecordBuffer(lineTable), records::line::kSize};

    ExportFile file(options, &ReportOptions::SalesLineCounter, kSalesLayout, kSalesWriteFailedText);
    if (!file.Open(kSalesFileName)) return kWriterStopped;

    // The period's ends as terminated host dates, also from a damaged options file.
    char dateFrom[sizeof(options.DateFrom)];
    char dateTo[sizeof(options.DateTo)];
    CopyTextField(dateFrom, options.DateFrom);
    CopyTextField(dateTo, options.DateTo);
    char jbaNumber[kJbaNumberSize];
    CopyJbaNumber(options.JbaNumber, jbaNumber);
    // The texts of a line are counted for the file's byte count once while they stay
    // the same: the JBA number for the file, the date and number for the document.
    const CountedText jbaText = CountText(jbaNumber);
    constexpr CountedText kRecordTypeText = PlainText(kRecordType, sizeof(kRecordType) - 1);
    alignas(4) unsigned char headerCursor[kCursorRecordSize];
    alignas(4) unsigned char headerKey[kKeyRecordSize];
    alignas(4) unsigned char lineCursor[kCursorRecordSize];
    alignas(4) unsigned char lineKey[kKeyRecordSize];
    char ean[kRecordTextSize];
    char digits[kDocumentNumberSize];
    char number[kDocumentNumberSize];
    char amount[kAmountTextSize];
    char dateText[kDateTextSize];

    HostCursorKey(kHeaderKey, 0, headerKey, 0);
    if (HostCursorOpen(headerCursor, headerTable, kHeaderKey, headerKey, 0, 0) != 0) {
        runcleanup::CursorOpened(headerCursor);
        while (!file.failed() && HostCursorNext(headerCursor) == kCursorDelivered) {
            const char* date = records::FieldAddress(header, records::header::kDocumentDate);
            // Both ends of the period are inclusive; lines of other documents are not read.
            if (HostDateDiff(dateFrom, date) > 0) continue;
            if (HostDateDiff(dateTo, date) < 0) continue;
            HostCursorKey(kLineKey, 0, lineKey, records::ReadI32(header, records::header::kDocumentKey));
            // The document's columns (date, year, number) are the same on all its lines:
            // they are made once, for its first line that passes.
            bool documentColumnsMade = false;
            int16_t year = 0;
            CountedText dateColumn = {};
            CountedText numberColumn = {};
            if (HostCursorOpen(lineCursor, lineTable, kLineKey, lineKey, 0, 0) != 0) {
                runcleanup::CursorOpened(lineCursor);
                while (HostCursorNext(lineCursor) == kCursorDelivered) {
                    // The copy has no line breaks left: its characters are its bytes.
                    const int eanChars = records::ReadText(line, records::line::kEan, ean, sizeof(ean));
                    if (!LinePasses(report, line, ean)) continue;
                    if (!documentColumnsMade) {
                        int16_t month = 0;
                        int16_t day = 0;
                        HostSplitDate(date, &year, &month, &day, nullptr);
                        FormatDateText(year, month, day, dateText);
                        FormatDocumentNumber(digits, DocumentDigits(header, digits), number);
                        dateColumn = CountText(dateText);
                        numberColumn = CountText(number);
                        documentColumnsMade = true;
                    }
                    const int32_t quantity = records::ReadI32(line, records::line::kQuantity);
                    const int amountChars =
                        FormatAmount(records::ReadDouble(line, records::line::kAmount), amount);
                    int32_t lineNumber = 0;
                    if (!file.NextLineNumber(&lineNumber)) break;
                    if (!file.PrintLine(kSalesLineFormat, kRecordTypeText, dateColumn, numberColumn,
                                        PlainText(ean, eanChars), quantity <= 0 ? '-' : '+',
                                        quantity / kQuantityDivisor, PlainText(amount, amountChars), jbaText,
                                        year - kYearBase, static_cast<int>(lineNumber))) {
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
    return file.Finish();
}
