// The export files' shared part (see export_file.h).
#include "report/export_file.h"

#include <direct.h>

#include "report/export_lines.h"
#include "report/host_file.h"
#include "report/options_file.h"
#include "report/run_cleanup.h"

namespace exportfile {

namespace {

// The highest running number: a counter that holds it numbers no further line, which
// would otherwise carry a number below those already delivered.
constexpr int32_t kLastLineNumber = INT32_MAX;

}  // namespace

int StopForMissingTable() {
    HostMessageBox(kErrorCaption, kTableMissingText, kMessageFlags);
    return kWriterStopped;
}

bool ExportFile::Open(const char* name) {
    _mkdir(kDirectory);
    file_ = hostfile::Open(name, kFileMode);
    if (file_ == nullptr) return false;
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

void ExportFile::Close() {
    if (!failed_) PrintLine(kEndLine);
    runcleanup::FileClosing(file_);
    if (HostFileClose(file_) != 0) failed_ = true;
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
