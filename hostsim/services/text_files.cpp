// The host's string and file services, over the C runtime, and the file faults that
// tests arm (tarnok_control_files.h).
#include <share.h>
#include <strings.h>
#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "hostsim/control/tarnok_control.h"
#include "hostsim/control/tarnok_control_files.h"
#include "hostsim/services/tarnok_services.h"

namespace {

// What a failed close returns: any non-zero value is a failure, and this one is not
// the C runtime's EOF, so that callers test for non-zero rather than for -1.
constexpr int kFailedCloseResult = 12;
// What a failed formatted write returns.
constexpr int kFailedPrintFResult = -1;

// One armed fault: it fires on the call that brings `remaining` to zero.
struct Fault {
    uint32_t remaining;
    int32_t value;     // short writes: the items that are written
    std::string name;  // opens: the file name it waits for
    uint32_t number;   // what its arming answered
};

// The open files that lose their bytes at the close: each one's full path, taken at
// the open (the current folder may change before the close), and how many of its
// first bytes stay on the disk.
struct LosingFile {
    std::string path;
    int32_t keptBytes;
};

// The armed faults, cleared by TarnokClearFileFaults (and so at every reset of the host).
struct FaultState {
    std::vector<Fault> open;
    std::vector<Fault> write;
    std::vector<Fault> close;
    std::vector<Fault> print;
    std::vector<Fault> lost;
    // Faults of the prints, writes and closes of the files opened under one name.
    std::vector<Fault> namedPrint;
    std::vector<Fault> namedWrite;
    std::vector<Fault> namedClose;
    std::map<void*, LosingFile> losingFiles;
    // What became of each fault armed since the last clear, by its number (from 1).
    std::vector<TarnokFaultReport> reports;
    // What a formatted write that succeeded answers (TarnokSetPrintFAnswer).
    int32_t printAnswer = kTarnokPrintFCharacters;
};
FaultState g_faults;

uint32_t FaultFires(std::vector<Fault>& faults, const char* name, int32_t* value);

// The files that HostFileOpen opened and HostFileClose has not closed yet. They stay
// known across a reset of the host: a reset closes none of the caller's files.
struct OpenFiles {
    std::set<void*> files;
    // The name each open file was opened under.
    std::map<void*, std::string> names;
};
OpenFiles g_open;

// The file each HostFileClose closed, by the call's place in the call record, so that a
// transcript can name the file where its close came. A place at or below one already
// kept means the call record started again, and the old places are dropped.
struct ClosedFile {
    void* file;
    std::string name;
};
std::map<uint32_t, ClosedFile> g_closedByCall;

void NoteClose(void* file, const char* name) {
    const uint32_t count = TarnokCallCount();
    if (count == 0 || name == nullptr) return;
    const uint32_t place = count - 1;
    if (!g_closedByCall.empty() && g_closedByCall.rbegin()->first >= place) g_closedByCall.clear();
    g_closedByCall[place] = {file, name};
}

// The name an open file was opened under, or null.
const char* OpenFileName(void* file) {
    const auto found = g_open.names.find(file);
    return found != g_open.names.end() ? found->second.c_str() : nullptr;
}

// True when a fault armed for the file's name fires on this call.
bool NamedFaultFires(std::vector<Fault>& faults, void* file, int32_t* value) {
    const char* name = OpenFileName(file);
    return name != nullptr && !faults.empty() && FaultFires(faults, name, value) != 0;
}

// Counts one call against the armed faults (for opens, only those of this name); the
// number of the one that fires, which is then dropped and its value handed back, or 0.
uint32_t FaultFires(std::vector<Fault>& faults, const char* name, int32_t* value) {
    uint32_t fired = 0;
    for (size_t i = 0; i < faults.size();) {
        if (name != nullptr && strcasecmp(faults[i].name.c_str(), name) != 0) {
            ++i;
            continue;
        }
        TarnokFaultReport& report = g_faults.reports[faults[i].number - 1];
        ++report.counted;
        if (--faults[i].remaining == 0) {
            if (fired == 0) {
                fired = faults[i].number;
                report.fate = kTarnokFaultFired;
                report.callIndex = TarnokCallCount() - 1;
                if (value != nullptr) *value = faults[i].value;
                faults.erase(faults.begin() + static_cast<ptrdiff_t>(i));
                continue;
            }
            faults[i].remaining = 1;  // two faults on one call: the later one fires next
            --report.counted;         // and this call does not count towards it
        }
        ++i;
    }
    return fired;
}

uint32_t Arm(std::vector<Fault>& faults, uint32_t nth, int32_t value, const char* name) {
    if (nth == 0) return 0;
    g_faults.reports.push_back({kTarnokFaultWaiting, 0, 0});
    const auto number = static_cast<uint32_t>(g_faults.reports.size());
    faults.push_back({nth, value, name != nullptr ? name : "", number});
    return number;
}

// Whether an open's mode lets the file be written.
bool OpensForWriting(const char* mode) { return strpbrk(mode, "wa+") != nullptr; }

// The full path of a name as the open resolves it; the name itself where that fails.
std::string FullPath(const char* name) {
    char path[MAX_PATH];
    const DWORD length = GetFullPathNameA(name, sizeof(path), path, nullptr);
    return length > 0 && length < sizeof(path) ? std::string(path, length) : std::string(name);
}

// True when an open for writing meets a file with the read-only attribute. Windows
// refuses such an open; Wine run by the superuser lets it through, so the host checks.
bool WritesToReadOnlyFile(const char* name, const char* mode) {
    if (!OpensForWriting(mode)) return false;
    const DWORD attributes = GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// Cuts a closed file down to its first keptBytes bytes, where it holds more.
void KeepOnlyFirstBytes(const LosingFile& losing) {
    const HANDLE handle = CreateFileA(losing.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER size{};
    const LONG kept = losing.keptBytes < 0 ? 0 : losing.keptBytes;
    if (GetFileSizeEx(handle, &size) && size.QuadPart > kept &&
        SetFilePointer(handle, kept, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER) {
        SetEndOfFile(handle);
    }
    CloseHandle(handle);
}

}  // namespace

namespace tarnok {
uint32_t OpenFileCount() { return static_cast<uint32_t>(g_open.files.size()); }
}  // namespace tarnok

extern "C" {

char* __attribute__((stdcall)) SimHostDeleteFirstChar(char* text) {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostDeleteFirstChar, 0, text);
    if (tarnok::RecordOnly() || text == nullptr || text[0] == '\0') return text;
    memmove(text, text + 1, strlen(text));
    return text;
}

char* __attribute__((stdcall)) SimHostCopyString(char* dst, const char* src, int max) {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostCopyString, 0, dst, src, max);
    if (tarnok::RecordOnly() || dst == nullptr) return dst;
    int i = 0;
    for (; src != nullptr && i < max && src[i] != '\0'; ++i) dst[i] = src[i];
    dst[i] = '\0';
    return dst;
}

// The 64 that the module passes is the share mode (deny none).
void* __attribute__((stdcall)) SimHostFileOpen(const char* name, const char* mode, int share, int b, int c) {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostFileOpen, 0, name, mode, share, b, c);
    if (tarnok::RecordOnly() || name == nullptr || mode == nullptr) return nullptr;
    if (FaultFires(g_faults.open, name, nullptr) != 0) return nullptr;
    int32_t keptBytes = 0;
    const uint32_t loses = FaultFires(g_faults.lost, name, &keptBytes);
    // A file opened only for reading has no bytes of its own to lose.
    if (loses != 0 && !OpensForWriting(mode)) g_faults.reports[loses - 1].fate = kTarnokFaultRefused;
    if (WritesToReadOnlyFile(name, mode)) return nullptr;
    FILE* file = _fsopen(name, mode, share);
    if (file != nullptr) {
        g_open.files.insert(file);
        g_open.names[file] = name;
        if (loses != 0 && OpensForWriting(mode)) g_faults.losingFiles[file] = {FullPath(name), keptBytes};
    }
    return file;
}

int __attribute__((stdcall)) SimHostFileClose(void* file) {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostFileClose, 0, file);
    int result = 0;
    if (!tarnok::RecordOnly() && file != nullptr) {
        const bool namedFault = NamedFaultFires(g_faults.namedClose, file, nullptr);
        NoteClose(file, OpenFileName(file));
        g_open.files.erase(file);
        g_open.names.erase(file);
        result = fclose(static_cast<FILE*>(file));
        const auto losing = g_faults.losingFiles.find(file);
        if (losing != g_faults.losingFiles.end()) {
            KeepOnlyFirstBytes(losing->second);
            g_faults.losingFiles.erase(losing);
            result = 0;
        }
        if (FaultFires(g_faults.close, nullptr, nullptr) != 0 || namedFault) result = kFailedCloseResult;
    }
    tarnok::RaisePendingThrow();
    return result;
}

int __attribute__((stdcall)) SimHostFileRead(void* buffer, int size, int count, void* file) {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostFileRead, 0, buffer, size, count, file);
    if (tarnok::RecordOnly() || file == nullptr) return 0;
    return static_cast<int>(
        fread(buffer, static_cast<size_t>(size), static_cast<size_t>(count), static_cast<FILE*>(file)));
}

int __attribute__((stdcall)) SimHostFileWrite(const void* buffer, int size, int count, void* file) {
    const tarnok::ServedCall served =
        tarnok::RecordCall(tarnok::kHostFileWrite, 0, buffer, size, count, file);
    if (tarnok::RecordOnly() || file == nullptr) return 0;
    int32_t items = 0;
    if (FaultFires(g_faults.write, nullptr, &items) != 0 ||
        NamedFaultFires(g_faults.namedWrite, file, &items)) {
        if (items > count - 1) items = count - 1;
        if (items <= 0) return 0;
        count = items;
    }
    return static_cast<int>(
        fwrite(buffer, static_cast<size_t>(size), static_cast<size_t>(count), static_cast<FILE*>(file)));
}

int __attribute__((cdecl)) SimHostFilePrintF(void* file, const char* format, ...) {
    const tarnok::ServedCall served = tarnok::RecordCall(tarnok::kHostFilePrintF, 0, file, format);
    if (tarnok::RecordOnly() || file == nullptr || format == nullptr) return kFailedPrintFResult;
    if (FaultFires(g_faults.print, nullptr, nullptr) != 0 ||
        NamedFaultFires(g_faults.namedPrint, file, nullptr)) {
        return kFailedPrintFResult;
    }
    // Formatted in memory and handed to the stream in one write: the C runtime's own
    // vfprintf passes the stream one character at a time.
    char local[1024];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = vsnprintf(local, sizeof(local), format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return kFailedPrintFResult;
    }
    std::vector<char> large;
    const char* text = local;
    if (static_cast<size_t>(length) >= sizeof(local)) {
        large.resize(static_cast<size_t>(length) + 1);
        vsnprintf(large.data(), large.size(), format, again);
        text = large.data();
    }
    va_end(again);
    const size_t written = fwrite(text, 1, static_cast<size_t>(length), static_cast<FILE*>(file));
    if (written != static_cast<size_t>(length)) return kFailedPrintFResult;
    switch (g_faults.printAnswer) {
        case kTarnokPrintFZero:
            return 0;
        case kTarnokPrintFDiskBytes:
            return length + static_cast<int>(std::count(text, text + length, '\n'));
        default:
            return length;
    }
}

uint32_t TarnokFailOpenAt(const char* name, uint32_t nth) {
    return name != nullptr ? Arm(g_faults.open, nth, 0, name) : 0;
}

uint32_t TarnokShortWriteAt(uint32_t callIndex, int32_t items) {
    return Arm(g_faults.write, callIndex, items, nullptr);
}

uint32_t TarnokFailCloseAt(uint32_t callIndex) { return Arm(g_faults.close, callIndex, 0, nullptr); }

uint32_t TarnokFailPrintFAt(uint32_t callIndex) { return Arm(g_faults.print, callIndex, 0, nullptr); }

uint32_t TarnokLoseWritesAt(const char* name, uint32_t nth, int32_t keptBytes) {
    return name != nullptr ? Arm(g_faults.lost, nth, keptBytes, name) : 0;
}

uint32_t TarnokFailPrintFOfAt(const char* name, uint32_t nth) {
    return name != nullptr ? Arm(g_faults.namedPrint, nth, 0, name) : 0;
}

uint32_t TarnokShortWriteOfAt(const char* name, uint32_t nth, int32_t items) {
    return name != nullptr ? Arm(g_faults.namedWrite, nth, items, name) : 0;
}

uint32_t TarnokFailCloseOfAt(const char* name, uint32_t nth) {
    return name != nullptr ? Arm(g_faults.namedClose, nth, 0, name) : 0;
}

void TarnokClearFileFaults() { g_faults = {}; }

int TarnokFileFaultReport(uint32_t fault, TarnokFaultReport* out) {
    if (fault == 0 || fault > g_faults.reports.size() || out == nullptr) return 0;
    *out = g_faults.reports[fault - 1];
    return 1;
}
void TarnokSetPrintFAnswer(int32_t answer) { g_faults.printAnswer = answer; }

uint32_t TarnokClosedFileNameAt(uint32_t callIndex, char* buffer, uint32_t size) {
    const auto found = g_closedByCall.find(callIndex);
    TarnokCall call = {};
    if (found == g_closedByCall.end() || TarnokCallAt(callIndex, &call) != 1 ||
        call.ordinal != tarnok::kHostFileClose || call.argc < 1 ||
        call.args[0] != static_cast<uint32_t>(reinterpret_cast<uintptr_t>(found->second.file))) {
        return 0;
    }
    const std::string& name = found->second.name;
    if (buffer != nullptr && size > 0) {
        const size_t copied = name.size() < size - 1 ? name.size() : size - 1;
        memcpy(buffer, name.data(), copied);
        buffer[copied] = '\0';
    }
    return static_cast<uint32_t>(name.size());
}

}  // extern "C"
