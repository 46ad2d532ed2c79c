// Loading and saving the report options (see options_file.h).
#include "report/options_file.h"

#include <io.h>

#include <cstring>

#include "framework/host_interface.h"
#include "report/disk_file.h"
#include "report/host_file.h"
#include "report/run_cleanup.h"

namespace {

constexpr char kReadMode[] = "rb";
// A save over a whole record updates it in place: the open truncates nothing, and the
// runtime writes the record's bytes at the close, over the old ones, so that the file
// holds the old whole record or the new one at every moment. Any other file (none, a
// short or a longer one) is created anew, as its record is not whole anyway or holds
// more than the record.
constexpr char kUpdateMode[] = "r+b";
constexpr char kWriteMode[] = "wb";

constexpr int kRecordSize = static_cast<int>(sizeof(ReportOptions));
// The record is read as bytes (item size 1, so that a short file shows as a short
// count) and written as one item of the record's size.
constexpr int kReadItemSize = 1;
constexpr int kWriteItemCount = 1;

// Message flags of the option-file notices (one OK button).
constexpr int kNoticeFlags = 1;
// "UWAGA"
constexpr char kNoticeCaption[] = "UWAGA";
// "Błąd podczas czytania opcji raportu!\n Niektóre opcje zostaną zresetowane!"
constexpr char kReadFailedText[] =
    "B\x92"
    "\x86"
    "d podczas czytania opcji raportu!\n Niekt\xA2"
    "re opcje zostan\x86"
    " zresetowane!";
// "Nie można otworzyc pliku z opcjami raportu!\n Niektóre opcje nie zostaną zapisane!"
constexpr char kSaveFailedText[] =
    "Nie mo\xA7"
    "na otworzyc pliku z opcjami raportu!\n Niekt\xA2"
    "re opcje nie zostan\x86"
    " zapisane!";

// Mode of _access that asks only whether a file exists.
constexpr int kAccessExists = 0;

// Set by a load that found Velmora.dat but could not open it: the record holds zeros,
// not the file's counters, so no save of this run may replace the file.
bool g_fileUnread = false;
// Set by a load that read the whole record from Velmora.dat.
bool g_readWhole = false;

// The host's close result for a file that was closed cleanly.
constexpr int kCloseDone = 0;

}  // namespace

bool OptionsReadWhole() { return g_readWhole; }

void AnnounceOptionsReset() { HostMessageBox(kNoticeCaption, kReadFailedText, kNoticeFlags); }

void LoadReportOptions(ReportOptions& options) {
    memset(&options, 0, sizeof(options));
    g_fileUnread = false;
    g_readWhole = false;
    void* file = hostfile::Open(kOptionsFileName, kReadMode);
    if (file == nullptr) {
        g_fileUnread = _access(kOptionsFileName, kAccessExists) == 0;
        return;
    }
    runcleanup::FileOpened(file);
    const int bytesRead = HostFileRead(&options, kReadItemSize, kRecordSize, file);
    if (bytesRead != kRecordSize) {
        HostMessageBox(kNoticeCaption, kReadFailedText, kNoticeFlags);
        memset(&options, 0, sizeof(options));
    } else {
        g_readWhole = true;
    }
    runcleanup::FileClosing(file);
    HostFileClose(file);
}

// A file that was there but could not be read keeps its counters: they would otherwise
// be replaced by ones that started again from 0.
void SaveReportOptions(const ReportOptions& options) {
    if (g_fileUnread) {
        HostMessageBox(kNoticeCaption, kSaveFailedText, kNoticeFlags);
        return;
    }
    uint64_t size = 0;
    const bool whole = diskfile::SizeOf(kOptionsFileName, &size) && size == kRecordSize;
    void* file = hostfile::Open(kOptionsFileName, whole ? kUpdateMode : kWriteMode);
    if (file == nullptr) {
        HostMessageBox(kNoticeCaption, kSaveFailedText, kNoticeFlags);
        return;
    }
    runcleanup::FileOpened(file);
    const bool written = HostFileWrite(&options, kRecordSize, kWriteItemCount, file) >= kWriteItemCount;
    runcleanup::FileClosing(file);
    const bool closed = HostFileClose(file) == kCloseDone;
    // The host's answers may hide bytes lost at the close: the disk must hold the record,
    // byte for byte (an update that did not reach the disk leaves the old one).
    const bool onDisk = diskfile::HoldsExactly(kOptionsFileName, kRecordSize, &options, kRecordSize);
    if (!written || !closed || !onDisk) HostMessageBox(kNoticeCaption, kSaveFailedText, kNoticeFlags);
}
