// The files asked on the disk (see disk_file.h).
#include "report/disk_file.h"

#include <windows.h>

#include <cstring>

namespace diskfile {

namespace {

constexpr int kHighWordShift = 32;
// The piece of an ending that HoldsExactly compares at a time.
constexpr uint32_t kEndingPiece = 64;

}  // namespace

// Opened for reading with every other open allowed to go on: the host may still hold
// the file, and nothing of it changes.
DiskFile::DiskFile(const char* name) {
    const HANDLE handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return;
    }
    DWORD high = 0;
    const DWORD low = GetFileSize(handle, &high);
    handle_ = handle;
    size_ = (static_cast<uint64_t>(high) << kHighWordShift) | low;
}

DiskFile::~DiskFile() {
    if (handle_ != nullptr) CloseHandle(handle_);
}

bool DiskFile::ReadAt(uint64_t offset, void* buffer, uint32_t count) {
    if (offset > size_ || count > size_ - offset) return false;
    LONG high = static_cast<LONG>(offset >> kHighWordShift);
    const DWORD low = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    // The pointer moves where asked, or the read is not made.
    if (SetFilePointer(handle_, static_cast<LONG>(low), &high, FILE_BEGIN) != low) return false;
    DWORD read = 0;
    ReadFile(handle_, buffer, count, &read, nullptr);
    return read == count;
}

bool HoldsExactly(const char* name, uint64_t bytes, const void* ending, uint32_t endingSize) {
    DiskFile file(name);
    if (!file.open() || file.size() != bytes) return false;
    const auto* expected = static_cast<const unsigned char*>(ending);
    unsigned char found[kEndingPiece];
    for (uint32_t done = 0; done < endingSize;) {
        const uint32_t piece = endingSize - done < kEndingPiece ? endingSize - done : kEndingPiece;
        if (!file.ReadAt(bytes - endingSize + done, found, piece) ||
            memcmp(found, expected + done, piece) != 0) {
            return false;
        }
        done += piece;
    }
    return true;
}

bool SizeOf(const char* name, uint64_t* bytes) {
    DiskFile file(name);
    *bytes = file.size();
    return file.open();
}

}  // namespace diskfile
