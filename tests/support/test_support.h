// Helpers shared by the tests: the simulated host's controls as small RAII pieces.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "contracts/host_codes.h"
#include "contracts/report_options.h"
#include "hostsim/control/tarnok_control.h"

namespace test {

// Hides host exports for the lifetime of the object.
class HiddenExports {
  public:
    HiddenExports(std::initializer_list<uint32_t> ordinals) : ordinals_(ordinals) {
        for (uint32_t ordinal : ordinals_) TarnokHideExport(ordinal);
    }
    ~HiddenExports() {
        for (uint32_t ordinal : ordinals_) TarnokRestoreExport(ordinal);
    }
    HiddenExports(const HiddenExports&) = delete;
    HiddenExports& operator=(const HiddenExports&) = delete;

  private:
    std::vector<uint32_t> ordinals_;
};

inline void ScriptPlatformAnswers(std::initializer_list<int32_t> answers) {
    std::vector<int32_t> list(answers);
    TarnokScriptAnswers(kTarnokPlatformBox, list.data(), static_cast<uint32_t>(list.size()));
}
inline void ScriptHostAnswers(std::initializer_list<int32_t> answers) {
    std::vector<int32_t> list(answers);
    TarnokScriptAnswers(kTarnokHostBox, list.data(), static_cast<uint32_t>(list.size()));
}

// The scripted user's step that closes the options dialog with its OK button.
inline std::string CloseWithOk() { return "close " + std::to_string(hostcode::kOkButton); }

inline std::vector<TarnokBox> Boxes() {
    std::vector<TarnokBox> boxes(TarnokBoxCount());
    for (uint32_t i = 0; i < boxes.size(); ++i) TarnokBoxAt(i, &boxes[i]);
    return boxes;
}

inline std::vector<TarnokCall> Calls() {
    std::vector<TarnokCall> calls(TarnokCallCount());
    for (uint32_t i = 0; i < calls.size(); ++i) TarnokCallAt(i, &calls[i]);
    return calls;
}

// Calls of one service, in order.
inline std::vector<TarnokCall> CallsOf(uint32_t ordinal) {
    std::vector<TarnokCall> result;
    for (const TarnokCall& call : Calls()) {
        if (call.ordinal == ordinal) result.push_back(call);
    }
    return result;
}

// A stored options record as the shops of the tests keep it: the period, the JBA number
// (each text cut to its field, zeros after it), warehouse 1 and group 2 selected, and
// the two line counters.
struct StoredRecord {
    const char* dateFrom;
    const char* dateTo;
    const char* jba;
    int32_t salesCounter;
    int32_t inventoryCounter;
};
inline ReportOptions StoredRecordOptions(const StoredRecord& stored) {
    ReportOptions options = {};
    const auto put = [](auto& field, const char* text) {
        memcpy(field, text, std::min(strlen(text), sizeof(field)));
    };
    put(options.DateFrom, stored.dateFrom);
    put(options.DateTo, stored.dateTo);
    put(options.JbaNumber, stored.jba);
    options.WarehouseSelected[1] = 1;
    options.GroupSelected[2] = 1;
    options.SalesLineCounter = stored.salesCounter;
    options.InventoryLineCounter = stored.inventoryCounter;
    return options;
}

// The bytes of an options record, as Velmora.dat holds it.
inline std::string RecordBytes(const ReportOptions& options) {
    return std::string(reinterpret_cast<const char*>(&options), sizeof(options));
}

// What FileBytes gives for a file that is not there.
inline constexpr char kMissingFile[] = "<missing>";

// A path in UTF-8 as the platform's wide file API takes it: the paths below may hold
// any letter.
inline std::wstring WidePath(const std::string& utf8) {
    std::wstring wide(utf8.size() + 1, L'\0');
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    wide.resize(length > 0 ? static_cast<size_t>(length) - 1 : 0);
    return wide;
}

// A file's bytes, or kMissingFile when there is no such file.
inline std::string FileBytes(const std::string& path) {
    FILE* file = _wfopen(WidePath(path).c_str(), L"rb");
    if (file == nullptr) return kMissingFile;
    std::string bytes;
    char buffer[65536];
    for (size_t got; (got = fread(buffer, 1, sizeof(buffer), file)) > 0;) bytes.append(buffer, got);
    fclose(file);
    return bytes;
}

// Writes the bytes as the whole file.
inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
    FILE* file = _wfopen(WidePath(path).c_str(), L"wb");
    if (file == nullptr) return;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

inline bool FileExists(const std::string& path) {
    return GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Removes a folder with everything in it; nothing when it is not there.
inline void RemoveTree(const std::string& path) {
    const std::wstring wide = WidePath(path);
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((wide + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = wide + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                std::string utf8(child.size() * 3 + 1, '\0');
                const int length = WideCharToMultiByte(CP_UTF8, 0, child.c_str(), -1, utf8.data(),
                                                       static_cast<int>(utf8.size()), nullptr, nullptr);
                utf8.resize(length > 0 ? static_cast<size_t>(length) - 1 : 0);
                RemoveTree(utf8);
            } else {
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(wide.c_str());
}

// Runs a test in an empty directory of its own (files such as Velmora.dat stay apart
// when tests run in parallel, and nothing is left from an earlier run) and goes back
// afterwards.
class ScopedWorkDir {
  public:
    explicit ScopedWorkDir(const std::string& name) {
        char previous[MAX_PATH];
        GetCurrentDirectoryA(sizeof(previous), previous);
        previous_ = previous;
        std::string folder = name;
        for (char& c : folder) {
            if (c == '/' || c == '\\' || c == ':') c = '_';
        }
        path_ = previous_ + "\\work\\" + folder;
        CreateDirectoryA((previous_ + "\\work").c_str(), nullptr);
        RemoveTree(path_);
        CreateDirectoryA(path_.c_str(), nullptr);
        SetCurrentDirectoryA(path_.c_str());
    }
    ~ScopedWorkDir() { SetCurrentDirectoryA(previous_.c_str()); }
    ScopedWorkDir(const ScopedWorkDir&) = delete;
    ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string previous_;
    std::string path_;
};

}  // namespace test

namespace test {

// For tests of the module's internals linked into this program: binds this program's
// copy of the host entry table to TARNOK.DLL once, with every export present. Defined
// in bind_core.cpp, which only the programs with the module's internals link.
void BindCoreOnce();

}  // namespace test
