// Where the platform's C runtime loses a file's bytes without a word on a full disk.
// Not a test: a measurement, run by bench/full_disk/run.sh on a filesystem that is full.
//
// For every size from 1 byte up to the limit, one file is opened in the given folder,
// that many bytes are handed over in one call (fwrite, or fprintf of the same text) or
// a line at a time,
// and the file is closed. A size is lost silently when the write and the close both
// report success and the disk holds less than the file must. The output names, per
// way of writing, the ranges of sizes that are lost silently and those reported.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// How the bytes are handed to the runtime.
struct Way {
    const char* label;
    const char* mode;
    bool lines;            // 79 characters and a line feed per line; else no line feed at all
    bool printf;           // fprintf("%s", text) in place of fwrite
    bool perLine = false;  // one fwrite per line of 80, as the simulated host's print does
};

const Way kWays[] = {
    {.label = "fwrite, \"wt\", lines of 80 with LF", .mode = "wt", .lines = true, .printf = false},
    {.label = "fwrite of each line of 80 with LF, \"wt\"",
     .mode = "wt",
     .lines = true,
     .printf = false,
     .perLine = true},
    {.label = "fwrite, \"wt\", no LF", .mode = "wt", .lines = false, .printf = false},
    {.label = "fwrite, \"wb\"", .mode = "wb", .lines = false, .printf = false},
    {.label = "fprintf, \"wt\", lines of 80 with LF", .mode = "wt", .lines = true, .printf = true},
};

// The outcome of one size.
enum class Outcome { kDelivered, kReported, kLostSilently };

// The file's size on the disk; -1 when it cannot be found.
long long DiskSize(const std::string& path) {
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return -1;
    FindClose(search);
    return (static_cast<long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
}

Outcome Try(const Way& way, const std::string& path, size_t size, long long* onDisk, long long* due) {
    std::string text(size, 'x');
    long long lineFeeds = 0;
    if (way.lines) {
        for (size_t i = 79; i < size; i += 80) text[i] = '\n', ++lineFeeds;
    }
    *due = static_cast<long long>(size) + (strcmp(way.mode, "wt") == 0 ? lineFeeds : 0);
    FILE* file = fopen(path.c_str(), way.mode);
    if (file == nullptr) return Outcome::kReported;
    bool writeOk = false;
    if (way.printf) {
        writeOk = fprintf(file, "%s", text.c_str()) == static_cast<int>(size);
    } else if (way.perLine) {
        writeOk = true;
        for (size_t at = 0; at < size && writeOk; at += 80) {
            const size_t part = size - at < 80 ? size - at : 80;
            writeOk = fwrite(text.data() + at, 1, part, file) == part;
        }
    } else {
        writeOk = fwrite(text.data(), 1, size, file) == size;
    }
    const bool closeOk = fclose(file) == 0;
    *onDisk = DiskSize(path);
    DeleteFileA(path.c_str());
    if (!writeOk || !closeOk) return Outcome::kReported;
    return *onDisk == *due ? Outcome::kDelivered : Outcome::kLostSilently;
}

const char* Name(Outcome outcome) {
    switch (outcome) {
        case Outcome::kDelivered:
            return "delivered";
        case Outcome::kReported:
            return "failure reported";
        default:
            return "LOST SILENTLY (write and close report success)";
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: velmora_runtime_loss FOLDER_ON_A_FULL_DISK [LIMIT]\n");
        return 2;
    }
    const std::string path = std::string(argv[1]) + "\\PROBE.TXT";
    const size_t limit = argc > 2 ? static_cast<size_t>(strtoul(argv[2], nullptr, 10)) : 16384;
    for (const Way& way : kWays) {
        printf("%s:\n", way.label);
        size_t first = 1;
        Outcome current = Outcome::kDelivered;
        long long firstDue = 0;
        long long lastDue = 0;
        long long maxOnDisk = 0;
        for (size_t size = 1; size <= limit + 1; ++size) {
            long long onDisk = 0;
            long long due = 0;
            const Outcome outcome = size <= limit ? Try(way, path, size, &onDisk, &due) : Outcome::kDelivered;
            if (size == 1) current = outcome, firstDue = due;
            if (outcome != current || size > limit) {
                printf(
                    "  %zu to %zu bytes handed over (%lld to %lld due on the disk): %s; at most %lld on the "
                    "disk\n",
                    first, size - 1, firstDue, lastDue, Name(current), maxOnDisk);
                first = size;
                current = outcome;
                firstDue = due;
                maxOnDisk = 0;
            }
            lastDue = due;
            if (onDisk > maxOnDisk) maxOnDisk = onDisk;
        }
    }
    return 0;
}
