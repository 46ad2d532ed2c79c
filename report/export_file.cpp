// The export files' shared part (see export_file.h).
#include "report/export_file.h"

#include <direct.h>

#include "report/disk_file.h"
#include "report/export_lines.h"
#include "report/host_file.h"
#include "report/options_file.h"
#include "report/run_cleanup.h"

namespace exportfile {

namespace {

// The highest running number: a counter that holds it numbers no further line, which
// would otherwise carry a number below those already delivered.
constexpr int32_t kLastLineNumber = INT32_MAX;

// The bytes of END on the disk: no line end follows it.
constexpr uint64_t kEndBytes = sizeof(kEndLine) - 1;

}  // namespace

int StopForMissingTable() {
    HostMessageBox(kErrorCaption, kTableMissingText, kMessageFlags);
    return kWriterStopped;
}

bool ExportFile::Open(const char* name) {
    _mkdir(kDirectory);
    name_ = name;
    file_ = hostfile::Open(name, kFileMode);
    if (file_ == nullptr) {
        HostMessageBox(kErrorCaption, writeFailedText_, kMessageFlags);
        return false;
    }
    runcleanup::FileOpened(file_);
    if (options_.*counter_ < 0) {
        AnnounceOptionsReset();
        options_.*counter_ = 0;
    }
    counterAtOpen_ = options_.*counter_;
    return true;
}

bool ExportFile::NextLineNumber(int32_t* number) {
    if (options_.*counter_ >= kLastLineNumber) {
        failed_ = true;
        return false;
    }
    options_.*counter_ = options_.*counter_ + 1;
    *number = options_.*counter_;
    return true;
}

uint64_t ExportFile::LineFeeds(const char* text) {
    uint64_t count = 0;
    for (; text != nullptr && *text != '\0'; ++text) {
        if (*text == '\n') ++count;
    }
    return count;
}

// A failed END or close is not the verdict: a host's runtime can fail the close after
// every byte is on the disk, and answer 0 after losing them.
void ExportFile::Close() {
    const bool everyLinePrinted = !failed_;
    if (everyLinePrinted) {
        HostFilePrintF(file_, kEndLine);
        diskBytes_ += kEndBytes;
    }
    runcleanup::FileClosing(file_);
    HostFileClose(file_);
    failed_ = !everyLinePrinted || !diskfile::HoldsExactly(name_, diskBytes_);
}

int ExportFile::Conclude() {
    if (failed_) {
        options_.*counter_ = counterAtOpen_;
        HostMessageBox(kErrorCaption, writeFailedText_, kMessageFlags);
        return kWriterStopped;
    }
    SaveReportOptions(options_);
    return kWriterDone;
}

}  // namespace exportfile
