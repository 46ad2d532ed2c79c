// The runner's scenario room, its files: a scenario, its host data and a shop's
// Velmora.dat are read by their paths as the user typed them, in UTF-8, through the
// platform's wide file API, so that no letter of a path is lost.
#include <windows.h>

#include <algorithm>
#include <iterator>

#include "tools/runner/scenario.h"

namespace runner {

std::wstring Wide(const std::string& utf8) {
    // The first call only measures. The size is passed explicitly, so the length counts no closing
    // null, and an empty string gives 0 and comes back empty.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string Utf8(const std::wstring& wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr,
                        nullptr);
    return utf8;
}

std::string LastErrorText() {
    // Read before any other call, which could replace the thread's last error.
    const DWORD error = GetLastError();
    wchar_t text[256] = {};
    // No arguments are passed, so inserts such as %1 must stay unexpanded. On failure the zeroed
    // buffer stays empty and the number is given instead, as "error 5".
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                   static_cast<DWORD>(std::size(text)), nullptr);
    std::string why = Utf8(text);
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == '.')) why.pop_back();
    return why.empty() ? "error " + std::to_string(error) : why;
}

std::optional<std::string> ReadFileBytes(const std::string& path, uint64_t most, std::string* reason) {
    // Sharing for writing lets a file be read while another handle has it open for writing.
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (reason != nullptr) *reason = LastErrorText();
        return std::nullopt;
    }
    LARGE_INTEGER size{};
    // A device or an unknown size counts as 0 bytes: the loop is skipped and the result is an
    // empty string, not nullopt.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) size.QuadPart = 0;
    std::string bytes;
    uint64_t left = std::min<uint64_t>(static_cast<uint64_t>(size.QuadPart), most);
    char buffer[65536];
    DWORD got = 0;
    // With 100000 bytes on the disk and `most` 70000, the reads take 65536 and then 4464. A file
    // that shrank meanwhile ends the loop at a read of 0 bytes.
    while (
        left > 0 &&
        ReadFile(file, buffer, static_cast<DWORD>(std::min<uint64_t>(left, sizeof(buffer))), &got, nullptr) &&
        got > 0) {
        bytes.append(buffer, got);
        left -= got;
    }
    CloseHandle(file);
    return bytes;
}

std::string BesideScenario(const std::string& scenarioFile, const std::string& path) {
    const bool rooted = !path.empty() && (path[0] == '\\' || path[0] == '/');
    const bool drive = path.size() >= 2 && path[1] == ':';
    if (rooted || drive) return path;
    // The separator is kept: "a\b.json" with "x.dat" gives "a\x.dat". A scenario named without a
    // folder leaves the path as it is.
    const size_t slash = scenarioFile.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : scenarioFile.substr(0, slash + 1)) + path;
}

}  // namespace runner
