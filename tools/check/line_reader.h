// velmora-check's line reader: an export file's data lines from a stream, one at a
// time, with what its line ends and its END show. It keeps one chunk of the file and
// the current line; a line's text is reused from line to line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/check/findings.h"

namespace exportcheck {

// Longest line the checker reads: longer than any line the module can write (a
// 255-digit document number and an EAN code of a whole record stay far below it).
inline constexpr size_t kMaxLineChars = 4096;

// A data line of an export file, its line end removed. Its text is either a view of
// the reader's chunk, valid until the reader reads on, or its own copy (Own()).
struct DataLine {
    int64_t index = 0;    // 1-based, in the file
    uint64_t length = 0;  // of the whole line
    bool last = false;    // the file's last data line

    // At most kMaxLineChars characters.
    std::string_view Text() const { return owned ? std::string_view(ownText) : view; }
    // The text as the line's own, to be changed or kept past the next line.
    std::string& Own() {
        if (!owned) {
            ownText.assign(view);
            owned = true;
        }
        return ownText;
    }

    std::string_view view;  // where !owned
    std::string ownText;    // where owned
    bool owned = false;
};

// Reads an export file's lines and checks its line ends and its END: every line ends
// with CR LF, and the file's last three bytes are E N D. Its findings have no file
// yet; a file whose line ends are all LF gives one finding, not one per line.
class LineReader {
  public:
    LineReader(FILE* file, std::vector<Finding>* findings);

    // The next data line; false at the end, or where the file cannot be read on
    // (unreadable() then says why).
    bool Next(DataLine* line);

    const std::optional<std::string>& unreadable() const { return unreadable_; }
    uint64_t bytes() const { return bytes_; }

  private:
    // One line as read: its text up to the bound (a view of the chunk where the line
    // is whole in it), its length and its last characters.
    struct Raw {
        std::string text;
        std::string_view view;
        bool inChunk = false;  // its text is view
        uint64_t length = 0;
        char tail[4] = {0, 0, 0, 0};  // the last (up to) four characters, the last one at tail[3]
        bool lineEnd = false;

        void Clear();
        void Append(const char* data, size_t count);
        void DropLast(size_t count);
        std::string_view Text() const { return inChunk ? view : std::string_view(text); }
        bool IsEnd() const;
        bool EndsWithEnd() const;
    };

    bool ReadRaw();
    void Add(Finding finding, int64_t line);
    void LineEndWithoutCr(int64_t line);
    void CrLfSeen();
    void EndNotLast();
    bool Last(DataLine* line);
    void Deliver(DataLine* line, bool last);

    FILE* file_;
    std::vector<Finding>* findings_;
    std::unique_ptr<char[]> buffer_;
    Raw raw_;
    size_t filled_ = 0;
    size_t at_ = 0;
    size_t nulAt_ = 0;  // the chunk's first NUL byte; filled_ where it has none
    uint64_t bytes_ = 0;
    int64_t index_ = 0;
    int64_t endLine_ = 0;        // the last line that read END and had a line end after it
    int64_t emptyAfterEnd_ = 0;  // empty lines since that END
    int64_t lfOnlyLines_ = 0;    // line ends without CR from the first line on, none with CR yet
    bool crLfSeen_ = false;
    bool done_ = false;
    std::optional<std::string> unreadable_;
};

}  // namespace exportcheck
