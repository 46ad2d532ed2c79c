// What a file holds on the disk, asked of the platform after the host has closed it.
//
// The host's runtime buffers: a small file's bytes can be taken by its print or write
// and lost at the close's flush on a full disk while the close still answers 0. So
// what counts as delivered is the size the disk reports, not the host's answers. The
// name is the one the host was given: both resolve it against the process's current
// folder.
#pragma once

#include <cstdint>

namespace diskfile {

// Whether the file of this name is a plain file of exactly `bytes` bytes. Asks the
// platform's directory search, which changes nothing and which every Windows has; a
// missing file, a folder or a device gives false.
bool HoldsExactly(const char* name, uint64_t bytes);

}  // namespace diskfile
