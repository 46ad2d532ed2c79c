// One export file while a writer fills it: the part that both writers share.
//
// A writer opens the file, then for each line that passes its tests takes the line's
// number and prints the line, and finally finishes the file. The file part keeps the
// running number in the options record, tracks whether every line was delivered, and
// decides from that what the finish leaves behind: "END", the file closed, and either
// the options saved or, after a failure, the counter as it was and the user told.
//
// A file that ends with END on the disk has been counted: its last number is in
// Velmora.dat, or the next run counts it before it replaces the file. A run that ends
// between the file's END and the save of Velmora.dat (the host process ended, a host
// exception at the save) leaves such a file uncounted; the next open reads it first,
// and when it is the continuation of the stored counter, the counter goes on from its
// last number, saved at once, and the user is told. It is that continuation when
//   - Velmora.dat was read whole at the start of the run (a missing one starts the
//     numbering again, as on a first run; a damaged one has been announced as reset);
//   - the file ends with a line end and END, after at least one data line;
//   - its first and its last data line read whole as lines of this writer with the
//     record's JBA number, the first carrying the stored counter + 1 and the last a
//     number above the counter.
// Any other file is replaced as it is, without a word: it was counted, or it is not
// this counter's (another JBA number, a damaged line, another shop's copy).
#pragma once

#include <cstdint>
#include <type_traits>

#include "contracts/report_options.h"
#include "framework/host_interface.h"

namespace exportfile {

// A host table that a writer reads is missing: tells the user; the writer's result.
int StopForMissingTable();

// Where a writer's data line carries the columns that find its running number.
struct LineLayout {
    // The date YYYYMMDD, whose year gives the year column: columns 5 to 12 (sales), or
    // the line's last 8 characters (inventory, after the JBA number's column).
    bool dateFirst;
    // The JBA number's column: the number left-aligned, at least this wide.
    int jbaWidth;
};

// One printf value as the byte count of a line reads it.
struct PrintValue {
    const char* text;  // %s
    int32_t number;    // %d, %c
    // A text already counted (CountedText): its characters and its bytes on the disk;
    // -1 when the count reads the text itself.
    int32_t characters = -1;
    int32_t diskBytes = 0;
};

// A %s value whose count the writer already has: the text printed, its characters and
// its bytes on the disk (a CR more for each line feed). A writer counts a text once
// for as long as it stays the same (the JBA number for the file, the date for the
// document), or takes the count that building it gave, instead of the count reading
// it again on every line.
struct CountedText {
    const char* text;
    int32_t characters;
    int32_t diskBytes;
};
// A text counted by reading it.
CountedText CountText(const char* text);
// A text of `characters` characters with no line feed, which the writer made itself.
constexpr CountedText PlainText(const char* text, int characters) { return {text, characters, characters}; }

// A line format as the byte count reads it: its conversions, in order, each with its
// minimum width, and the bytes of its own text. Only %s, %d and %c, with flag '-' or
// '0' and a width, occur in the module's formats; a format with more conversions than
// there is room for counts as none that can be printed (kUnknownBytes).
struct LineShape {
    static constexpr int kMostConversions = 16;
    char types[kMostConversions];
    uint32_t widths[kMostConversions];
    int count;
    uint64_t textBytes;  // the format's own characters on the disk
};
inline constexpr uint64_t kUnknownBytes = UINT64_MAX;
void ReadLineShape(const char* format, LineShape* shape);
// The bytes that a line of this shape printed with these values gives on the disk of a
// text-mode file: every conversion's width, the values' own characters, and one CR
// more for each line feed.
uint64_t ShapedBytes(const LineShape& shape, const PrintValue* values, int count);
inline uint64_t PrintedBytes(const char* format, const PrintValue* values, int count) {
    LineShape shape;
    ReadLineShape(format, &shape);
    return ShapedBytes(shape, values, count);
}

class ExportFile {
  public:
    // The file whose running number is options.*counter, its lines laid out as layout
    // says; writeFailedText tells the user that a write failed.
    ExportFile(ReportOptions& options, int32_t ReportOptions::*counter, const LineLayout& layout,
               const char* writeFailedText)
        : options_(options), counter_(counter), layout_(layout), writeFailedText_(writeFailedText) {}
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    // Makes the folder, counts a finished file of an interrupted run that the open
    // would replace (see above), and opens the file; false when the host could not
    // open it: the user is told that the file was not written, and the writer stops,
    // counting nothing. A negative counter, which only a damaged options file gives,
    // would number lines below 1: it starts again at 0, announced.
    bool Open(const char* name);

    // The number of the next line, counted in the record. A counter at the highest
    // number numbers no further line (the next would fall below those delivered): the
    // file then counts as failed and the answer is false.
    bool NextLineNumber(int32_t* number);

    // One line through the host's printf; false, and the file failed, when the host
    // answers that it could not write it. Only the answer's sign counts: hosts count
    // what they printed in their own ways. What the line gives on the disk is counted
    // here, from the format (read once for the file) and the values.
    template <typename... Args>
    bool PrintLine(const char* format, Args... args) {
        if (HostFilePrintF(file_, format, Printed(args)...) < 0) {
            failed_ = true;
        } else {
            if (format != shapeFormat_) {
                ReadLineShape(format, &shape_);
                shapeFormat_ = format;
            }
            const PrintValue values[] = {ValueOf(args)...};
            const uint64_t bytes = ShapedBytes(shape_, values, static_cast<int>(sizeof...(Args)));
            diskBytes_ =
                bytes == kUnknownBytes || diskBytes_ == kUnknownBytes ? kUnknownBytes : diskBytes_ + bytes;
        }
        return !failed_;
    }

    // Whether a line could not be numbered or written.
    bool failed() const { return failed_; }

    // "END" unless a line failed, and the close; then afterClose, the writer's own step
    // between the close and the outcome. The disk decides the outcome, whatever the
    // host answered to END and to the close: a file that holds every byte of its lines
    // and END is delivered, and the options are saved (kWriterDone); anything else,
    // and every file in which a line failed, puts the counter back to its value at
    // open (the lines counted since were not all delivered) and tells the user
    // (kWriterStopped). The disk is asked by reading the file: its size and its END.
    template <typename AfterClose>
    int Finish(AfterClose afterClose) {
        Close();
        afterClose();
        return Conclude();
    }
    int Finish() {
        return Finish([] {});
    }

  private:
    // What the host's printf gets for a value: a counted text's characters.
    template <typename T>
    static T Printed(T value) {
        return value;
    }
    static const char* Printed(const CountedText& value) { return value.text; }

    template <typename T>
    static PrintValue ValueOf(T value) {
        if constexpr (std::is_same_v<T, CountedText>) {
            return {value.text, 0, value.characters, value.diskBytes};
        } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
            return {value, 0};
        } else {
            static_assert(std::is_integral_v<T> && sizeof(T) <= sizeof(int32_t), "a %d or %c value");
            return {nullptr, static_cast<int32_t>(value)};
        }
    }

    void CountPreviousFile(const char* name);
    void Close();
    int Conclude();

    ReportOptions& options_;
    int32_t ReportOptions::*counter_;
    LineLayout layout_;
    const char* writeFailedText_;
    const char* name_ = nullptr;
    void* file_ = nullptr;
    uint64_t diskBytes_ = 0;             // what the lines printed so far must give on the disk
    const char* shapeFormat_ = nullptr;  // the format that shape_ was read from
    LineShape shape_ = {};
    int32_t counterAtOpen_ = 0;
    bool failed_ = false;
};

}  // namespace exportfile
