// One export file while a writer fills it: the part that both writers share.
//
// A writer opens the file, then for each line that passes its tests takes the line's
// number and prints the line, and finally finishes the file. The file part keeps the
// running number in the options record, tracks whether every line was delivered, and
// decides from that what the finish leaves behind: "END", the file closed, and either
// the options saved or, after a failure, the counter as it was and the user told.
#pragma once

#include <cstdint>
#include <type_traits>

#include "contracts/report_options.h"
#include "framework/host_interface.h"

namespace exportfile {

// A host table that a writer reads is missing: tells the user; the writer's result.
int StopForMissingTable();

class ExportFile {
  public:
    // The file whose running number is options.*counter; writeFailedText tells the user
    // that a write failed.
    ExportFile(ReportOptions& options, int32_t ReportOptions::*counter, const char* writeFailedText)
        : options_(options), counter_(counter), writeFailedText_(writeFailedText) {}
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    // Makes the folder and opens the file; false when the host could not open it: the
    // user is told that the file was not written, and the writer stops, counting
    // nothing. A negative counter, which only a damaged options file gives, would
    // number lines below 1: it starts again at 0, announced.
    bool Open(const char* name);

    // The number of the next line, counted in the record. A counter at the highest
    // number numbers no further line (the next would fall below those delivered): the
    // file then counts as failed and the answer is false.
    bool NextLineNumber(int32_t* number);

    // One line through the host's printf; false, and the file failed, when the host
    // could not write it. The characters it printed, and one more for each line feed
    // among them (text mode writes it as CR LF), are what the line gives on the disk.
    template <typename... Args>
    bool PrintLine(const char* format, Args... args) {
        const int printed = HostFilePrintF(file_, format, args...);
        if (printed < 0) {
            failed_ = true;
        } else {
            diskBytes_ += static_cast<uint64_t>(printed) + LineFeeds(format) + (0 + ... + LineFeedsOf(args));
        }
        return !failed_;
    }

    // Whether a line could not be numbered or written.
    bool failed() const { return failed_; }

    // "END" unless a line failed, and the close; then afterClose, the writer's own step
    // between the close and the outcome. The disk decides the outcome, whatever the
    // host answered to END and to the close: a file that holds every byte of its lines
    // and END is delivered, and the options are saved (kWriterDone); anything else,
    // and every file in which a line failed, puts the counter back to its value at
    // open (the lines counted since were not all delivered) and tells the user
    // (kWriterStopped). So a file that ends with END on the disk is always the one the
    // counter counted.
    template <typename AfterClose>
    int Finish(AfterClose afterClose) {
        Close();
        afterClose();
        return Conclude();
    }
    int Finish() {
        return Finish([] {});
    }

  private:
    // The line feeds in a text that is printed whole (the formats' "%s" take no
    // precision), and in one printf value: only texts and characters can hold one.
    static uint64_t LineFeeds(const char* text);
    template <typename T>
    static uint64_t LineFeedsOf(T value) {
        if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
            return LineFeeds(value);
        } else if constexpr (std::is_same_v<T, char>) {
            return value == '\n' ? 1 : 0;
        } else {
            return 0;
        }
    }

    void Close();
    int Conclude();

    ReportOptions& options_;
    int32_t ReportOptions::*counter_;
    const char* writeFailedText_;
    const char* name_ = nullptr;
    void* file_ = nullptr;
    uint64_t diskBytes_ = 0;  // what the lines printed so far must give on the disk
    int32_t counterAtOpen_ = 0;
    bool failed_ = false;
};

}  // namespace exportfile
