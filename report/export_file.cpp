// The export files' shared part (see export_file.h).
#include "report/export_file.h"

#include <direct.h>

#include <cstdio>
#include <cstring>

#include "report/disk_file.h"
#include "report/export_lines.h"
#include "report/host_file.h"
#include "report/options_file.h"
#include "report/run_cleanup.h"

namespace exportfile {

namespace {

// The highest running number: a counter that holds it numbers no further line, which
// would otherwise carry a number below those already delivered.
constexpr int32_t kLastLineNumber = INT32_MAX;

// The bytes of END on the disk: no line end follows it.
constexpr uint32_t kEndBytes = sizeof(kEndLine) - 1;
// A line end on the disk of a text-mode file.
constexpr char kLineEnd[] = "\r\n";
constexpr uint32_t kLineEndBytes = sizeof(kLineEnd) - 1;

// How much of a previous file's beginning and end is read to find its first and its
// last data line: more than the longest line the writers print from real records. A
// longer line is not read, and its file does not count.
constexpr uint32_t kPreviousLineRoom = 2048;
// The record type that begins every data line, as "%-4s" prints it.
constexpr char kRecordTypeColumn[] = "R   ";
constexpr int kRecordTypeWidth = exportfile::kSalesColumns[0].width;
static_assert(sizeof(kRecordTypeColumn) - 1 == kRecordTypeWidth &&
              kRecordTypeColumn[0] == exportfile::kRecordType[0] && exportfile::kRecordType[1] == '\0' &&
              exportfile::kInventoryColumns[0].width == kRecordTypeWidth);
// The date column YYYYMMDD, and the running number's widths: "%08d" prints 8 digits,
// or 9 or 10 without a leading zero.
constexpr int kDateWidth = exportfile::kSalesColumns[1].width;
static_assert(exportfile::kInventoryColumns[6].width == kDateWidth);
constexpr int kYearDigits = 4;
constexpr int kNumberWidth = exportfile::kSalesColumns[9].width;
static_assert(exportfile::kInventoryColumns[4].width == kNumberWidth);
constexpr int kWidestNumber = 10;
// Room for a JBA number's column (20 characters) and a year column's text.
constexpr int kJbaColumnSize = 24;
constexpr int kYearTextSize = 16;

// The characters that printf's "%d" gives for a value.
int DigitsOf(int32_t value) {
    const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    int count = value < 0 ? 2 : 1;  // the minus sign, and the last digit
    // Compared with the powers of ten rather than divided: a running number has 8 digits.
    for (uint32_t power = 10; magnitude >= power; power *= 10) {
        ++count;
        if (power == 1000000000) break;  // the tenth digit; 10^10 does not fit
    }
    return count;
}

// The bytes of a text on the disk: its characters, and a CR before each line feed. One
// pass in the module itself: the texts are short, and a call into the runtime for each
// would cost more than the pass.
uint64_t TextBytes(const char* text, uint64_t* characters) {
    uint64_t count = 0;
    uint64_t lineFeeds = 0;
    for (char c; (c = text[count]) != '\0'; ++count) lineFeeds += c == '\n' ? 1 : 0;
    *characters = count;
    return count + lineFeeds;
}

// Whether `count` characters at `text` are all decimal digits.
bool AllDigits(const char* text, int count) {
    for (int i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// Whether the characters before `end` are `expected` (of `size` characters).
bool EndsWith(const char* line, int end, const char* expected, int size) {
    return end >= size && memcmp(line + end - size, expected, static_cast<size_t>(size)) == 0;
}

// The running number of one data line of `length` characters (without its line end),
// read back from the columns around it: the JBA number's column as this run prints it
// and the year column that the line's own date gives. False unless the line reads with
// exactly one width of the number.
bool ReadLineNumber(const char* line, int length, const LineLayout& layout, const char* jbaColumn,
                    int64_t* number) {
    const int jbaLength = static_cast<int>(strlen(jbaColumn));
    if (length < kRecordTypeWidth + kDateWidth + jbaLength ||
        memcmp(line, kRecordTypeColumn, kRecordTypeWidth) != 0) {
        return false;
    }
    const char* date = layout.dateFirst ? line + kRecordTypeWidth : line + length - kDateWidth;
    if (!AllDigits(date, kDateWidth)) return false;
    int year = 0;
    for (int i = 0; i < kYearDigits; ++i) year = year * 10 + (date[i] - '0');
    char yearText[kYearTextSize];
    const int yearLength = _snprintf(yearText, sizeof(yearText), "%d", year - kYearBase);
    // Where the number ends: the line's end, or the JBA number's column before the date.
    int end = length;
    if (!layout.dateFirst) {
        end = length - kDateWidth;
        if (!EndsWith(line, end, jbaColumn, jbaLength)) return false;
        end -= jbaLength;
    }
    int readings = 0;
    for (int width = kNumberWidth; width <= kWidestNumber; ++width) {
        const int start = end - width;
        if (start < 0 || !AllDigits(line + start, width) || (width > kNumberWidth && line[start] == '0'))
            continue;
        int before = start;
        if (!EndsWith(line, before, yearText, yearLength)) continue;
        before -= yearLength;
        if (layout.dateFirst && !EndsWith(line, before, jbaColumn, jbaLength)) continue;
        int64_t value = 0;
        for (int i = start; i < end; ++i) value = value * 10 + (line[i] - '0');
        if (value > kLastLineNumber) continue;
        *number = value;
        ++readings;
    }
    return readings == 1;
}

// "Plik %s z przerwanego raportu jest kompletny (kończy się END).\n Jego pozycje %d-%d
// zostały teraz policzone: numeracja biegnie dalej."
constexpr char kPreviousFileCountedFormat[] =
    "Plik %s z przerwanego raportu jest kompletny (ko\xA4"  // ń
    "czy si\x91"                                            // ę
    " END).\n Jego pozycje %d-%d zosta\x92"                 // ł
    "y teraz policzone: numeracja biegnie dalej.";
// Room for the notice with the longer file name and two ten-digit numbers.
constexpr int kNoticeSize = 256;

}  // namespace

int StopForMissingTable() {
    HostMessageBox(kErrorCaption, kTableMissingText, kMessageFlags);
    return kWriterStopped;
}

CountedText CountText(const char* text) {
    uint64_t characters = 0;
    const uint64_t onDisk = TextBytes(text, &characters);
    return {text, static_cast<int32_t>(characters), static_cast<int32_t>(onDisk)};
}

void ReadLineShape(const char* format, LineShape* shape) {
    shape->count = 0;
    shape->textBytes = 0;
    for (const char* at = format; *at != '\0'; ++at) {
        if (*at != '%') {
            shape->textBytes += *at == '\n' ? 2 : 1;
            continue;
        }
        ++at;
        while (*at == '-' || *at == '0') ++at;
        uint32_t width = 0;
        for (; *at >= '0' && *at <= '9'; ++at) width = width * 10 + static_cast<uint32_t>(*at - '0');
        if (*at == '%') {
            ++shape->textBytes;
            continue;
        }
        if (*at == '\0' || shape->count == LineShape::kMostConversions) {
            shape->count = -1;
            return;
        }
        shape->types[shape->count] = *at;
        shape->widths[shape->count] = width;
        ++shape->count;
    }
}

// Every line of a file passes here: a value's count and its fill are taken in 32 bits
// (a text in this 32-bit address space has fewer than 2^32 characters), only the sum in
// 64, so that a format's widths cannot overflow it.
uint64_t ShapedBytes(const LineShape& shape, const PrintValue* values, int count) {
    if (shape.count < 0 || shape.count > count) return kUnknownBytes;
    uint64_t bytes = shape.textBytes;
    for (int i = 0; i < shape.count; ++i) {
        const PrintValue& value = values[i];
        uint32_t characters = 0;
        uint32_t onDisk = 0;
        if (shape.types[i] == 's' && value.characters >= 0) {
            characters = static_cast<uint32_t>(value.characters);
            onDisk = static_cast<uint32_t>(value.diskBytes);
        } else if (shape.types[i] == 's') {
            uint64_t textCharacters = 0;
            const uint64_t textBytes = TextBytes(value.text, &textCharacters);
            bytes += textBytes - textCharacters;  // the CRs
            characters = static_cast<uint32_t>(textCharacters);
            onDisk = characters;
        } else if (shape.types[i] == 'c') {
            characters = 1;
            onDisk = value.number == '\n' ? 2 : 1;
        } else {
            characters = static_cast<uint32_t>(DigitsOf(value.number));
            onDisk = characters;
        }
        bytes += onDisk;
        if (shape.widths[i] > characters) bytes += shape.widths[i] - characters;
    }
    return bytes;
}

// The previous file is read through the platform at its beginning and its end only,
// whatever its size; the host's open for "wt" that follows replaces it.
void ExportFile::CountPreviousFile(const char* name) {
    const int32_t counter = options_.*counter_;
    if (!OptionsReadWhole() || counter < 0) return;
    diskfile::DiskFile file(name);
    const uint64_t size = file.size();
    if (size < kLineEndBytes + kEndBytes) return;
    // A read that fails leaves zeros, which read as no finished file.
    char head[kPreviousLineRoom] = {};
    char tail[kPreviousLineRoom] = {};
    const uint32_t headSize = size < sizeof(head) ? static_cast<uint32_t>(size) : sizeof(head);
    const uint32_t tailSize = headSize;
    file.ReadAt(0, head, headSize);
    file.ReadAt(size - tailSize, tail, tailSize);
    // The file ends with a line end and END.
    const int tailEnd = static_cast<int>(tailSize - kEndBytes - kLineEndBytes);
    if (memcmp(tail + tailEnd, "\r\nEND", kLineEndBytes + kEndBytes) != 0) return;
    // The last data line: after the line end before it, which lies in the tail, or the
    // file's beginning when the tail holds the whole file.
    int lastStart = tailEnd;
    while (lastStart >= static_cast<int>(kLineEndBytes) &&
           memcmp(tail + lastStart - kLineEndBytes, kLineEnd, kLineEndBytes) != 0) {
        --lastStart;
    }
    if (lastStart < static_cast<int>(kLineEndBytes)) {
        if (tailSize != size) return;
        lastStart = 0;
    }
    // The first data line: up to the first line end of the head.
    int firstEnd = 0;
    while (firstEnd + 1 < static_cast<int>(headSize) &&
           memcmp(head + firstEnd, kLineEnd, kLineEndBytes) != 0) {
        ++firstEnd;
    }
    if (firstEnd + 1 >= static_cast<int>(headSize)) return;

    char jba[kJbaNumberSize];
    CopyJbaNumber(options_.JbaNumber, jba);
    char jbaColumn[kJbaColumnSize];
    _snprintf(jbaColumn, sizeof(jbaColumn), "%-*s", layout_.jbaWidth, jba);
    jbaColumn[sizeof(jbaColumn) - 1] = '\0';
    int64_t first = 0;
    int64_t last = 0;
    if (!ReadLineNumber(head, firstEnd, layout_, jbaColumn, &first) ||
        !ReadLineNumber(tail + lastStart, tailEnd - lastStart, layout_, jbaColumn, &last) ||
        first != static_cast<int64_t>(counter) + 1 || last < first) {
        return;
    }
    // Counted now, and saved before the open replaces the file.
    options_.*counter_ = static_cast<int32_t>(last);
    SaveReportOptions(options_);
    char notice[kNoticeSize];
    _snprintf(notice, sizeof(notice), kPreviousFileCountedFormat, name, static_cast<int>(first),
              static_cast<int>(last));
    notice[sizeof(notice) - 1] = '\0';
    HostMessageBox(kNoticeCaption, notice, kMessageFlags);
}

bool ExportFile::Open(const char* name) {
    _mkdir(kDirectory);
    name_ = name;
    CountPreviousFile(name);
    file_ = hostfile::Open(name, kFileMode);
    if (file_ == nullptr) {
        HostMessageBox(kErrorCaption, writeFailedText_, kMessageFlags);
        return false;
    }
    runcleanup::FileOpened(file_);
    if (options_.*counter_ < 0) {
        AnnounceOptionsReset();
        options_.*counter_ = 0;
    }
    counterAtOpen_ = options_.*counter_;
    return true;
}

bool ExportFile::NextLineNumber(int32_t* number) {
    if (options_.*counter_ >= kLastLineNumber) {
        failed_ = true;
        return false;
    }
    options_.*counter_ = options_.*counter_ + 1;
    *number = options_.*counter_;
    return true;
}

// A failed END or close is not the verdict: a host's runtime can fail the close after
// every byte is on the disk, and answer 0 after losing them.
void ExportFile::Close() {
    const bool everyLinePrinted = !failed_;
    if (everyLinePrinted) {
        HostFilePrintF(file_, kEndLine);
        diskBytes_ += kEndBytes;
    }
    runcleanup::FileClosing(file_);
    HostFileClose(file_);
    failed_ = !everyLinePrinted || !diskfile::HoldsExactly(name_, diskBytes_, kEndLine, kEndBytes);
}

int ExportFile::Conclude() {
    if (failed_) {
        options_.*counter_ = counterAtOpen_;
        HostMessageBox(kErrorCaption, writeFailedText_, kMessageFlags);
        return kWriterStopped;
    }
    SaveReportOptions(options_);
    return kWriterDone;
}

}  // namespace exportfile
