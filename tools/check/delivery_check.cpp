// The check of each delivery's files, read as streams, and the findings across the
// deliveries (see delivery_check.h).
#include "tools/check/delivery_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unordered_map>

#include "contracts/ean.h"
#include "contracts/export_columns.h"
#include "contracts/report_options.h"
#include "tools/check/export_check.h"

namespace exportcheck {

namespace fs = std::filesystem;

void FileFindings::Add(int64_t line, std::string text) {
    ++problemCount;
    if (problems.size() < kMaxListedProblems) problems.push_back({line, std::move(text)});
}

int64_t DeliveryResult::Problems() const {
    return options.findings.problemCount + sales.findings.problemCount + inventory.findings.problemCount;
}

bool DeliveryResult::Unreadable() const {
    return unreadable || options.unreadable || sales.unreadable || inventory.unreadable;
}

int DeliveryResult::Status() const {
    if (Unreadable()) return kCheckUnreadable;
    return Problems() > 0 ? kCheckDamaged : kCheckClean;
}

int64_t CheckResult::Problems() const {
    int64_t problems = 0;
    for (const DeliveryResult& delivery : deliveries) problems += delivery.Problems();
    for (const HistoryFinding& finding : history) problems += finding.severity == Severity::kDamage ? 1 : 0;
    return problems;
}

int CheckResult::Status() const {
    for (const DeliveryResult& delivery : deliveries) {
        if (delivery.Unreadable()) return kCheckUnreadable;
    }
    return Problems() > 0 ? kCheckDamaged : kCheckClean;
}

namespace {

constexpr char kOptionsFileName[] = "Velmora.dat";
// Bytes read from a file at a time.
constexpr size_t kChunkBytes = 1 << 20;

// A delivery named in a finding: its place in the order and its folder.
std::string DeliveryName(const DeliveryResult& delivery) {
    return "delivery " + std::to_string(delivery.index) + " (" + delivery.folder + ")";
}

// ---------------------------------------------------------------------------------
// Reading a file line by line

// A data line of an export file, its line end removed.
struct DataLine {
    int64_t index = 0;    // 1-based, in the file
    std::string text;     // at most kMaxLineChars characters
    uint64_t length = 0;  // of the whole line
};

// Reads an export file's lines from a stream and checks its line ends and its END:
// every line ends with CR LF, and the file's last three bytes are E N D.
class LineReader {
  public:
    LineReader(FILE* file, FileFindings* findings)
        : file_(file), findings_(findings), buffer_(new char[kChunkBytes]) {}

    // The next data line; false at the end, or where the file cannot be read on
    // (unreadable() then says why).
    bool Next(DataLine* line) {
        while (!done_) {
            Raw raw;
            if (!ReadRaw(&raw)) {
                done_ = true;
                return false;
            }
            if (raw.lineEnd) {
                ++index_;
                const bool crLf = raw.length > 0 && raw.tail.back() == '\r';
                if (crLf) raw.DropLast(1);
                const bool end = raw.IsEnd();
                // An END with a line end after it is reported as such, whatever the line end.
                if (!crLf && !end)
                    findings_->Add(index_, "line " + std::to_string(index_) + ": ends with LF without CR");
                if (end) {
                    endLine_ = index_;
                    continue;
                }
                EndNotLast();
                Deliver(raw, line);
                return true;
            }
            done_ = true;
            return Last(&raw, line);
        }
        return false;
    }

    const std::optional<std::string>& unreadable() const { return unreadable_; }
    uint64_t bytes() const { return bytes_; }

  private:
    // One line as read: its text up to the bound, its length and its last characters.
    struct Raw {
        std::string text;
        uint64_t length = 0;
        std::string tail;  // the last (up to) four characters
        bool lineEnd = false;

        void Append(const char* data, size_t count) {
            if (text.size() < kMaxLineChars) text.append(data, std::min(count, kMaxLineChars - text.size()));
            length += count;
            tail.append(data + (count > 4 ? count - 4 : 0), std::min<size_t>(count, 4));
            if (tail.size() > 4) tail.erase(0, tail.size() - 4);
        }
        void DropLast(size_t count) {
            length -= count;
            if (text.size() > length) text.resize(static_cast<size_t>(length));
            tail.resize(tail.size() - count);
        }
        bool IsEnd() const { return length == 3 && text == exportfile::kEndLine; }
        bool EndsWithEnd() const {
            return length > 3 && tail.size() >= 3 &&
                   tail.compare(tail.size() - 3, 3, exportfile::kEndLine) == 0;
        }
    };

    // Reads up to the next LF (lineEnd) or to the end of the file.
    bool ReadRaw(Raw* raw) {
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
            }
            const char* from = buffer_.get() + at_;
            const size_t available = filled_ - at_;
            const void* lf = memchr(from, '\n', available);
            const size_t count =
                lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - from) : available;
            if (const void* nul = memchr(from, '\0', count); nul != nullptr) {
                const uint64_t column =
                    raw->length + static_cast<uint64_t>(static_cast<const char*>(nul) - from) + 1;
                unreadable_ = "line " + std::to_string(index_ + 1) + ", column " + std::to_string(column) +
                              ": a NUL byte, which no export line holds (a binary file?)";
                return false;
            }
            raw->Append(from, count);
            at_ += count;
            if (lf != nullptr) {
                ++at_;
                raw->lineEnd = true;
                return true;
            }
        }
    }

    // An END that had a line end after it, followed by more.
    void EndNotLast() {
        if (endLine_ == 0) return;
        findings_->Add(endLine_, "line " + std::to_string(endLine_) + ": END is not the last line");
        endLine_ = 0;
    }

    // What follows the last line end.
    bool Last(Raw* last, DataLine* line) {
        if (last->IsEnd()) {
            EndNotLast();
            return false;
        }
        const bool endCr = last->length == 4 && last->text == std::string(exportfile::kEndLine) + "\r";
        if (last->length == 0 || endCr) {
            if (endLine_ != 0 || endCr) {
                findings_->Add(0, "END is followed by a line end; the file must end with the bytes E N D");
            } else if (bytes_ == 0) {
                findings_->Add(0, "the file is empty: END missing");
            } else {
                findings_->Add(
                    0, "END missing: the file ends after the line end of line " + std::to_string(index_));
            }
            return false;
        }
        EndNotLast();
        ++index_;
        const std::string label = "line " + std::to_string(index_) + ": ";
        if (last->EndsWithEnd()) {
            findings_->Add(index_, label + "END follows it without a line end between them");
            last->DropLast(3);
        } else {
            findings_->Add(index_, label + "has no line end, and END is missing after it");
        }
        Deliver(*last, line);
        return true;
    }

    void Deliver(const Raw& raw, DataLine* line) const {
        line->index = index_;
        line->text = raw.text;
        line->length = raw.length;
    }

    FILE* file_;
    FileFindings* findings_;
    std::unique_ptr<char[]> buffer_;
    size_t filled_ = 0;
    size_t at_ = 0;
    uint64_t bytes_ = 0;
    int64_t index_ = 0;
    int64_t endLine_ = 0;  // the last line that read END and had a line end after it
    bool done_ = false;
    std::optional<std::string> unreadable_;
};

// An open file, closed on every way out.
struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File OpenForReading(const fs::path& path) { return File(fopen(path.string().c_str(), "rb")); }

// ---------------------------------------------------------------------------------
// The running numbers of one file

// Checks that each line's number follows the one before. A line whose number cannot
// be read counts as carrying the expected one.
class NumberRun {
  public:
    void Line(int64_t index, std::optional<int64_t> number, ExportFileResult* file) {
        if (!number) {
            if (previous_) ++*previous_;
            return;
        }
        const int64_t n = *number;
        if (!file->firstNumber) file->firstNumber = n;
        if (previous_) {
            const std::string label = "line " + std::to_string(index) + ": number " + NumberText(n);
            const int64_t p = *previous_;
            if (n == p) {
                file->findings.Add(index,
                                   label + " repeats the number of line " + std::to_string(previousIndex_));
            } else if (n == p + 2) {
                file->findings.Add(
                    index, label + " follows " + NumberText(p) + ": " + NumberText(p + 1) + " is missing");
            } else if (n > p + 2) {
                file->findings.Add(index, label + " follows " + NumberText(p) + ": " + NumberText(p + 1) +
                                              " to " + NumberText(n - 1) + " are missing");
            } else if (n < p) {
                file->findings.Add(index, label + " follows " + NumberText(p) + ": the numbers go back");
            }
        }
        previous_ = n;
        previousIndex_ = index;
        file->lastNumber = n;
    }
    // The number that continues the line before; none before the first.
    std::optional<int64_t> Expected() const {
        return previous_ ? std::optional<int64_t>(*previous_ + 1) : std::nullopt;
    }

  private:
    std::optional<int64_t> previous_;
    int64_t previousIndex_ = 0;
};

// Records an EAN that fails the test: damage when EanOnly is set (the module writes
// only codes that pass), otherwise a note.
class EanFailures {
  public:
    explicit EanFailures(std::optional<bool> eanOnly) : eanOnly_(eanOnly) {}

    void Check(int64_t index, const std::string& ean, FileFindings* findings) {
        if (IsValidEan(ean.c_str(), kPlainTextServices)) return;
        if (eanOnly_.value_or(false)) {
            findings->Add(index, "line " + std::to_string(index) + ": EAN " + Quoted(ean) +
                                     " fails the EAN test, but EanOnly is set in Velmora.dat");
            return;
        }
        if (failed_.size() < kMaxListedLines) failed_.push_back(index);
        ++count_;
    }

    // One note for the failures that are no damage.
    void Note(FileFindings* findings) const {
        if (count_ == 0) return;
        std::string lines;
        for (size_t i = 0; i < failed_.size(); ++i)
            lines += (i == 0 ? "" : ", ") + std::to_string(failed_[i]);
        if (count_ > static_cast<int64_t>(failed_.size())) lines += ", ...";
        findings->notes.push_back(std::to_string(count_) + " line(s) with an EAN that fails the EAN test (" +
                                  (eanOnly_ ? "EanOnly is 0" : "EanOnly not known") + "): line " + lines);
    }

  private:
    std::optional<bool> eanOnly_;
    std::vector<int64_t> failed_;
    int64_t count_ = 0;
};

// The JBA number column without its fill.
std::string WithoutFill(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// ---------------------------------------------------------------------------------
// Documents across the deliveries

// Where a document was seen: its delivery and its lines there.
struct DocumentPlace {
    int delivery = 0;
    int64_t firstLine = 0;
    int64_t lastLine = 0;
    int64_t firstNumber = 0;  // 0: not read
    int64_t lastNumber = 0;
};

// A document of one delivery that an earlier delivery holds already.
struct Resent {
    std::string date;
    std::string number;
    DocumentPlace earlier;
    DocumentPlace later;
};

// Every sales document by its date and number, where it was first seen.
class DocumentIndex {
  public:
    // One run of consecutive lines of a document in a delivery.
    void Add(const std::string& date, const std::string& number, const DocumentPlace& place) {
        const auto [it, added] = seen_.try_emplace(date + "/" + number, place);
        if (added || it->second.delivery == place.delivery) return;
        resent_.push_back({date, number, it->second, place});
    }
    const std::vector<Resent>& resent() const { return resent_; }

  private:
    std::unordered_map<std::string, DocumentPlace> seen_;
    std::vector<Resent> resent_;
};

// Follows the lines of one document within a delivery.
class DocumentRun {
  public:
    DocumentRun(int delivery, DocumentIndex* index) : delivery_(delivery), index_(index) {}
    ~DocumentRun() { Flush(); }
    DocumentRun(const DocumentRun&) = delete;
    DocumentRun& operator=(const DocumentRun&) = delete;

    void Line(int64_t index, const SalesLine& line) {
        if (!open_ || line.date != date_ || line.documentNumber != number_) {
            Flush();
            open_ = true;
            date_ = line.date;
            number_ = line.documentNumber;
            place_ = {delivery_, index, index, line.lineNumber, line.lineNumber};
        }
        place_.lastLine = index;
        place_.lastNumber = line.lineNumber;
    }

    void Flush() {
        if (open_) index_->Add(date_, number_, place_);
        open_ = false;
    }

  private:
    int delivery_;
    DocumentIndex* index_;
    bool open_ = false;
    std::string date_;
    std::string number_;
    DocumentPlace place_;
};

// ---------------------------------------------------------------------------------
// One delivery

// The files of a delivery: directly in its folder or in the folder's VELMORA folder.
struct Layout {
    fs::path folder;
    fs::path exports;    // where SALES.TXT and INVENTORY.TXT are looked for
    std::string prefix;  // their names' part below the folder
};

Layout FindLayout(const fs::path& folder) {
    std::error_code error;
    const fs::path below = folder / exportfile::kDirectory;
    if (fs::is_directory(below, error)) {
        return {folder, below, (fs::path(exportfile::kDirectory) / "").make_preferred().string()};
    }
    return {folder, folder, ""};
}

// Finds an export file; false when it is not there.
bool Locate(const Layout& layout, const char* leaf, ExportFileResult* file, fs::path* path) {
    *path = layout.exports / leaf;
    file->name = layout.prefix + leaf;
    std::error_code error;
    const fs::file_status status = fs::status(*path, error);
    if (!fs::exists(status)) return false;
    file->present = true;
    if (!fs::is_regular_file(status)) file->unreadable = "not a file";
    return true;
}

// Opens a located file; false (with the reason) when it cannot be opened.
File OpenExport(const fs::path& path, ExportFileResult* file) {
    if (file->unreadable) return nullptr;
    File opened = OpenForReading(path);
    if (!opened) file->unreadable = std::string("cannot be opened: ") + strerror(errno);
    return opened;
}

// The folder's Velmora.dat.
void ReadOptions(const fs::path& folder, OptionsResult* options) {
    const fs::path path = folder / kOptionsFileName;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) return;
    options->present = true;
    if (!fs::is_regular_file(status)) {
        options->unreadable = "not a file";
        return;
    }
    File file = OpenForReading(path);
    if (!file) {
        options->unreadable = std::string("cannot be opened: ") + strerror(errno);
        return;
    }
    ReportOptions record{};
    const size_t read = fread(&record, 1, sizeof(record), file.get());
    options->bytes = fs::file_size(path, error);
    if (error) options->bytes = read;
    options->complete = read == sizeof(record);
    if (options->bytes != sizeof(ReportOptions)) {
        // The module always writes the whole record and nothing else.
        options->findings.Add(0, "the file has " + std::to_string(options->bytes) +
                                     " bytes, the options record " + std::to_string(sizeof(ReportOptions)));
    }
    if (!options->complete) {
        options->findings.notes.push_back("too short for its fields: counters and EanOnly not known");
        return;
    }
    options->eanOnly = record.EanOnly;
    options->salesLineCounter = record.SalesLineCounter;
    options->inventoryLineCounter = record.InventoryLineCounter;
    options->jbaNumber.assign(record.JbaNumber, static_cast<size_t>(JbaNumberLength(record)));
}

std::optional<bool> EanOnly(const OptionsResult& options) {
    if (!options.complete) return std::nullopt;
    return options.eanOnly != 0;
}

// A line longer than any the module writes: named, not read, its number counted as
// the expected one.
bool TooLong(const DataLine& line, NumberRun* numbers, ExportFileResult* file) {
    if (line.length <= kMaxLineChars) return false;
    file->findings.Add(line.index, "line " + std::to_string(line.index) + ": is " +
                                       std::to_string(line.length) +
                                       " characters long; no line of the module is longer than " +
                                       std::to_string(kMaxLineChars) + ": not read");
    numbers->Line(line.index, std::nullopt, file);
    return true;
}

// Reads SALES.TXT line by line.
void CheckSales(FILE* in, const OptionsResult& options, int delivery, DocumentIndex* documents,
                ExportFileResult* file) {
    LineReader reader(in, &file->findings);
    EanFailures eans(EanOnly(options));
    NumberRun numbers;
    DocumentRun document(delivery, documents);
    DataLine line;
    SalesLine sales;
    std::string fault;
    while (reader.Next(&line)) {
        ++file->dataLines;
        const std::string label = "line " + std::to_string(line.index) + ": ";
        if (TooLong(line, &numbers, file)) continue;
        if (!ParseSalesLine(line.text, numbers.Expected(), &sales, &fault)) {
            file->findings.Add(line.index, label + fault);
            // The line number ends the line even when the rest is damaged.
            numbers.Line(line.index, TrailingLineNumber(line.text, numbers.Expected()), file);
            continue;
        }
        numbers.Line(line.index, sales.lineNumber, file);
        eans.Check(line.index, sales.ean, &file->findings);
        document.Line(line.index, sales);
        if (!file->firstDate || sales.date < *file->firstDate) file->firstDate = sales.date;
        if (!file->lastDate || sales.date > *file->lastDate) file->lastDate = sales.date;
        if (!file->jbaNumber) file->jbaNumber = WithoutFill(sales.jbaNumber);
        for (DateTotal* total : {&file->byDate[sales.date], &file->allDates}) {
            ++total->lines;
            total->quantity += sales.quantity;
            total->amount += sales.amount;
        }
    }
    file->bytes = reader.bytes();
    if (reader.unreadable()) file->unreadable = *reader.unreadable();
    eans.Note(&file->findings);
}

// Reads INVENTORY.TXT line by line.
void CheckInventory(FILE* in, const OptionsResult& options, ExportFileResult* file) {
    LineReader reader(in, &file->findings);
    EanFailures eans(EanOnly(options));
    NumberRun numbers;
    DataLine line;
    InventoryLine inventory;
    std::string fault;
    while (reader.Next(&line)) {
        ++file->dataLines;
        const std::string label = "line " + std::to_string(line.index) + ": ";
        if (TooLong(line, &numbers, file)) continue;
        if (!ParseInventoryLine(line.text, options.jbaNumber, numbers.Expected(), &inventory, &fault)) {
            file->findings.Add(line.index, label + fault);
            numbers.Line(line.index, std::nullopt, file);
            continue;
        }
        numbers.Line(line.index, inventory.lineNumber, file);
        eans.Check(line.index, inventory.ean, &file->findings);
        if (!file->firstDate) {
            file->firstDate = inventory.date;
            file->lastDate = inventory.date;
        } else if (*file->firstDate != inventory.date) {
            // One run writes the whole file with one date.
            file->findings.Add(line.index, label + "date " + inventory.date + " differs from the " +
                                               *file->firstDate + " of the lines before");
        }
        if (!file->jbaNumber) file->jbaNumber = WithoutFill(inventory.jbaNumber);
        EanTotal& total = file->byEan[inventory.ean];
        ++total.lines;
        total.stock += inventory.stock;
    }
    file->bytes = reader.bytes();
    if (reader.unreadable()) file->unreadable = *reader.unreadable();
    eans.Note(&file->findings);
}

// The last number of a file against its counter in Velmora.dat.
void CompareCounter(const OptionsResult& options, int32_t counter, const char* counterName,
                    ExportFileResult* file) {
    if (!file->present || file->unreadable || !options.present || options.unreadable) return;
    if (!options.complete) {
        file->findings.notes.push_back(std::string("last number not compared with ") + counterName +
                                       " (Velmora.dat does not hold it)");
        return;
    }
    const std::string counterText = std::string(counterName) + " " + NumberText(counter) + " in Velmora.dat";
    if (!file->lastNumber) {
        file->findings.notes.push_back("no data line to compare with " + counterText);
    } else if (*file->lastNumber != counter) {
        file->findings.Add(0,
                           "last number " + NumberText(*file->lastNumber) + " differs from " + counterText);
    }
}

// Checks one folder; `earlier` are the deliveries before it.
DeliveryResult CheckDelivery(int index, const std::string& folder, const std::vector<DeliveryResult>& earlier,
                             DocumentIndex* documents) {
    DeliveryResult delivery;
    delivery.index = index;
    delivery.folder = folder;
    std::error_code error;
    const fs::path path(folder);
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) {
        delivery.unreadable = "no such folder";
        return delivery;
    }
    if (!fs::is_directory(status)) {
        delivery.unreadable = "not a folder";
        return delivery;
    }
    for (const DeliveryResult& other : earlier) {
        if (!other.unreadable && fs::equivalent(path, fs::path(other.folder), error)) {
            delivery.unreadable = "the same folder as " + DeliveryName(other) + ": a folder is given twice";
            return delivery;
        }
    }
    const Layout layout = FindLayout(path);
    fs::path salesPath;
    fs::path inventoryPath;
    const bool hasSales = Locate(layout, exportfile::kSalesLeafName, &delivery.sales, &salesPath);
    const bool hasInventory =
        Locate(layout, exportfile::kInventoryLeafName, &delivery.inventory, &inventoryPath);
    if (!hasSales && !hasInventory) {
        delivery.unreadable = "neither SALES.TXT nor INVENTORY.TXT, in the folder or in its VELMORA folder";
        return delivery;
    }
    ReadOptions(path, &delivery.options);
    if (!delivery.options.present) {
        delivery.notes.push_back("no Velmora.dat: the last numbers are not compared with its counters");
    }
    if (!hasSales) delivery.notes.push_back("no SALES.TXT: an inventory-only delivery");
    if (!hasInventory) delivery.notes.push_back("no INVENTORY.TXT: a sales-only delivery");
    if (hasSales) {
        if (File in = OpenExport(salesPath, &delivery.sales)) {
            CheckSales(in.get(), delivery.options, index, documents, &delivery.sales);
        }
    }
    if (hasInventory) {
        if (File in = OpenExport(inventoryPath, &delivery.inventory)) {
            CheckInventory(in.get(), delivery.options, &delivery.inventory);
        }
    }
    CompareCounter(delivery.options, delivery.options.salesLineCounter, "SalesLineCounter", &delivery.sales);
    CompareCounter(delivery.options, delivery.options.inventoryLineCounter, "InventoryLineCounter",
                   &delivery.inventory);
    return delivery;
}

// ---------------------------------------------------------------------------------
// Across the deliveries

// A file of a delivery whose numbers can be compared with the others.
struct Numbered {
    DeliveryResult* delivery;
    ExportFileResult* file;
};

HistoryFinding Finding(const char* kind, Severity severity, const std::string& file, std::string text) {
    HistoryFinding finding;
    finding.kind = kind;
    finding.severity = severity;
    finding.text = file.empty() ? std::move(text) : file + ": " + text;
    if (!file.empty()) finding.fields.push_back({"file", file});
    return finding;
}

// Pairs of deliveries (earlier, later in the order given) whose numbers go back, with
// what each file shows.
using OutOfOrder = std::map<std::pair<int, int>, std::vector<std::string>>;

// The numbers of one file continue from delivery to delivery.
void CheckContinuation(std::vector<DeliveryResult>& deliveries, ExportFileResult DeliveryResult::*member,
                       const char* leaf, std::vector<HistoryFinding>* findings, OutOfOrder* outOfOrder) {
    std::vector<Numbered> numbered;
    for (DeliveryResult& delivery : deliveries) {
        ExportFileResult& file = delivery.*member;
        if (delivery.unreadable || !file.present) continue;
        if (file.unreadable) {
            if (deliveries.size() == 1) continue;
            HistoryFinding finding =
                Finding("leftOut", Severity::kNote, leaf,
                        DeliveryName(delivery) + " cannot be read: left out of the comparisons");
            finding.fields.push_back({"delivery", delivery.index});
            findings->push_back(finding);
            continue;
        }
        if (file.firstNumber) numbered.push_back({&delivery, &file});
    }
    // Given out of order: a delivery whose numbers begin before those of the one given
    // before it. The continuation is then checked in the order of the numbers.
    for (size_t i = 1; i < numbered.size(); ++i) {
        const Numbered& before = numbered[i - 1];
        const Numbered& after = numbered[i];
        if (*after.file->firstNumber >= *before.file->firstNumber) continue;
        (*outOfOrder)[{before.delivery->index, after.delivery->index}].push_back(
            std::string(leaf) + " numbers " + NumberText(*after.file->firstNumber) + " to " +
            NumberText(*after.file->lastNumber) + ", before " + NumberText(*before.file->firstNumber) +
            " to " + NumberText(*before.file->lastNumber));
    }
    std::stable_sort(numbered.begin(), numbered.end(), [](const Numbered& a, const Numbered& b) {
        return *a.file->firstNumber < *b.file->firstNumber;
    });
    for (size_t i = 0; i < numbered.size(); ++i) {
        ExportFileResult& file = *numbered[i].file;
        const int64_t first = *file.firstNumber;
        if (i == 0) {
            file.findings.notes.insert(
                file.findings.notes.begin(),
                "the first number, " + NumberText(first) + ", continues from " + NumberText(first - 1) +
                    ", the counter of an earlier run, which " +
                    (numbered.size() == 1 ? "this file alone cannot confirm"
                                          : "these deliveries cannot confirm") +
                    (first == 1 ? " (0: a first run, or the options file was zeroed)" : ""));
            continue;
        }
        const Numbered& before = numbered[i - 1];
        const int64_t last = *before.file->lastNumber;
        if (first == last + 1) continue;
        const std::string names = DeliveryName(*numbered[i].delivery) + " begins at " + NumberText(first) +
                                  ", " + DeliveryName(*before.delivery) + " ended at " + NumberText(last);
        HistoryFinding finding;
        if (first > last + 1) {
            finding = Finding(
                "gap", Severity::kDamage, leaf,
                names + ": " + NumberText(last + 1) +
                    (first == last + 2 ? " is missing" : " to " + NumberText(first - 1) + " are missing"));
            finding.fields.push_back({"missingFirst", last + 1});
            finding.fields.push_back({"missingLast", first - 1});
        } else {
            const int64_t to = std::min(last, *file.lastNumber);
            finding =
                Finding("repeat", Severity::kDamage, leaf,
                        names + ": " + NumberText(first) +
                            (to == first ? " is used twice" : " to " + NumberText(to) + " are used twice"));
            finding.fields.push_back({"repeatedFirst", first});
            finding.fields.push_back({"repeatedLast", to});
        }
        finding.fields.push_back({"earlier", before.delivery->index});
        finding.fields.push_back({"earlierLast", last});
        finding.fields.push_back({"later", numbered[i].delivery->index});
        finding.fields.push_back({"laterFirst", first});
        findings->push_back(finding);
    }
}

// One finding for each pair of deliveries given in the wrong order.
void ReportOutOfOrder(const std::vector<DeliveryResult>& deliveries, const OutOfOrder& outOfOrder,
                      std::vector<HistoryFinding>* findings) {
    for (const auto& [pair, files] : outOfOrder) {
        const DeliveryResult& earlier = deliveries[static_cast<size_t>(pair.first - 1)];
        const DeliveryResult& later = deliveries[static_cast<size_t>(pair.second - 1)];
        std::string what;
        for (const std::string& file : files) what += (what.empty() ? "" : "; ") + file;
        HistoryFinding finding =
            Finding("outOfOrder", Severity::kWarning, "",
                    DeliveryName(later) + " was sent before " + DeliveryName(earlier) + ": " + what +
                        "; the deliveries are not given in the order they were sent");
        finding.fields.push_back({"earlier", earlier.index});
        finding.fields.push_back({"later", later.index});
        findings->push_back(finding);
    }
}

// A document's place for a finding: "lines 3 to 5 (numbers ...)".
std::string PlaceText(const DeliveryResult& delivery, const DocumentPlace& place) {
    const std::string lines = place.firstLine == place.lastLine ? "line " + std::to_string(place.firstLine)
                                                                : "lines " + std::to_string(place.firstLine) +
                                                                      " to " + std::to_string(place.lastLine);
    const std::string numbers =
        place.firstNumber == place.lastNumber
            ? "number " + NumberText(place.firstNumber)
            : "numbers " + NumberText(place.firstNumber) + " to " + NumberText(place.lastNumber);
    return DeliveryName(delivery) + " " + lines + " (" + numbers + ")";
}

void AddPlaceFields(const char* side, const DocumentPlace& place, HistoryFinding* finding) {
    const std::string s = side;
    finding->fields.push_back({s, place.delivery});
    finding->fields.push_back({s + "FirstLine", place.firstLine});
    finding->fields.push_back({s + "LastLine", place.lastLine});
    finding->fields.push_back({s + "FirstNumber", place.firstNumber});
    finding->fields.push_back({s + "LastNumber", place.lastNumber});
}

// Sales documents that a later delivery sends again.
void CheckResent(const std::vector<DeliveryResult>& deliveries, const DocumentIndex& documents,
                 std::vector<HistoryFinding>* findings) {
    for (const Resent& resent : documents.resent()) {
        const DeliveryResult& earlier = deliveries[static_cast<size_t>(resent.earlier.delivery - 1)];
        const DeliveryResult& later = deliveries[static_cast<size_t>(resent.later.delivery - 1)];
        HistoryFinding finding = Finding("resent", Severity::kDamage, exportfile::kSalesLeafName,
                                         "document " + resent.number + " of " + resent.date +
                                             " is sent again: " + PlaceText(earlier, resent.earlier) +
                                             ", and " + PlaceText(later, resent.later));
        finding.fields.push_back({"date", resent.date});
        finding.fields.push_back({"document", resent.number});
        AddPlaceFields("earlier", resent.earlier, &finding);
        AddPlaceFields("later", resent.later, &finding);
        findings->push_back(finding);
    }
}

// Sales periods (first to last document date) that overlap. Where documents are sent
// again the periods overlap too; the documents are named already, so such a pair is
// not named again.
void CheckPeriods(const std::vector<DeliveryResult>& deliveries, const DocumentIndex& documents,
                  std::vector<HistoryFinding>* findings) {
    auto resentBetween = [&](int a, int b) {
        for (const Resent& resent : documents.resent()) {
            if (resent.earlier.delivery == a && resent.later.delivery == b) return true;
        }
        return false;
    };
    for (size_t j = 0; j < deliveries.size(); ++j) {
        const ExportFileResult& later = deliveries[j].sales;
        if (!later.firstDate || later.unreadable) continue;
        for (size_t i = 0; i < j; ++i) {
            const ExportFileResult& earlier = deliveries[i].sales;
            if (!earlier.firstDate || earlier.unreadable) continue;
            if (*later.firstDate > *earlier.lastDate || *earlier.firstDate > *later.lastDate) continue;
            if (resentBetween(deliveries[i].index, deliveries[j].index)) continue;
            HistoryFinding finding =
                Finding("periodOverlap", Severity::kWarning, exportfile::kSalesLeafName,
                        "the periods overlap: " + DeliveryName(deliveries[i]) + " " + *earlier.firstDate +
                            " to " + *earlier.lastDate + ", " + DeliveryName(deliveries[j]) + " " +
                            *later.firstDate + " to " + *later.lastDate);
            finding.fields.push_back({"earlier", deliveries[i].index});
            finding.fields.push_back({"earlierFirstDate", *earlier.firstDate});
            finding.fields.push_back({"earlierLastDate", *earlier.lastDate});
            finding.fields.push_back({"later", deliveries[j].index});
            finding.fields.push_back({"laterFirstDate", *later.firstDate});
            finding.fields.push_back({"laterLastDate", *later.lastDate});
            findings->push_back(finding);
        }
    }
}

// The inventory date moves on from delivery to delivery (a pair given out of order is
// named as such already).
void CheckInventoryDates(const std::vector<DeliveryResult>& deliveries, const OutOfOrder& outOfOrder,
                         std::vector<HistoryFinding>* findings) {
    const DeliveryResult* before = nullptr;
    for (const DeliveryResult& delivery : deliveries) {
        if (!delivery.inventory.firstDate || delivery.inventory.unreadable) continue;
        if (before != nullptr) {
            const std::string& was = *before->inventory.firstDate;
            const std::string& is = *delivery.inventory.firstDate;
            if (is <= was && outOfOrder.count({before->index, delivery.index}) == 0) {
                HistoryFinding finding =
                    Finding("inventoryDate", Severity::kWarning, exportfile::kInventoryLeafName,
                            DeliveryName(delivery) + " is dated " + is +
                                (is == was ? ", the same day as " + DeliveryName(*before)
                                           : ", before " + DeliveryName(*before) + ", dated " + was));
                finding.fields.push_back({"earlier", before->index});
                finding.fields.push_back({"earlierDate", was});
                finding.fields.push_back({"later", delivery.index});
                finding.fields.push_back({"laterDate", is});
                findings->push_back(finding);
            }
        }
        before = &delivery;
    }
}

// The JBA number of a delivery: that of its lines.
std::optional<std::string> JbaOf(const DeliveryResult& delivery) {
    if (delivery.sales.jbaNumber) return delivery.sales.jbaNumber;
    return delivery.inventory.jbaNumber;
}

// A JBA number that changes from one delivery to the next.
void CheckJbaNumbers(const std::vector<DeliveryResult>& deliveries, std::vector<HistoryFinding>* findings) {
    const DeliveryResult* before = nullptr;
    for (const DeliveryResult& delivery : deliveries) {
        if (!JbaOf(delivery)) continue;
        if (before != nullptr && *JbaOf(*before) != *JbaOf(delivery)) {
            HistoryFinding finding = Finding("jbaNumber", Severity::kNote, "",
                                             "the JBA number changes from " + Quoted(*JbaOf(*before)) +
                                                 " in " + DeliveryName(*before) + " to " +
                                                 Quoted(*JbaOf(delivery)) + " in " + DeliveryName(delivery));
            finding.fields.push_back({"earlier", before->index});
            finding.fields.push_back({"earlierJbaNumber", *JbaOf(*before)});
            finding.fields.push_back({"later", delivery.index});
            finding.fields.push_back({"laterJbaNumber", *JbaOf(delivery)});
            findings->push_back(finding);
        }
        before = &delivery;
    }
}

}  // namespace

CheckResult CheckDeliveries(const std::vector<std::string>& folders) {
    CheckResult result;
    DocumentIndex documents;
    for (const std::string& folder : folders) {
        result.deliveries.push_back(CheckDelivery(static_cast<int>(result.deliveries.size()) + 1, folder,
                                                  result.deliveries, &documents));
    }
    OutOfOrder outOfOrder;
    CheckContinuation(result.deliveries, &DeliveryResult::sales, exportfile::kSalesLeafName, &result.history,
                      &outOfOrder);
    CheckContinuation(result.deliveries, &DeliveryResult::inventory, exportfile::kInventoryLeafName,
                      &result.history, &outOfOrder);
    ReportOutOfOrder(result.deliveries, outOfOrder, &result.history);
    CheckResent(result.deliveries, documents, &result.history);
    CheckPeriods(result.deliveries, documents, &result.history);
    CheckInventoryDates(result.deliveries, outOfOrder, &result.history);
    CheckJbaNumbers(result.deliveries, &result.history);
    return result;
}

}  // namespace exportcheck
