// Loading and saving the report options: the whole ReportOptions record is the whole
// content of Velmora.dat, in the record's own byte layout.
#include "contracts/report_options.h"

#include <io.h>

#include <cstring>

#include "framework/host_interface.h"
#include "report/options_dialog.h"
#include "report/run_cleanup.h"

namespace {

// The options file, by its bare name: the host resolves it in its current directory.
constexpr char kOptionsFileName[] = "Velmora.dat";
constexpr char kReadMode[] = "rb";
constexpr char kWriteMode[] = "wb";

// The three values after the mode that every open of the module passes to the host:
// the share mode "deny none" and the host's two further open arguments.
constexpr int kOpenShareDenyNone = 64;
constexpr int kOpenArgument4 = 0;
constexpr int kOpenArgument5 = -1;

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

// The host's close result for a file that was closed cleanly.
constexpr int kCloseDone = 0;

}  // namespace

// Tells the user that options read from Velmora.dat are being reset.
void AnnounceOptionsReset() { HostMessageBox(kNoticeCaption, kReadFailedText, kNoticeFlags); }

// Fills the record from Velmora.dat; zeros when there is no file or it is too short.
// A file that exists but cannot be opened leaves zeros too, and is kept from the saves.
void CExportVelmora::LoadReportOptions() {
    memset(&options_, 0, sizeof(options_));
    g_fileUnread = false;
    void* file =
        HostFileOpen(kOptionsFileName, kReadMode, kOpenShareDenyNone, kOpenArgument4, kOpenArgument5);
    if (file == nullptr) {
        g_fileUnread = _access(kOptionsFileName, kAccessExists) == 0;
        return;
    }
    runcleanup::FileOpened(file);
    const int bytesRead = HostFileRead(&options_, kReadItemSize, kRecordSize, file);
    if (bytesRead != kRecordSize) {
        HostMessageBox(kNoticeCaption, kReadFailedText, kNoticeFlags);
        memset(&options_, 0, sizeof(options_));
    }
    runcleanup::FileClosing(file);
    HostFileClose(file);
}

// Writes the whole record to Velmora.dat, replacing its content; tells the user when
// the file cannot be opened, written or closed, or was there but could not be read
// (its counters would otherwise be replaced by ones that started again from 0).
void CExportVelmora::SaveReportOptions() {
    if (g_fileUnread) {
        HostMessageBox(kNoticeCaption, kSaveFailedText, kNoticeFlags);
        return;
    }
    void* file =
        HostFileOpen(kOptionsFileName, kWriteMode, kOpenShareDenyNone, kOpenArgument4, kOpenArgument5);
    if (file == nullptr) {
        HostMessageBox(kNoticeCaption, kSaveFailedText, kNoticeFlags);
        return;
    }
    runcleanup::FileOpened(file);
    const bool written = HostFileWrite(&options_, kRecordSize, kWriteItemCount, file) >= kWriteItemCount;
    runcleanup::FileClosing(file);
    const bool closed = HostFileClose(file) == kCloseDone;
    if (!written || !closed) HostMessageBox(kNoticeCaption, kSaveFailedText, kNoticeFlags);
}
