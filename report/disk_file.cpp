// The size check of a closed file (see disk_file.h).
#include "report/disk_file.h"

#include <windows.h>

namespace diskfile {

namespace {

// The attributes that no plain file of the disk carries.
constexpr DWORD kNotAPlainFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
constexpr int kHighWordShift = 32;

}  // namespace

bool HoldsExactly(const char* name, uint64_t bytes) {
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(name, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    if ((found.dwFileAttributes & kNotAPlainFile) != 0) return false;
    const uint64_t size = (static_cast<uint64_t>(found.nFileSizeHigh) << kHighWordShift) | found.nFileSizeLow;
    return size == bytes;
}

}  // namespace diskfile
