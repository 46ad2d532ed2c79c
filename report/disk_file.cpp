// The files asked on the disk (see disk_file.h).
#include "report/disk_file.h"

#include <windows.h>

#include <cstring>

namespace diskfile {

namespace {

constexpr int kHighWordShift = 32;
// SetFilePointer's answer on failure, when the high word it gives back is not null.
constexpr DWORD kPointerFailed = 0xFFFFFFFFu;
// Room for the ending that HoldsExactly compares.
constexpr uint32_t kLongestEnding = 1153;

}  // namespace

// Opened for reading with every other open allowed to go on: the host may still hold
// the file, and nothing of it changes.
DiskFile::DiskFile(const char* name) {
    const HANDLE handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return;
    DWORD high = 0;
    const DWORD low = GetFileSize(handle, &high);
    if (GetFileType(handle) != FILE_TYPE_DISK || (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)) {
        CloseHandle(handle);
        return;
    }
    handle_ = handle;
    size_ = (static_cast<uint64_t>(high) << kHighWordShift) | low;
}

DiskFile::~DiskFile() {
    if (handle_ != nullptr) CloseHandle(handle_);
}

bool DiskFile::ReadAt(uint64_t offset, void* buffer, uint32_t count) {
    if (handle_ == nullptr || offset > size_ || count > size_ - offset) return false;
    LONG high = static_cast<LONG>(offset >> kHighWordShift);
    const DWORD low = SetFilePointer(handle_, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
    if (low == kPointerFailed && GetLastError() != NO_ERROR) return false;
    DWORD read = 0;
    return ReadFile(handle_, buffer, count, &read, nullptr) != 0 && read == count;
}

bool HoldsExactly(const char* name, uint64_t bytes, const void* ending, uint32_t endingSize) {
    DiskFile file(name);
    if (!file.open() || file.size() != bytes) return false;
    if (endingSize == 0) return true;
    unsigned char found[kLongestEnding];
    return endingSize <= sizeof(found) && file.ReadAt(bytes - endingSize, found, endingSize) &&
           memcmp(found, ending, endingSize) == 0;
}

bool SizeOf(const char* name, uint64_t* bytes) {
    DiskFile file(name);
    *bytes = file.size();
    return file.open();
}

}  // namespace diskfile
