// A report's spool (see report_spool.h).
#include "tools/check/report_spool.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace exportcheck {

namespace {

// A temporary file that is deleted when it is closed; null where none can be made.
FILE* TemporaryFile() {
#ifdef _WIN32
    // The C runtime's tmpfile() makes its file in the drive's root, which a user may not
    // write to: the user's temporary folder instead, "D" deleting the file on close.
    char folder[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof(folder), folder);
    if (length == 0 || length > sizeof(folder)) return nullptr;
    if (GetTempFileNameA(folder, "vck", 0, name) == 0) return nullptr;
    FILE* file = fopen(name, "w+bD");
    if (file == nullptr) DeleteFileA(name);
    return file;
#else
    return tmpfile();
#endif
}

}  // namespace

ReportSpool::ReportSpool() : file_(TemporaryFile()) {}

ReportSpool::~ReportSpool() {
    if (file_ != nullptr) fclose(file_);
}

void ReportSpool::Write(const std::string& text) {
    size_ += text.size();
    if (file_ == nullptr) {
        memory_ += text;
    } else if (fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        failed_ = true;
    }
}

bool ReportSpool::CopyTo(FILE* out) {
    if (file_ == nullptr) return fwrite(memory_.data(), 1, memory_.size(), out) == memory_.size();
    if (failed_ || fflush(file_) != 0 || fseek(file_, 0, SEEK_SET) != 0) return false;
    char buffer[65536];
    size_t copied = 0;
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), file_)) > 0; copied += n) {
        if (fwrite(buffer, 1, n, out) != n) return false;
    }
    return copied == size_ && ferror(file_) == 0;
}

}  // namespace exportcheck
