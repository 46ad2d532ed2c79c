// The host's string and file services, over the C runtime.
#include <share.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "tarnok_services.h"

extern "C" {

// Records each call, then does the real work through the C runtime unless record-only mode is on
// or a needed pointer is null. Files travel as void pointers that are really FILE pointers:
// SimHostFileOpen creates them, the read, write and print calls use them, and SimHostFileClose
// ends their life.
char* __attribute__((stdcall)) SimHostDeleteFirstChar(char* text) {
    tarnok::RecordCall(host::kHostDeleteFirstChar, 0, text);
    if (tarnok::RecordOnly() || text == nullptr || text[0] == '\0') return text;
    // The ranges overlap, hence memmove. The old length also covers the terminator: for "abc"
    // three bytes move, b, c and the zero.
    memmove(text, text + 1, strlen(text));
    return text;
}

// max counts characters without the terminator, so dst needs max + 1 bytes: "abcdef" with max 3
// writes "abc" and a zero in dst[3]. A null src gives an empty string.
char* __attribute__((stdcall)) SimHostCopyString(char* dst, const char* src, int max) {
    tarnok::RecordCall(host::kHostCopyString, 0, dst, src, max);
    if (tarnok::RecordOnly() || dst == nullptr) return dst;
    int i = 0;
    for (; src != nullptr && i < max && src[i] != '\0'; ++i) dst[i] = src[i];
    dst[i] = '\0';
    return dst;
}

// The 64 that the module passes is the share mode (deny none).
void* __attribute__((stdcall)) SimHostFileOpen(const char* name, const char* mode, int share, int b, int c) {
    tarnok::RecordCall(host::kHostFileOpen, 0, name, mode, share, b, c);
    if (tarnok::RecordOnly() || name == nullptr || mode == nullptr) return nullptr;
    return _fsopen(name, mode, share);
}

// The pointer must not be used after this call.
int __attribute__((stdcall)) SimHostFileClose(void* file) {
    tarnok::RecordCall(host::kHostFileClose, 0, file);
    if (tarnok::RecordOnly() || file == nullptr) return 0;
    return fclose(static_cast<FILE*>(file));
}

// Counts whole items, not bytes: with size 10, count 3 and 25 bytes left the answer is 2.
int __attribute__((stdcall)) SimHostFileRead(void* buffer, int size, int count, void* file) {
    tarnok::RecordCall(host::kHostFileRead, 0, buffer, size, count, file);
    if (tarnok::RecordOnly() || file == nullptr) return 0;
    return static_cast<int>(
        fread(buffer, static_cast<size_t>(size), static_cast<size_t>(count), static_cast<FILE*>(file)));
}

int __attribute__((stdcall)) SimHostFileWrite(const void* buffer, int size, int count, void* file) {
    tarnok::RecordCall(host::kHostFileWrite, 0, buffer, size, count, file);
    if (tarnok::RecordOnly() || file == nullptr) return 0;
    return static_cast<int>(
        fwrite(buffer, static_cast<size_t>(size), static_cast<size_t>(count), static_cast<FILE*>(file)));
}

// Must be cdecl, since only the caller knows how many arguments to remove. The variable arguments
// are not recorded.
int __attribute__((cdecl)) SimHostFilePrintF(void* file, const char* format, ...) {
    tarnok::RecordCall(host::kHostFilePrintF, 0, file, format);
    if (tarnok::RecordOnly() || file == nullptr || format == nullptr) return -1;
    va_list args;
    va_start(args, format);
    const int written = vfprintf(static_cast<FILE*>(file), format, args);
    va_end(args);
    return written;
}

}  // extern "C"
