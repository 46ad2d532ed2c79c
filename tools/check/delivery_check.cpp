// The check of each delivery's folder and files (see delivery_check.h).
#include "tools/check/delivery_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "contracts/export_columns.h"
#include "contracts/report_options.h"

namespace exportcheck {

namespace fs = std::filesystem;

int64_t DeliveryResult::Problems() const {
    return DamageCount(findings) + DamageCount(options.findings) + sales.Problems() + inventory.Problems();
}

bool DeliveryResult::Unreadable() const {
    return unreadable() || options.unreadable() || sales.unreadable() || inventory.unreadable();
}

int DeliveryResult::Status() const {
    if (Unreadable()) return kCheckUnreadable;
    return Problems() > 0 ? kCheckDamaged : kCheckClean;
}

std::vector<const Finding*> DeliveryResult::AllFindings() const {
    std::vector<const Finding*> all;
    for (const std::vector<Finding>* list :
         {&findings, &options.findings, &sales.findings, &inventory.findings}) {
        for (const Finding& finding : *list) all.push_back(&finding);
    }
    return all;
}

int64_t CheckResult::Problems() const {
    int64_t problems = DamageCount(history);
    for (const DeliveryResult& delivery : deliveries) problems += delivery.Problems();
    return problems;
}

int64_t CheckResult::Warnings() const {
    int64_t warnings = 0;
    auto count = [&](const Finding& finding) {
        warnings += finding.severity() == Severity::kWarning ? 1 : 0;
    };
    for (const Finding& finding : history) count(finding);
    for (const DeliveryResult& delivery : deliveries) {
        for (const Finding* finding : delivery.AllFindings()) count(*finding);
    }
    return warnings;
}

int CheckResult::Status() const {
    for (const DeliveryResult& delivery : deliveries) {
        if (delivery.Unreadable()) return kCheckUnreadable;
    }
    return Problems() > 0 ? kCheckDamaged : kCheckClean;
}

namespace {

// An open file, closed on every way out.
struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File OpenForReading(const fs::path& path) { return File(fopen(path.string().c_str(), "rb")); }

// The entry of `folder` named `name` as Windows matches names, ignoring the case of
// ASCII letters (a transfer may lower-case them): its path as it is spelt on the disk,
// the exact spelling first. `name` itself where none matches.
fs::path Entry(const fs::path& folder, const std::string& name) {
    auto fold = [](std::string text) {
        for (char& c : text) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return text;
    };
    fs::path found = folder / name;
    std::error_code error;
#ifndef _WIN32
    // The module's own spelling: no listing needed. (Windows finds a name in any case,
    // so there the listing gives the spelling on the disk.)
    if (fs::exists(found, error)) return found;
#endif
    const std::string wanted = fold(name);
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        if (fold(it->path().filename().string()) == wanted) return it->path();
    }
    return found;
}

// The files of a delivery: directly in its folder or in the folder's VELMORA folder.
struct Layout {
    fs::path folder;
    fs::path exports;    // where SALES.TXT and INVENTORY.TXT are looked for
    std::string prefix;  // their names' part below the folder
};

Layout FindLayout(const fs::path& folder) {
    std::error_code error;
    const fs::path below = Entry(folder, exportfile::kDirectory);
    if (fs::is_directory(below, error)) {
        return {folder, below, below.filename().string() + "/"};
    }
    return {folder, folder, ""};
}

// Finds an export file; false when it is not there.
bool Locate(const Layout& layout, const char* leaf, ExportFileResult* file, fs::path* path) {
    *path = Entry(layout.exports, leaf);
    file->name = layout.prefix + path->filename().string();
    std::error_code error;
    const fs::file_status status = fs::status(*path, error);
    if (!fs::exists(status)) return false;
    file->present = true;
    if (!fs::is_regular_file(status)) MarkUnreadable(&file->findings, "not a file");
    return true;
}

// Opens a located file; null (with the reason) when it cannot be opened.
File OpenExport(const fs::path& path, ExportFileResult* file) {
    if (file->unreadable()) return nullptr;
    File opened = OpenForReading(path);
    if (!opened) MarkUnreadable(&file->findings, std::string("cannot be opened: ") + strerror(errno));
    return opened;
}

// The folder's Velmora.dat. The module reads the record from the file's start and
// accepts a longer file, so only a shorter one is damage.
void ReadOptions(const fs::path& folder, OptionsResult* options) {
    const fs::path path = Entry(folder, kOptionsFileName);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) return;
    options->present = true;
    if (!fs::is_regular_file(status)) {
        MarkUnreadable(&options->findings, "not a file");
        return;
    }
    File file = OpenForReading(path);
    if (!file) {
        MarkUnreadable(&options->findings, std::string("cannot be opened: ") + strerror(errno));
        return;
    }
    ReportOptions record{};
    const size_t read = fread(&record, 1, sizeof(record), file.get());
    options->bytes = fs::file_size(path, error);
    if (error) options->bytes = read;
    options->complete = read == sizeof(record);
    const int64_t bytes = static_cast<int64_t>(options->bytes);
    const int64_t size = static_cast<int64_t>(sizeof(ReportOptions));
    if (!options->complete) {
        options->findings.push_back(Make(findingfields::optionsShort{.bytes = bytes, .size = size}));
        return;
    }
    if (bytes > size)
        options->findings.push_back(Make(findingfields::optionsLonger{.bytes = bytes, .size = size}));
    options->eanOnly = record.EanOnly;
    options->salesLineCounter = record.SalesLineCounter;
    options->inventoryLineCounter = record.InventoryLineCounter;
    options->jbaNumber.assign(record.JbaNumber, static_cast<size_t>(JbaNumberLength(record)));
}

// The last number of a file against its counter in Velmora.dat.
void CompareCounter(const OptionsResult& options, int32_t counter, const char* counterName,
                    ExportFileResult* file) {
    if (!file->present || file->unreadable() || !options.present || options.unreadable()) return;
    if (!options.complete) {
        file->findings.push_back(Make(findingfields::counterUnknown{.counter = counterName}));
        return;
    }
    if (!file->lastNumber) {
        file->findings.push_back(
            Make(findingfields::counterNoLines{.counter = counterName, .value = counter}));
    } else if (*file->lastNumber != counter) {
        file->findings.push_back(Make(findingfields::counterDiffers{
            .last = *file->lastNumber, .counter = counterName, .value = counter}));
    }
}

// Gives a list of findings its delivery and file.
void Place(int delivery, const std::string& file, std::vector<Finding>* findings) {
    for (Finding& finding : *findings) {
        finding.delivery = delivery;
        finding.file = file;
    }
}

}  // namespace

namespace {

// The check of a delivery, with the numbers that continue the shop's deliveries before
// for each file where they are known.
DeliveryResult CheckDeliveryAfter(int index, const std::string& folder, std::optional<int64_t> salesFirst,
                                  std::optional<int64_t> inventoryFirst) {
    DeliveryResult delivery;
    delivery.index = index;
    delivery.folder = folder;
    auto unreadable = [&](std::string reason) {
        MarkUnreadable(&delivery.findings, std::move(reason), index);
        return delivery;
    };
    std::error_code error;
    const fs::path path(folder);
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) return unreadable("no such folder");
    if (!fs::is_directory(status)) return unreadable("not a folder");
    delivery.folderFound = true;
    const Layout layout = FindLayout(path);
    fs::path salesPath;
    fs::path inventoryPath;
    const bool hasSales = Locate(layout, exportfile::kSalesLeafName, &delivery.sales, &salesPath);
    const bool hasInventory =
        Locate(layout, exportfile::kInventoryLeafName, &delivery.inventory, &inventoryPath);
    if (!hasSales && !hasInventory) {
        return unreadable("neither SALES.TXT nor INVENTORY.TXT, in the folder or in its VELMORA folder");
    }
    ReadOptions(path, &delivery.options);
    if (!hasSales) delivery.findings.push_back(Make(findingfields::noSales{}));
    if (!hasInventory) delivery.findings.push_back(Make(findingfields::noInventory{}));
    FileContext context;
    if (delivery.options.complete) {
        context.eanOnly = delivery.options.eanOnly != 0;
        context.jbaNumber = delivery.options.jbaNumber;
    }
    FileContext salesContext = context;
    salesContext.firstNumber = salesFirst;
    if (hasSales) {
        if (File in = OpenExport(salesPath, &delivery.sales))
            CheckSalesFile(in.get(), salesContext, &delivery.sales);
    }
    if (hasInventory) {
        if (File in = OpenExport(inventoryPath, &delivery.inventory)) {
            FileContext inventoryContext = context;
            inventoryContext.firstNumber = inventoryFirst;
            if (delivery.sales.jbaNumber && !delivery.sales.unreadable())
                inventoryContext.otherJbaNumber = *delivery.sales.jbaNumber;
            CheckInventoryFile(in.get(), inventoryContext, &delivery.inventory);
        }
    }
    // A sales file whose first line only the inventory file's JBA number can read is
    // read again with it.
    if (delivery.sales.firstReadingOpen && delivery.inventory.jbaNumber && !delivery.inventory.unreadable()) {
        if (File in = OpenForReading(salesPath)) {
            ExportFileResult again;
            again.present = true;
            again.name = delivery.sales.name;
            salesContext.otherJbaNumber = *delivery.inventory.jbaNumber;
            CheckSalesFile(in.get(), salesContext, &again);
            delivery.sales = std::move(again);
        }
    }
    CompareCounter(delivery.options, delivery.options.salesLineCounter, "SalesLineCounter", &delivery.sales);
    CompareCounter(delivery.options, delivery.options.inventoryLineCounter, "InventoryLineCounter",
                   &delivery.inventory);
    // Both files of one run carry the shop's one JBA number.
    if (delivery.sales.jbaNumber && delivery.inventory.jbaNumber && !delivery.sales.unreadable() &&
        !delivery.inventory.unreadable() && *delivery.sales.jbaNumber != *delivery.inventory.jbaNumber) {
        delivery.findings.push_back(
            Make(findingfields::jbaFiles{.salesJbaNumber = *delivery.sales.jbaNumber,
                                         .inventoryJbaNumber = *delivery.inventory.jbaNumber}));
    }
    Place(index, "", &delivery.findings);
    Place(index, kOptionsFileName, &delivery.options.findings);
    Place(index, delivery.sales.name, &delivery.sales.findings);
    Place(index, delivery.inventory.name, &delivery.inventory.findings);
    return delivery;
}

}  // namespace

DeliveryResult CheckDelivery(int index, const std::string& folder) {
    return CheckDeliveryAfter(index, folder, std::nullopt, std::nullopt);
}

// A file whose first line the delivery alone could not read is read again with the
// number that continues the deliveries before it (the highest last number of that
// file before), where that is another reading of it.
void ReadOpenFirstLines(CheckResult* result) {
    std::vector<DeliveryResult>& deliveries = result->deliveries;
    std::optional<int64_t> salesTop;
    std::optional<int64_t> inventoryTop;
    auto next = [](const std::optional<int64_t>& top) {
        return top ? std::optional<int64_t>(*top + 1) : std::nullopt;
    };
    for (DeliveryResult& delivery : deliveries) {
        if (delivery.unreadable()) continue;
        const bool salesOpen =
            delivery.sales.firstReadingOpen && salesTop && delivery.sales.firstNumber != next(salesTop);
        const bool inventoryOpen = delivery.inventory.firstReadingOpen && inventoryTop &&
                                   delivery.inventory.firstNumber != next(inventoryTop);
        if (salesOpen || inventoryOpen) {
            DeliveryResult again =
                CheckDeliveryAfter(delivery.index, delivery.folder, next(salesTop), next(inventoryTop));
            if (!again.unreadable() &&
                again.sales.firstNumber == (salesOpen ? next(salesTop) : delivery.sales.firstNumber) &&
                again.inventory.firstNumber ==
                    (inventoryOpen ? next(inventoryTop) : delivery.inventory.firstNumber)) {
                delivery = std::move(again);
            }
        }
        for (auto [file, top] :
             {std::pair{&delivery.sales, &salesTop}, std::pair{&delivery.inventory, &inventoryTop}}) {
            if (file->unreadable() || !file->lastNumber) continue;
            if (!*top || *file->lastNumber > **top) *top = file->lastNumber;
        }
    }
}

int ExportFilesIn(const std::string& folder) {
    const Layout layout = FindLayout(fs::path(folder));
    std::error_code error;
    int files = 0;
    for (const char* leaf : {exportfile::kSalesLeafName, exportfile::kInventoryLeafName})
        files += fs::exists(Entry(layout.exports, leaf), error) ? 1 : 0;
    return files;
}

void DropWhatWasJudged(CheckResult* result) {
    for (DeliveryResult& delivery : result->deliveries) {
        for (ExportFileResult* file : {&delivery.sales, &delivery.inventory}) {
            std::vector<DocumentPlace>().swap(file->documents);
            std::vector<std::pair<int64_t, int64_t>>().swap(file->runs);
            std::map<std::string, EanTotal>().swap(file->byEan);
        }
    }
}

}  // namespace exportcheck
