// The line reader (see line_reader.h).
#include "tools/check/line_reader.h"

#include <algorithm>
#include <cstring>

#include "contracts/export_columns.h"

namespace exportcheck {

namespace {

// Bytes read from a file at a time: few enough to stay in the processor's cache
// between the copy from the system and the scan of its lines.
constexpr size_t kChunkBytes = 1 << 16;
constexpr size_t kEndChars = sizeof(exportfile::kEndLine) - 1;

}  // namespace

void LineReader::Raw::Clear() {
    text.clear();
    view = {};
    inChunk = false;
    length = 0;
    memset(tail, 0, sizeof(tail));
    lineEnd = false;
}

void LineReader::Raw::Append(const char* data, size_t count) {
    if (text.size() < kMaxLineChars) text.append(data, std::min(count, kMaxLineChars - text.size()));
    length += count;
    const size_t kept = std::min<size_t>(count, sizeof(tail));
    memmove(tail, tail + kept, sizeof(tail) - kept);
    memcpy(tail + sizeof(tail) - kept, data + count - kept, kept);
}

void LineReader::Raw::DropLast(size_t count) {
    length -= count;
    if (inChunk) {
        view.remove_suffix(count);
    } else if (text.size() > length) {
        text.resize(static_cast<size_t>(length));
    }
    memmove(tail + count, tail, sizeof(tail) - count);
    memset(tail, 0, count);
}

bool LineReader::Raw::IsEnd() const { return length == kEndChars && Text() == exportfile::kEndLine; }

bool LineReader::Raw::EndsWithEnd() const {
    return length > kEndChars &&
           memcmp(tail + sizeof(tail) - kEndChars, exportfile::kEndLine, kEndChars) == 0;
}

LineReader::LineReader(FILE* file, std::vector<Finding>* findings)
    : file_(file), findings_(findings), buffer_(new char[kChunkBytes]) {}

void LineReader::Add(Finding finding, int64_t line) {
    finding.line = line;
    findings_->push_back(std::move(finding));
}

// A line end without its CR. While no line end of the file has had one, these are
// held: a file whose line ends were all converted to LF gives one finding at its end.
void LineReader::LineEndWithoutCr(int64_t line) {
    if (!crLfSeen_ && lfOnlyLines_ == line - 1) {
        ++lfOnlyLines_;
        return;
    }
    Add(Make(findingfields::lfWithoutCr{}), line);
}

// A line end with its CR: the held line ends without one are named one by one.
void LineReader::CrLfSeen() {
    if (crLfSeen_) return;
    crLfSeen_ = true;
    for (int64_t line = 1; line <= lfOnlyLines_; ++line) Add(Make(findingfields::lfWithoutCr{}), line);
    lfOnlyLines_ = 0;
}

bool LineReader::Next(DataLine* line) {
    while (!done_) {
        raw_.Clear();
        if (!ReadRaw()) {
            done_ = true;
            return false;
        }
        if (raw_.lineEnd) {
            ++index_;
            const bool crLf = raw_.length > 0 && raw_.tail[3] == '\r';
            if (crLf) raw_.DropLast(1);
            const bool end = raw_.length == kEndChars && raw_.IsEnd();
            // Empty lines after END are more line ends after it, no data lines.
            if (raw_.length == 0 && endLine_ != 0) {
                ++emptyAfterEnd_;
                continue;
            }
            // An END with a line end after it is reported as such, whatever the line end.
            if (!end) {
                if (crLf) {
                    if (!crLfSeen_) CrLfSeen();
                } else {
                    LineEndWithoutCr(index_);
                }
            }
            if (end) {
                endLine_ = index_;
                emptyAfterEnd_ = 0;
                continue;
            }
            if (endLine_ != 0) EndNotLast();
            Deliver(line, false);
            return true;
        }
        done_ = true;
        return Last(line);
    }
    return false;
}

// Reads up to the next LF (lineEnd) or to the end of the file.
bool LineReader::ReadRaw() {
    while (true) {
        if (at_ == filled_) {
            filled_ = fread(buffer_.get(), 1, kChunkBytes, file_);
            at_ = 0;
            if (filled_ == 0) {
                if (ferror(file_)) {
                    unreadable_ = "a read error after " + std::to_string(bytes_) + " bytes";
                    return false;
                }
                return true;
            }
            bytes_ += filled_;
            const void* nul = memchr(buffer_.get(), '\0', filled_);
            nulAt_ =
                nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - buffer_.get()) : filled_;
        }
        const char* from = buffer_.get() + at_;
        const size_t available = filled_ - at_;
        const void* lf = memchr(from, '\n', available);
        const size_t count =
            lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - from) : available;
        if (nulAt_ < at_ + count) {
            const uint64_t column = raw_.length + static_cast<uint64_t>(nulAt_ - at_) + 1;
            unreadable_ = "line " + std::to_string(index_ + 1) + ", column " + std::to_string(column) +
                          ": a NUL byte, which no export line holds (a binary file?)";
            return false;
        }
        if (lf != nullptr && raw_.length == 0 && count >= sizeof(raw_.tail) && count <= kMaxLineChars) {
            // The common line, whole in the chunk: read where it is.
            raw_.view = std::string_view(from, count);
            raw_.inChunk = true;
            raw_.length = count;
            memcpy(raw_.tail, from + count - sizeof(raw_.tail), sizeof(raw_.tail));
        } else {
            raw_.Append(from, count);
        }
        at_ += count;
        if (lf != nullptr) {
            ++at_;
            raw_.lineEnd = true;
            return true;
        }
    }
}

// An END that had a line end after it, followed by more.
void LineReader::EndNotLast() {
    if (endLine_ == 0) return;
    Add(Make(findingfields::endNotLast{}), endLine_);
    endLine_ = 0;
}

// What follows the last line end.
bool LineReader::Last(DataLine* line) {
    if (!crLfSeen_ && lfOnlyLines_ > 1) {
        Add(Make(findingfields::allLf{.lines = lfOnlyLines_}), 0);
    } else if (lfOnlyLines_ == 1) {
        Add(Make(findingfields::lfWithoutCr{}), 1);
    }
    lfOnlyLines_ = 0;
    if (raw_.IsEnd()) {
        EndNotLast();
        return false;
    }
    // A CR at the very end is the first half of a line end whose LF is missing: the
    // line before it is whole, and an END before it is followed by a line end.
    if (raw_.length > 0 && raw_.tail[3] == '\r') raw_.DropLast(1);
    const bool endCr = raw_.IsEnd();
    // What the last line end leaves is no data line where it is nothing or a part of
    // END: the write of END was cut short.
    const bool endCut =
        raw_.length < kEndChars && (raw_.length == 0 || (endLine_ == 0 && index_ > 0)) &&
        raw_.Text() == std::string_view(exportfile::kEndLine, static_cast<size_t>(raw_.length));
    if (endCut || endCr) {
        if (endLine_ != 0 || endCr) {
            Add(Make(findingfields::endLineEnd{}), 0);
        } else if (bytes_ == 0) {
            Add(Make(findingfields::emptyFile{}), 0);
        } else {
            Add(Make(findingfields::endMissing{.after = index_}), 0);
        }
        return false;
    }
    EndNotLast();
    ++index_;
    if (raw_.EndsWithEnd()) {
        Add(Make(findingfields::endJoined{}), index_);
        raw_.DropLast(kEndChars);
    } else {
        Add(Make(findingfields::endMissingAfterLine{}), index_);
    }
    Deliver(line, true);
    return true;
}

void LineReader::Deliver(DataLine* line, bool last) {
    line->index = index_;
    line->owned = !raw_.inChunk;
    if (raw_.inChunk) {
        line->view = raw_.view;
    } else {
        line->ownText.swap(raw_.text);  // raw_ is cleared before the next line
    }
    line->length = raw_.length;
    line->last = last;
}

}  // namespace exportcheck
