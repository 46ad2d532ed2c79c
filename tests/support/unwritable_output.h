// An output that takes no byte, for the tests of a program's report that cannot be
// written: a pipe whose reader has gone, or a full disk.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace test {

// Where an output goes that cannot be written.
enum class Sink { kFullDisk, kClosedPipe };

// A descriptor open for writing whose every write fails; -1 where it cannot be made.
inline int UnwritableOutput(Sink sink) {
    if (sink == Sink::kClosedPipe) {
        int ends[2];
        if (pipe(ends) != 0) return -1;
        close(ends[0]);
        return ends[1];
    }
    return open("/dev/full", O_WRONLY);
}

}  // namespace test
