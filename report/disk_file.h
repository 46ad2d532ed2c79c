// What a file holds on the disk, asked of the file itself through the platform.
//
// The host's runtime buffers: a small file's bytes can be taken by its print or write
// and lost at the close's flush on a full disk while the close still answers 0. So
// what counts as delivered is what the file holds, not the host's answers. The name
// is the one the host was given: both resolve it against the process's current
// folder. The file is opened for reading only, beside whoever else has it open, and
// closed again before any call returns; no host service is called meanwhile.
#pragma once

#include <cstdint>

namespace diskfile {

// A plain file of the disk, open for reading while the object lives. A missing file,
// a folder or a device is not open.
class DiskFile {
  public:
    explicit DiskFile(const char* name);
    ~DiskFile();
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    bool open() const { return handle_ != nullptr; }
    // Its size in bytes; 0 when it is not open.
    uint64_t size() const { return size_; }
    // Reads `count` bytes from `offset`; false unless all of them were read.
    bool ReadAt(uint64_t offset, void* buffer, uint32_t count);

  private:
    void* handle_ = nullptr;
    uint64_t size_ = 0;
};

// Whether the file of this name is a plain file of exactly `bytes` bytes whose last
// bytes are `ending` (of `endingSize` bytes; none when 0).
bool HoldsExactly(const char* name, uint64_t bytes, const void* ending, uint32_t endingSize);

// The size of the plain file of this name; false when there is none.
bool SizeOf(const char* name, uint64_t* bytes);

}  // namespace diskfile
