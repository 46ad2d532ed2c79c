// The check of one export file (see file_check.h).
#include "tools/check/file_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "contracts/ean.h"
#include "contracts/export_columns.h"
#include "contracts/polish_letters.h"
#include "tools/check/export_check.h"
#include "tools/check/line_reader.h"

namespace exportcheck {

int64_t DamageCount(const std::vector<Finding>& findings) {
    int64_t count = 0;
    for (const Finding& finding : findings) {
        count += finding.severity() == Severity::kDamage && finding.kind != Kind::unreadable ? 1 : 0;
    }
    return count;
}

int64_t ExportFileResult::Problems() const { return DamageCount(findings); }

bool EanPasses(const std::string& code) {
    // A code of digits only, judged whole: after its leading zeros, 6 or more digits
    // that do not begin with 2, the last the check digit of the others.
    constexpr size_t kJudgedChars = 29;
    constexpr size_t kFewest = 6;
    const size_t size = code.size();
    if (size == 13 && code[0] != '0' && code[0] != '2') {
        // An EAN-13 without leading zeros, the most common code: its twelve digits
        // before the check digit as the words of characters 0-7 and 5-12.
        constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull;
        constexpr uint64_t kZeros = 0x3030303030303030ull;
        constexpr uint64_t kOdd = 0xFF00FF00FF00FF00ull;  // characters 1, 3, 5, 7 of a word
        constexpr uint64_t kBytes = 0x0101010101010101ull;
        uint64_t head = 0;
        uint64_t tail = 0;
        memcpy(&head, code.data(), 8);
        memcpy(&tail, code.data() + 5, 8);
        const auto digits = [&](uint64_t word) {
            return ((word & kHigh) | (((word + 0x0606060606060606ull) & kHigh) >> 4)) ==
                   0x3333333333333333ull;
        };
        if (digits(head) && digits(tail)) {
            head -= kZeros;
            tail -= kZeros;
            // Weight 3 on characters 1, 3, ..., 11; the tail's characters 3 to 6 are 8 to 11.
            const uint64_t tailMiddle = tail & 0x00FFFFFFFF000000ull;
            // (the tail's character k is the code's 5 + k: odd where k is even).
            const uint64_t triple = ((head & kOdd) + (tailMiddle & ~kOdd)) * kBytes >> 56;
            const uint64_t single = ((head & ~kOdd) + (tailMiddle & kOdd)) * kBytes >> 56;
            const uint64_t check = tail >> 56;
            return check == (10 - (3 * triple + single) % 10) % 10;
        }
    }
    if (size == 0 || size > kJudgedChars) return IsValidEan(code.c_str(), kPlainTextServices);
    // Weight 3 on the digit left of the check digit and every second one from there:
    // from the right, the digits in pairs.
    int triple = 0;
    int single = 0;
    unsigned notDigit = 0;
    size_t at = size - 1;
    for (; at >= 2; at -= 2) {
        const unsigned left = static_cast<unsigned char>(code[at - 2]) - static_cast<unsigned>('0');
        const unsigned right = static_cast<unsigned char>(code[at - 1]) - static_cast<unsigned>('0');
        notDigit |= (left > 9 ? 1u : 0u) | (right > 9 ? 1u : 0u);
        triple += static_cast<int>(right);
        single += static_cast<int>(left);
    }
    if (at == 1) {
        const unsigned digit = static_cast<unsigned char>(code[0]) - static_cast<unsigned>('0');
        notDigit |= digit > 9 ? 1u : 0u;
        triple += static_cast<int>(digit);
    }
    const unsigned check = static_cast<unsigned char>(code[size - 1]) - static_cast<unsigned>('0');
    if (notDigit != 0 || check > 9) return IsValidEan(code.c_str(), kPlainTextServices);
    size_t first = 0;
    while (first < size && code[first] == '0') ++first;
    if (size - first < kFewest || code[first] == '2') return false;
    const int sum = 3 * triple + single;
    return static_cast<int>(check) == (10 - sum % 10) % 10;
}

namespace {

// Lines read ahead at the start of a file whose first line reads with more than one
// line number: the number that the most of them continue is the first.
constexpr size_t kLinesAhead = 8;

// The UTF-8 byte-order mark.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Checks that each line's number follows the one before. A line whose number cannot
// be read counts as carrying the expected one (and as many as it holds lines).
class NumberRun {
  public:
    NumberRun(ExportFileResult* file) : file_(file) {}

    void Line(int64_t index, std::optional<int64_t> number, int64_t lines = 1) {
        if (!number) {
            if (previous_) {
                *previous_ += lines;
                previousIndex_ = index;
                file_->lastNumber = *previous_;
                if (!file_->runs.empty()) file_->runs.back().second = *previous_;
            } else {
                unnumbered_ += lines;
            }
            return;
        }
        const int64_t n = *number;
        if (!file_->firstNumber) {
            // The lines before the first number that reads carry the numbers before it.
            const int64_t first = n - unnumbered_ >= 1 ? n - unnumbered_ : n;
            file_->firstNumber = first;
            file_->runs.push_back({first, n});
            previous_ = n;
            previousIndex_ = index;
            file_->lastNumber = n;
            return;
        }
        if (previous_) {
            const int64_t p = *previous_;
            if (n == p) {
                Add(Make(findingfields::numberRepeat{.number = n, .previousLine = previousIndex_}), index);
            } else if (n > p + 1) {
                Add(Make(findingfields::numberGap{
                        .number = n, .previous = p, .missingFirst = p + 1, .missingLast = n - 1}),
                    index);
            } else if (n < p) {
                Add(Make(findingfields::numbersBack{.number = n, .previous = p}), index);
            }
        }
        if (previous_ && n == *previous_ + 1 && !file_->runs.empty()) {
            file_->runs.back().second = n;
        } else {
            file_->runs.push_back({n, n});
        }
        previous_ = n;
        previousIndex_ = index;
        file_->lastNumber = n;
    }
    // The number that continues the line before; none before the first.
    std::optional<int64_t> Expected() const {
        return previous_ ? std::optional<int64_t>(*previous_ + 1) : std::nullopt;
    }

  private:
    void Add(Finding finding, int64_t line) {
        finding.line = line;
        file_->findings.push_back(std::move(finding));
    }

    ExportFileResult* file_;
    std::optional<int64_t> previous_;
    int64_t previousIndex_ = 0;  // the line that holds previous_
    int64_t unnumbered_ = 0;     // lines before the first number
};

// Records an EAN that fails the test: damage when EanOnly is set (the module writes
// only codes that pass), otherwise one note for the file.
class EanFailures {
  public:
    explicit EanFailures(std::optional<bool> eanOnly) : eanOnly_(eanOnly) {}

    void Check(int64_t index, const std::string& ean, std::vector<Finding>* findings) {
        if (Valid(ean)) return;
        if (eanOnly_.value_or(false)) {
            findings->push_back(At(Make(findingfields::eanOnlyFails{.ean = ean}), 0, "", index));
            return;
        }
        if (failed_.size() < kMaxListedLines) failed_.push_back(index);
        ++count_;
    }

    void Note(std::vector<Finding>* findings) const {
        if (count_ == 0) return;
        std::string lines;
        for (size_t i = 0; i < failed_.size(); ++i)
            lines += (i == 0 ? "" : ", ") + std::to_string(failed_[i]);
        if (count_ > static_cast<int64_t>(failed_.size())) lines += ", ...";
        findings->push_back(Make(findingfields::eanFails{
            .lines = count_, .eanOnly = eanOnly_ ? "EanOnly is 0" : "EanOnly not known", .list = lines}));
    }

  private:
    bool Valid(const std::string& ean) const { return EanPasses(ean); }

    std::optional<bool> eanOnly_;
    std::vector<int64_t> failed_;
    int64_t count_ = 0;
};

// The length of a valid UTF-8 sequence of two to four bytes at text[at], else 0.
size_t Utf8SequenceAt(const std::string& text, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if (next < 0x80 || next > 0xBF) return 0;
    }
    return length;
}

// A byte that is a Polish letter of Windows-1250 and no Polish letter of Mazovia.
bool OnlyWindows1250Letter(unsigned char byte) {
    return codepage::FromWindows1250(byte) != nullptr && codepage::FromMazovia(byte) == nullptr;
}

// A byte that is a Polish letter of Mazovia and no Polish letter of Windows-1250.
bool OnlyMazoviaLetter(unsigned char byte) {
    return codepage::FromMazovia(byte) != nullptr && codepage::FromWindows1250(byte) == nullptr;
}

// Text of Windows-1250 with its Polish letters as Mazovia's.
std::string Windows1250ToMazovia(std::string text) {
    for (char& c : text) {
        const codepage::PolishLetter* letter = codepage::FromWindows1250(static_cast<unsigned char>(c));
        if (letter != nullptr) c = static_cast<char>(letter->mazovia);
    }
    return text;
}

// What a line's bytes hold besides printable ASCII: a byte from 0x80 up (of a code
// page's own) or a CR; read a word at a time.
struct LineBytes {
    bool high = false;
    bool cr = false;
};
LineBytes Scan(std::string_view text) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    constexpr uint64_t kCrs = 0x0D0D0D0D0D0D0D0Dull;
    const char* data = text.data();
    const size_t size = text.size();
    uint64_t high = 0;
    uint64_t cr = 0;
    size_t at = 0;
    // Sixteen bytes at a time (two words where the processor has no such registers).
    using Bytes16 = unsigned char __attribute__((vector_size(16)));
    Bytes16 high16 = {};
    Bytes16 cr16 = {};  // 0xFF where a CR is
    for (; at + 16 <= size; at += 16) {
        Bytes16 bytes;
        memcpy(&bytes, data + at, 16);
        high16 |= bytes;
        cr16 |= reinterpret_cast<Bytes16>(bytes == '\r');
    }
    uint64_t words[2];
    memcpy(words, &high16, sizeof(words));
    high |= words[0] | words[1];
    memcpy(words, &cr16, sizeof(words));
    cr |= (words[0] | words[1]) & kHighBits;
    for (; at + 8 <= size; at += 8) {
        uint64_t word = 0;
        memcpy(&word, data + at, 8);
        high |= word;
        const uint64_t crs = word ^ kCrs;  // a zero byte where a CR is
        cr |= (crs - kOnes) & ~crs & kHighBits;
    }
    for (; at < size; ++at) {
        high |= static_cast<unsigned char>(data[at]);
        cr |= data[at] == '\r' ? 1 : 0;
    }
    return {(high & kHighBits) != 0, cr != 0};
}

// The file's code page, judged over all its lines: UTF-8 sequences, and the Polish
// letters that only Windows-1250 or only Mazovia has (four bytes are letters of both).
class CodePage {
  public:
    // Looks at a line's bytes; a UTF-8 sequence is put back as the one byte that the
    // module wrote (the Mazovia letter, else '?'), so that the columns line up.
    // A line is taken for UTF-8 only where every byte from 0x80 up is in a sequence:
    // text of a one-byte code page can hold a pair that happens to be one.
    void Line(int64_t index, std::string* text) {
        bool utf8 = false;
        bool windows = false;
        bool shared = false;
        bool allSequences = true;
        for (size_t at = 0; at < text->size() && allSequences; ++at) {
            if (static_cast<unsigned char>((*text)[at]) < 0x80) continue;
            const size_t length = Utf8SequenceAt(*text, at);
            allSequences = length > 0;
            at += length > 0 ? length - 1 : 0;
        }
        for (size_t at = 0; at < text->size(); ++at) {
            const unsigned char byte = static_cast<unsigned char>((*text)[at]);
            if (byte < 0x80) continue;
            if (const size_t length = allSequences ? Utf8SequenceAt(*text, at) : 0; length > 0) {
                if (!utf8 && utf8Lines_ == 0) utf8First_ = {index, static_cast<int64_t>(at + 1)};
                utf8 = true;
                (*text)[at] = MazoviaOf(text->substr(at, length));
                text->erase(at + 1, length - 1);
                continue;
            }
            if (OnlyMazoviaLetter(byte)) ++mazoviaLetters_;
            if (OnlyWindows1250Letter(byte)) {
                if (!windows && windowsLines_ == 0) windowsFirst_ = {index, static_cast<int64_t>(at + 1)};
                windows = true;
            } else if (codepage::FromWindows1250(byte) != nullptr && codepage::FromMazovia(byte) != nullptr) {
                if (!shared && sharedLines_ == 0) sharedFirst_ = {index, static_cast<int64_t>(at + 1)};
                shared = true;
            }
        }
        utf8Lines_ += utf8 ? 1 : 0;
        windowsLines_ += windows ? 1 : 0;
        sharedLines_ += shared ? 1 : 0;
    }

    // Where the file's letters are only those that both code pages have, its JBA number
    // tells: Windows-1250 where it is Velmora.dat's JBA number in Windows-1250 letters.
    void DecideShared(const std::optional<std::string>& jba, const std::string& optionsJba) {
        sharedWindows_ = utf8Lines_ == 0 && windowsLines_ == 0 && mazoviaLetters_ == 0 && sharedLines_ > 0 &&
                         jba && !optionsJba.empty() && *jba != optionsJba &&
                         Windows1250ToMazovia(*jba) == optionsJba;
    }

    // The file is in Windows-1250: its Polish letters are not the host's.
    bool Windows1250() const {
        return (utf8Lines_ == 0 && windowsLines_ > 0 && mazoviaLetters_ == 0) || sharedWindows_;
    }

    void Finish(std::vector<Finding>* findings) const {
        if (utf8Lines_ > 0) {
            findings->push_back(At(Make(findingfields::utf8Text{.lines = utf8Lines_}), 0, "",
                                   utf8First_.first, utf8First_.second));
        } else if (sharedWindows_) {
            findings->push_back(At(Make(findingfields::windows1250Text{.lines = sharedLines_}), 0, "",
                                   sharedFirst_.first, sharedFirst_.second));
        } else if (Windows1250()) {
            findings->push_back(At(Make(findingfields::windows1250Text{.lines = windowsLines_}), 0, "",
                                   windowsFirst_.first, windowsFirst_.second));
        }
    }

  private:
    static char MazoviaOf(const std::string& sequence) {
        for (const codepage::PolishLetter& letter : codepage::kPolishLetters) {
            if (sequence == letter.utf8) return static_cast<char>(letter.mazovia);
        }
        return '?';
    }

    int64_t utf8Lines_ = 0;
    int64_t windowsLines_ = 0;
    int64_t mazoviaLetters_ = 0;
    int64_t sharedLines_ = 0;  // lines with letters of both code pages
    bool sharedWindows_ = false;
    std::pair<int64_t, int64_t> utf8First_;
    std::pair<int64_t, int64_t> windowsFirst_;
    std::pair<int64_t, int64_t> sharedFirst_;
};

// The JBA number column without its fill, into `out`.
void WithoutFill(const std::string& text, std::string* out) {
    size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    out->assign(text, 0, end);
}

// One JBA number on every line of the file.
class JbaLines {
  public:
    void Line(int64_t index, const std::string& jba, ExportFileResult* file) {
        if (!file->jbaNumber) {
            file->jbaNumber = jba;
            return;
        }
        if (jba == *file->jbaNumber) return;
        if (lines_++ == 0) {
            firstLine_ = index;
            first_ = jba;
        }
    }
    void Finish(ExportFileResult* file) const {
        if (lines_ == 0) return;
        file->findings.push_back(
            At(Make(findingfields::jbaLines{.jbaNumber = first_, .first = *file->jbaNumber, .lines = lines_}),
               0, "", firstLine_));
    }

  private:
    int64_t lines_ = 0;
    int64_t firstLine_ = 0;
    std::string first_;
};

// A line prepared for reading: false when it is not read (too long, a CR inside).
struct Prepared {
    DataLine line;
    bool readable = false;
    int64_t lines = 1;  // the lines it counts for in the numbering
};

// What every file's check does around the reading of its lines: the line reader, the
// code page, the lines that are not read, and the look-ahead at the start.
class FileReading {
  public:
    FileReading(FILE* in, const FileContext& context, ExportFileResult* file)
        : reader_(in, &file->findings), file_(file), numbers_(file), optionsJba_(context.jbaNumber) {}

    // The next line; false at the end.
    bool Next(Prepared* out) {
        if (next_ < ahead_.size()) {
            *out = std::move(ahead_[next_++]);
            if (next_ == ahead_.size()) {
                ahead_.clear();
                next_ = 0;
            }
            return true;
        }
        return Pull(out);
    }

    // The lines after the current one, read ahead (at most kLinesAhead of them).
    const std::vector<Prepared>& Ahead() {
        while (ahead_.size() < kLinesAhead) {
            Prepared line;
            if (!Pull(&line)) break;
            line.line.Own();  // the reader reads on
            ahead_.push_back(std::move(line));
        }
        return ahead_;
    }

    void Finish() {
        file_->bytes = reader_.bytes();
        if (reader_.unreadable()) MarkUnreadable(&file_->findings, *reader_.unreadable());
        codePage_.DecideShared(file_->jbaNumber, optionsJba_);
        codePage_.Finish(&file_->findings);
        // A file in Windows-1250 is named once; its JBA number is compared with the
        // others' as the host's letters.
        if (codePage_.Windows1250()) {
            if (file_->jbaNumber) *file_->jbaNumber = Windows1250ToMazovia(*file_->jbaNumber);
            for (DocumentPlace& document : file_->documents) {
                document.jbaNumber = Windows1250ToMazovia(document.jbaNumber);
            }
        }
    }

    NumberRun& numbers() { return numbers_; }

  private:
    bool Pull(Prepared* out) {
        if (!reader_.Next(&out->line)) return false;
        DataLine& line = out->line;
        ++file_->dataLines;
        out->readable = false;
        out->lines = 1;
        if (line.length > kMaxLineChars) {
            Add(Make(findingfields::lineTooLong{.length = static_cast<int64_t>(line.length),
                                                .limit = static_cast<int64_t>(kMaxLineChars)}),
                line.index);
            return true;
        }
        if (line.index == 1 && line.Text().substr(0, 3) == kByteOrderMark) {
            Add(Make(findingfields::byteOrderMark{}), 1, 1);
            line.Own().erase(0, 3);
        }
        const LineBytes bytes = Scan(line.Text());
        if (bytes.high) codePage_.Line(line.index, &line.Own());
        const std::string_view text = line.Text();
        if (const size_t cr = bytes.cr ? text.find('\r') : std::string::npos; cr != std::string::npos) {
            Add(Make(findingfields::bareCr{}), line.index, static_cast<int64_t>(cr + 1));
            // CRs at the end of the text belong to its line end: the line is whole. CRs
            // inside join lines, as many as there are pieces of text between them.
            const size_t end = text.find_last_not_of('\r');
            if (end == std::string::npos || text.find('\r') > end) {
                line.Own().resize(end == std::string::npos ? 0 : end + 1);
                out->readable = true;
                return true;
            }
            int64_t pieces = 0;
            for (size_t at = 0; at <= end;) {
                const size_t next = std::min(text.find('\r', at), end + 1);
                pieces += next > at ? 1 : 0;
                at = next + 1;
            }
            out->lines = pieces;
            return true;
        }
        out->readable = true;
        return true;
    }

    void Add(Finding finding, int64_t line, int64_t column = 0) {
        file_->findings.push_back(At(std::move(finding), 0, "", line, column));
    }

    LineReader reader_;
    ExportFileResult* file_;
    NumberRun numbers_;
    CodePage codePage_;
    std::string optionsJba_;
    std::vector<Prepared> ahead_;
    size_t next_ = 0;
};

// A reading of a line at a number: its JBA number without the fill, where the line
// reads with that number.
using JbaAt = std::optional<std::string>;

// The JBA number of a line that was read (`read`), where it read at `number`.
template <typename Line>
JbaAt JbaOfReading(bool read, const Line& line, int64_t number) {
    if (!read || line.lineNumber != number) return std::nullopt;
    std::string bare;
    WithoutFill(line.jbaNumber, &bare);
    return bare;
}

// What tells the readings of a file's first line apart, in this order: the lines
// after it that continue it, those of them with its JBA number, and its JBA number
// against the other file's and then Velmora.dat's, and last the number that continues
// the shop's deliveries before, where that is known.
struct FirstScore {
    int continuing = 0;
    int sameJba = 0;
    bool otherFile = false;
    bool options = false;
    bool history = false;  // it continues the shop's deliveries before

    auto operator<=>(const FirstScore&) const = default;
};

// The number that a file's first line carries where it reads with more than one: the
// one whose reading scores best, the narrowest of those that tie. `readings` gives
// the numbers a line reads with, `jbaAt` its JBA number at one of them. Sets `open`
// where the best ties with another: what was not known could have decided.
template <typename Readings, typename JbaAtNumber>
std::optional<int64_t> FirstNumber(const Prepared& first, FileReading* reading, const FileContext& context,
                                   Readings readings, JbaAtNumber jbaAt, bool* open) {
    std::vector<int64_t> candidates;
    if (!readings(first.line.ownText, &candidates) || candidates.size() < 2) return std::nullopt;
    const std::vector<Prepared>& ahead = reading->Ahead();
    std::optional<int64_t> best;
    std::vector<FirstScore> scores;
    FirstScore bestScore{-1, -1, false, false, false};
    for (int64_t candidate : candidates) {
        FirstScore score;
        const JbaAt jba = jbaAt(first.line.ownText, candidate);
        int64_t expected = candidate + first.lines;
        std::vector<int64_t> found;
        for (const Prepared& line : ahead) {
            found.clear();
            if (line.readable && readings(line.line.ownText, &found)) {
                if (std::find(found.begin(), found.end(), expected) == found.end()) break;
                ++score.continuing;
                if (jba && jbaAt(line.line.ownText, expected) == jba) ++score.sameJba;
            }
            expected += line.lines;
        }
        score.otherFile = jba && !context.otherJbaNumber.empty() && *jba == context.otherJbaNumber;
        score.options = jba && !context.jbaNumber.empty() && *jba == context.jbaNumber;
        score.history = candidate == context.firstNumber;
        scores.push_back(score);
        if (score > bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    *open = std::count(scores.begin(), scores.end(), bestScore) > 1;
    return best;
}

// Reads the file's lines: `readings` gives every number a line reads with, `jbaAt`
// the JBA number a line reads with at a number, `read` reads one line with the
// number expected for it.
template <typename Readings, typename JbaAtNumber, typename Read>
void ReadLines(FileReading* reading, const FileContext& context, Readings readings, JbaAtNumber jbaAt,
               Read read, ExportFileResult* file) {
    Prepared line;
    bool lookedAhead = false;
    while (reading->Next(&line)) {
        if (!line.readable) {
            reading->numbers().Line(line.line.index, std::nullopt, line.lines);
            continue;
        }
        std::optional<int64_t> expected = reading->numbers().Expected();
        if (!expected && !lookedAhead) {
            lookedAhead = true;
            line.line.Own();  // the reader reads on ahead of it
            expected = FirstNumber(line, reading, context, readings, jbaAt, &file->firstReadingOpen);
        }
        read(&line.line, expected);
    }
    reading->Finish();
}

// Sales documents: runs of consecutive lines of one date, number and JBA number.
void AddDocumentLine(int64_t index, const SalesLine& line, const std::string& jba, ExportFileResult* file) {
    if (!file->documents.empty()) {
        DocumentPlace& open = file->documents.back();
        if (open.lastLine == index - 1 && open.date == line.date && open.number == line.documentNumber &&
            open.jbaNumber == jba) {
            open.lastLine = index;
            open.lastNumber = line.lineNumber;
            return;
        }
    }
    file->documents.push_back(
        {line.date, line.documentNumber, jba, index, index, line.lineNumber, line.lineNumber});
}

// The size of the file that `in` reads, where it is a regular file; else 0.
uint64_t FileSize(FILE* in) {
#ifdef _WIN32
    struct _stat64 status;
    if (_fstat64(_fileno(in), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return 0;
#else
    struct stat status;
    if (fstat(fileno(in), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
#endif
    return status.st_size > 0 ? static_cast<uint64_t>(status.st_size) : 0;
}

// Room for the documents of a sales file of `bytes`: one per line of nominal length at
// most, up to a bound. Growing the list would copy it into fresh memory again and
// again; room that is never filled is never touched.
void ReserveDocuments(uint64_t bytes, ExportFileResult* file) {
    constexpr uint64_t kMostReserved = 1 << 16;
    const uint64_t lines = bytes / (exportfile::kSalesLineLength + 2);
    file->documents.reserve(static_cast<size_t>(std::min(lines, kMostReserved)));
}

void SortByLine(std::vector<Finding>* findings) {
    std::stable_sort(findings->begin(), findings->end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
}

}  // namespace

void CheckSalesFile(FILE* in, const FileContext& context, ExportFileResult* file) {
    ReserveDocuments(FileSize(in), file);
    FileReading reading(in, context, file);
    EanFailures eans(context.eanOnly);
    JbaLines jbas;
    SalesLine sales;
    Finding fault;
    std::string jba;
    std::string jbaColumn(1, '\n');  // the column that jba is of; no column is a line end
    std::string totalDate;
    DateTotal* dateTotal = nullptr;
    // The date and document number, and the JBA column, of the last nominal line.
    using exportfile::kSalesColumns;
    constexpr size_t kKeyAt = kSalesColumns[1].first - 1;
    constexpr size_t kKeyChars = kSalesColumns[1].width + kSalesColumns[2].width;
    constexpr size_t kJbaAt = kSalesColumns[7].first - 1;
    constexpr size_t kJbaChars = kSalesColumns[7].width;
    static_assert(kSalesColumns[2].first == kSalesColumns[1].first + kSalesColumns[1].width);
    char documentKey[kKeyChars + kJbaChars] = {};
    int64_t nominalLine = 0;
    auto readings = [&](const std::string& text, std::vector<int64_t>* numbers) {
        return ParseSalesLine(text, std::nullopt, &sales, &fault, numbers);
    };
    auto jbaAt = [&](const std::string& text, int64_t number) -> JbaAt {
        SalesLine line;
        Finding ignored;
        return JbaOfReading(ParseSalesLineInFull(text, number, &line, &ignored), line, number);
    };
    ReadLines(
        &reading, context, readings, jbaAt,
        [&](DataLine* data, const std::optional<int64_t>& expected) {
            const DataLine& line = *data;
            const bool nominal = ReadNominalSalesLine(line.Text(), &sales);
            if (!nominal && !ParseSalesLineInFull(data->Own(), expected, &sales, &fault, nullptr)) {
                file->findings.push_back(At(fault, 0, "", line.index, fault.column));
                reading.numbers().Line(line.index, std::nullopt);
                nominalLine = 0;
                return;
            }
            reading.numbers().Line(line.index, sales.lineNumber);
            eans.Check(line.index, sales.ean, &file->findings);
            // A nominal line after one of the same date, document number and JBA column
            // (the same bytes) goes on with its document.
            const char* text = line.Text().data();
            const bool sameDocument = nominal && nominalLine == line.index - 1 &&
                                      memcmp(documentKey, text + kKeyAt, kKeyChars) == 0 &&
                                      memcmp(documentKey + kKeyChars, text + kJbaAt, kJbaChars) == 0;
            if (nominal) {
                nominalLine = line.index;
                memcpy(documentKey, text + kKeyAt, kKeyChars);
                memcpy(documentKey + kKeyChars, text + kJbaAt, kJbaChars);
            } else {
                nominalLine = 0;
            }
            if (sameDocument) {
                jbas.Line(line.index, jba, file);
                DocumentPlace& open = file->documents.back();
                open.lastLine = line.index;
                open.lastNumber = sales.lineNumber;
            } else {
                if (sales.jbaNumber != jbaColumn) {
                    jbaColumn = sales.jbaNumber;
                    WithoutFill(sales.jbaNumber, &jba);
                }
                jbas.Line(line.index, jba, file);
                AddDocumentLine(line.index, sales, jba, file);
                // Lines of one date come together: its totals are looked up once for them.
                if (dateTotal == nullptr || sales.date != totalDate) {
                    if (!file->firstDate || sales.date < *file->firstDate) file->firstDate = sales.date;
                    if (!file->lastDate || sales.date > *file->lastDate) file->lastDate = sales.date;
                    totalDate = sales.date;
                    dateTotal = &file->byDate[sales.date];
                }
            }
            for (DateTotal* total : {dateTotal, &file->allDates}) {
                ++total->lines;
                total->quantity += sales.quantity;
                total->amount += sales.amount;
            }
        },
        file);
    eans.Note(&file->findings);
    jbas.Finish(file);
    SortByLine(&file->findings);
}

void CheckInventoryFile(FILE* in, const FileContext& context, ExportFileResult* file) {
    FileReading reading(in, context, file);
    EanFailures eans(context.eanOnly);
    JbaLines jbas;
    InventoryLine inventory;
    Finding fault;
    std::string jba;
    // The JBA number that the inventory line's width is read by: Velmora.dat's, else the
    // sales file's.
    const std::string& preferredJba = context.jbaNumber.empty() ? context.otherJbaNumber : context.jbaNumber;
    auto readings = [&](const std::string& text, std::vector<int64_t>* numbers) {
        return ParseInventoryLine(text, preferredJba, std::nullopt, &inventory, &fault, numbers);
    };
    auto jbaAt = [&](const std::string& text, int64_t number) -> JbaAt {
        InventoryLine line;
        Finding ignored;
        return JbaOfReading(ParseInventoryLineInFull(text, preferredJba, number, &line, &ignored), line,
                            number);
    };
    ReadLines(
        &reading, context, readings, jbaAt,
        [&](DataLine* data, const std::optional<int64_t>& expected) {
            const DataLine& line = *data;
            if (!ReadNominalInventoryLine(line.Text(), &inventory) &&
                !ParseInventoryLineInFull(data->Own(), preferredJba, expected, &inventory, &fault, nullptr)) {
                file->findings.push_back(At(fault, 0, "", line.index, fault.column));
                reading.numbers().Line(line.index, std::nullopt);
                return;
            }
            reading.numbers().Line(line.index, inventory.lineNumber);
            eans.Check(line.index, inventory.ean, &file->findings);
            if (!file->firstDate) {
                file->firstDate = inventory.date;
                file->lastDate = inventory.date;
            } else if (*file->firstDate != inventory.date) {
                // One run writes the whole file with one date.
                file->findings.push_back(At(Make(findingfields::inventoryDateChanges{
                                                .date = inventory.date, .first = *file->firstDate}),
                                            0, "", line.index));
            }
            WithoutFill(inventory.jbaNumber, &jba);
            jbas.Line(line.index, jba, file);
            EanTotal& total = file->byEan[inventory.ean];
            ++total.lines;
            total.stock += inventory.stock;
        },
        file);
    eans.Note(&file->findings);
    jbas.Finish(file);
    SortByLine(&file->findings);
}

}  // namespace exportcheck
