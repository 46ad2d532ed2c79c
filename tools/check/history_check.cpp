// The findings across the deliveries (see history_check.h) and the acceptance file.
#include "tools/check/history_check.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "contracts/export_columns.h"
#include "tools/check/export_check.h"
#include "tools/check/host_text.h"

namespace exportcheck {

namespace {

// The JBA number of a delivery: that of its lines, in the files that are compared.
std::optional<std::string> JbaOf(const DeliveryResult& delivery) {
    if (delivery.unreadable()) return std::nullopt;
    if (delivery.sales.jbaNumber && !delivery.sales.unreadable()) return delivery.sales.jbaNumber;
    if (delivery.inventory.unreadable()) return std::nullopt;
    return delivery.inventory.jbaNumber;
}

// A finding across the deliveries, of one file's kind or of none.
Finding Across(Finding finding, const char* leaf) { return At(std::move(finding), 0, leaf); }

// The accepted gap that covers these missing numbers, if the shop announced one.
const Acceptance::Gap* AcceptedGap(const Acceptance& acceptance, const std::optional<std::string>& jba,
                                   const char* leaf, int64_t first, int64_t last) {
    if (!jba) return nullptr;
    for (const Acceptance::Gap& gap : acceptance.gaps) {
        if (gap.jbaNumber == *jba && gap.file == leaf && gap.first <= first && last <= gap.last) return &gap;
    }
    return nullptr;
}

// A file of a delivery whose numbers can be compared with the others.
struct Numbered {
    DeliveryResult* delivery;
    ExportFileResult* file;
};

// Pairs of deliveries (earlier, later in the order given) whose numbers go back, with
// what each file shows.
using OutOfOrder = std::map<std::pair<int, int>, std::vector<std::string>>;

// The numbers of one file continue from delivery to delivery. Taken in the order of
// their numbers, a file's first number follows the highest number of those before it:
// above it the numbers between are missing, at or below it the numbers that earlier
// files hold are used twice.
void CheckContinuation(CheckResult* result, ExportFileResult DeliveryResult::*member, const char* leaf,
                       const Acceptance& acceptance, OutOfOrder* outOfOrder) {
    std::vector<Numbered> numbered;
    for (DeliveryResult& delivery : result->deliveries) {
        ExportFileResult& file = delivery.*member;
        if (delivery.unreadable() || !file.present) continue;
        if (file.unreadable()) {
            // Said with the file, among its delivery's findings.
            if (result->deliveries.size() > 1) {
                file.findings.push_back(At(Make(findingfields::leftOut{}), delivery.index, file.name));
            }
            continue;
        }
        if (file.firstNumber) numbered.push_back({&delivery, &file});
    }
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
        const Numbered& now = numbered[i];
        const int64_t first = *now.file->firstNumber;
        if (i == 0) {
            const std::string confirm =
                std::string(numbered.size() == 1 ? "this file alone cannot confirm"
                                                 : "these deliveries cannot confirm") +
                (first == 1 ? " (0: a first run, or the options file was zeroed)" : "");
            ExportFileResult& file = *now.file;
            file.findings.insert(
                file.findings.begin(),
                At(Make(findingfields::firstNumber{.first = first, .counter = first - 1, .confirm = confirm}),
                   now.delivery->index, file.name));
            continue;
        }
        // The highest number before, and the file that holds it.
        size_t highest = 0;
        for (size_t j = 1; j < i; ++j) {
            if (*numbered[j].file->lastNumber > *numbered[highest].file->lastNumber) highest = j;
        }
        const Numbered& before = numbered[highest];
        const int64_t top = *before.file->lastNumber;
        if (first == top + 1) continue;
        if (first > top + 1) {
            Finding gap = Across(Make(findingfields::gap{.later = now.delivery->index,
                                                         .laterFirst = first,
                                                         .earlier = before.delivery->index,
                                                         .earlierLast = top,
                                                         .missingFirst = top + 1,
                                                         .missingLast = first - 1}),
                                 leaf);
            if (const Acceptance::Gap* accepted =
                    AcceptedGap(acceptance, JbaOf(*now.delivery), leaf, top + 1, first - 1)) {
                gap = Across(Make(findingfields::accepted{.code = "gap",
                                                          .what = Sentence(gap, result->folders),
                                                          .acceptance = accepted->source}),
                             leaf);
            }
            result->history.push_back(gap);
            continue;
        }
        // The numbers of this file that earlier files hold: its runs' overlaps with theirs.
        std::vector<std::pair<int64_t, int64_t>> overlaps;
        const Numbered* holder = nullptr;
        int64_t lowest = INT64_MAX;
        for (const auto& [from, to] : now.file->runs) {
            for (size_t j = 0; j < i; ++j) {
                for (const auto& [earlierFrom, earlierTo] : numbered[j].file->runs) {
                    const int64_t a = std::max(from, earlierFrom);
                    const int64_t b = std::min(to, earlierTo);
                    if (a > b) continue;
                    if (a < lowest) {
                        lowest = a;
                        holder = &numbered[j];
                    }
                    overlaps.push_back({a, b});
                }
            }
        }
        if (holder == nullptr) continue;
        std::sort(overlaps.begin(), overlaps.end());
        std::vector<std::pair<int64_t, int64_t>> merged;
        for (const auto& range : overlaps) {
            if (!merged.empty() && range.first <= merged.back().second + 1) {
                merged.back().second = std::max(merged.back().second, range.second);
            } else {
                merged.push_back(range);
            }
        }
        int64_t repeated = 0;
        std::string numbers;
        for (const auto& [a, b] : merged) {
            repeated += b - a + 1;
            numbers += (numbers.empty() ? "" : ", ") + NumberText(a) + (a == b ? "" : " to " + NumberText(b));
        }
        result->history.push_back(Across(Make(findingfields::repeat{.later = now.delivery->index,
                                                                    .laterFirst = first,
                                                                    .earlier = holder->delivery->index,
                                                                    .earlierLast = *holder->file->lastNumber,
                                                                    .repeatedFirst = merged.front().first,
                                                                    .repeatedLast = merged.back().second,
                                                                    .repeated = repeated,
                                                                    .numbers = numbers}),
                                         leaf));
    }
}

// One finding for each pair of deliveries given in the wrong order.
void ReportOutOfOrder(const OutOfOrder& outOfOrder, CheckResult* result) {
    for (const auto& [pair, files] : outOfOrder) {
        std::string what;
        for (const std::string& file : files) what += (what.empty() ? "" : "; ") + file;
        result->history.push_back(Across(
            Make(findingfields::outOfOrder{.later = pair.second, .earlier = pair.first, .numbers = what}),
            ""));
    }
}

// A document sent again: where it was first and where again.
struct ResentDocument {
    const DocumentPlace* earlier;
    const DocumentPlace* later;
    std::vector<const DocumentPlace*> laterRuns{};  // the later file's further runs of its lines
};

bool IsAccepted(const Acceptance& acceptance, const DocumentPlace& document, std::string* source) {
    for (const Acceptance::Resent& resent : acceptance.resent) {
        if (resent.jbaNumber == document.jbaNumber && resent.date == document.date &&
            resent.document == document.number) {
            *source = resent.source;
            return true;
        }
    }
    return false;
}

// Sales documents (date and number, within one JBA number) that a later delivery
// sends again: one finding per pair of deliveries. Returns the pairs.
std::map<std::pair<int, int>, bool> CheckResent(CheckResult* result, const Acceptance& acceptance) {
    // A document sent again has its date in the sales period of both deliveries: only
    // the documents dated where another delivery's period lies are looked at.
    std::vector<const DeliveryResult*> dated;
    for (const DeliveryResult& delivery : result->deliveries) {
        if (!delivery.sales.unreadable() && delivery.sales.firstDate) dated.push_back(&delivery);
    }
    std::unordered_map<std::string, std::pair<int, const DocumentPlace*>> seen;
    std::map<std::pair<int, int>, std::vector<ResentDocument>> pairs;
    std::unordered_map<std::string, size_t> listedAt;  // a document's place in its pair's list
    std::string key;
    std::vector<std::pair<const std::string*, const std::string*>> others;  // periods that overlap
    for (const DeliveryResult* delivery : dated) {
        const ExportFileResult& sales = delivery->sales;
        others.clear();
        for (const DeliveryResult* other : dated) {
            const ExportFileResult& periods = other->sales;
            if (other == delivery || *periods.lastDate < *sales.firstDate ||
                *sales.lastDate < *periods.firstDate)
                continue;
            others.push_back({&*periods.firstDate, &*periods.lastDate});
        }
        if (others.empty()) continue;
        for (const DocumentPlace& document : sales.documents) {
            const bool shared = std::any_of(others.begin(), others.end(), [&](const auto& period) {
                return *period.first <= document.date && document.date <= *period.second;
            });
            if (!shared) continue;
            key.assign(document.jbaNumber)
                .append(1, '\n')
                .append(document.date)
                .append(1, '/')
                .append(document.number);
            const auto [it, added] = seen.try_emplace(key, delivery->index, &document);
            if (added || it->second.first == delivery->index) continue;
            // A document whose lines come in more than one run of the later file is one
            // document sent again.
            std::vector<ResentDocument>& documents = pairs[{it->second.first, delivery->index}];
            const auto [listed, first] = listedAt.try_emplace(
                key + '\n' + std::to_string(it->second.first) + '\n' + std::to_string(delivery->index),
                documents.size());
            if (first) {
                documents.push_back({it->second.second, &document});
            } else {
                documents[listed->second].laterRuns.push_back(&document);
            }
        }
    }
    std::map<std::pair<int, int>, bool> found;
    for (const auto& [pair, documents] : pairs) {
        found[pair] = true;
        // One finding per document, so that a report gives each its own record.
        for (const ResentDocument& document : documents) {
            const DocumentPlace& earlier = *document.earlier;
            const DocumentPlace& later = *document.later;
            const Finding resent =
                Across(Make(findingfields::resent{.earlier = pair.first,
                                                  .later = pair.second,
                                                  .jbaNumber = later.jbaNumber,
                                                  .date = later.date,
                                                  .document = later.number,
                                                  .earlierFirstLine = earlier.firstLine,
                                                  .earlierLastLine = earlier.lastLine,
                                                  .earlierFirstNumber = earlier.firstNumber,
                                                  .earlierLastNumber = earlier.lastNumber,
                                                  .laterFirstLine = later.firstLine,
                                                  .laterLastLine = later.lastLine,
                                                  .laterFirstNumber = later.firstNumber,
                                                  .laterLastNumber = later.lastNumber}),
                       exportfile::kSalesLeafName);
            std::string source;
            if (!IsAccepted(acceptance, later, &source)) {
                result->history.push_back(resent);
                continue;
            }
            result->history.push_back(Across(
                Make(findingfields::accepted{
                    .code = "resent", .what = Sentence(resent, result->folders), .acceptance = source}),
                exportfile::kSalesLeafName));
        }
    }
    return found;
}

// Sales periods (first to last document date) that overlap, where no document is sent
// again between them (those are named already).
void CheckPeriods(const std::map<std::pair<int, int>, bool>& resent, CheckResult* result) {
    const std::vector<DeliveryResult>& deliveries = result->deliveries;
    for (size_t j = 0; j < deliveries.size(); ++j) {
        const ExportFileResult& later = deliveries[j].sales;
        if (!later.firstDate || later.unreadable()) continue;
        for (size_t i = 0; i < j; ++i) {
            const ExportFileResult& earlier = deliveries[i].sales;
            if (!earlier.firstDate || earlier.unreadable()) continue;
            if (*later.firstDate > *earlier.lastDate || *earlier.firstDate > *later.lastDate) continue;
            if (resent.count({deliveries[i].index, deliveries[j].index}) != 0) continue;
            result->history.push_back(
                Across(Make(findingfields::periodOverlap{.earlier = deliveries[i].index,
                                                         .earlierFirstDate = *earlier.firstDate,
                                                         .earlierLastDate = *earlier.lastDate,
                                                         .later = deliveries[j].index,
                                                         .laterFirstDate = *later.firstDate,
                                                         .laterLastDate = *later.lastDate}),
                       exportfile::kSalesLeafName));
        }
    }
}

// The inventory date moves on from delivery to delivery (a pair given out of order is
// named as such already).
void CheckInventoryDates(const OutOfOrder& outOfOrder, CheckResult* result) {
    const DeliveryResult* before = nullptr;
    for (const DeliveryResult& delivery : result->deliveries) {
        if (!delivery.inventory.firstDate || delivery.inventory.unreadable()) continue;
        if (before != nullptr) {
            const std::string& was = *before->inventory.firstDate;
            const std::string& is = *delivery.inventory.firstDate;
            if (is <= was && outOfOrder.count({before->index, delivery.index}) == 0) {
                result->history.push_back(Across(Make(findingfields::inventoryDate{.later = delivery.index,
                                                                                   .laterDate = is,
                                                                                   .earlier = before->index,
                                                                                   .earlierDate = was}),
                                                 exportfile::kInventoryLeafName));
            }
        }
        before = &delivery;
    }
}

// A JBA number that changes from one delivery to the next: another shop's files.
void CheckJbaNumbers(CheckResult* result) {
    const DeliveryResult* before = nullptr;
    for (const DeliveryResult& delivery : result->deliveries) {
        if (!JbaOf(delivery)) continue;
        if (before != nullptr && *JbaOf(*before) != *JbaOf(delivery)) {
            result->history.push_back(
                Across(Make(findingfields::jbaNumber{.earlier = before->index,
                                                     .earlierJbaNumber = *JbaOf(*before),
                                                     .later = delivery.index,
                                                     .laterJbaNumber = *JbaOf(delivery)}),
                       ""));
        }
        before = &delivery;
    }
}

// The deliveries without Velmora.dat, said once.
void NoteMissingOptions(CheckResult* result) {
    std::vector<const DeliveryResult*> without;
    for (const DeliveryResult& delivery : result->deliveries) {
        if (!delivery.unreadable() && !delivery.options.present) without.push_back(&delivery);
    }
    if (without.empty()) return;
    std::string names = without.size() == 1 ? "delivery " : "deliveries ";
    for (size_t i = 0; i < without.size(); ++i) {
        names += (i == 0 ? "" : ", ") + std::to_string(without[i]->index) + " (" + without[i]->folder + ")";
    }
    Finding note = Make(findingfields::noOptions{.deliveries = names});
    if (result->deliveries.size() == 1) {
        DeliveryResult& only = result->deliveries.front();
        only.findings.insert(only.findings.begin(), At(note, only.index, ""));
        return;
    }
    result->history.push_back(Across(note, ""));
}

}  // namespace

void CheckHistory(CheckResult* result, const Acceptance& acceptance) {
    NoteMissingOptions(result);
    OutOfOrder outOfOrder;
    CheckContinuation(result, &DeliveryResult::sales, exportfile::kSalesLeafName, acceptance, &outOfOrder);
    CheckContinuation(result, &DeliveryResult::inventory, exportfile::kInventoryLeafName, acceptance,
                      &outOfOrder);
    ReportOutOfOrder(outOfOrder, result);
    const std::map<std::pair<int, int>, bool> resent = CheckResent(result, acceptance);
    CheckPeriods(resent, result);
    CheckInventoryDates(outOfOrder, result);
    CheckJbaNumbers(result);
}

namespace {

// The words of an acceptance line: separated by blanks, up to a word that begins with
// '#' (a comment); a word in double quotes may hold blanks, and "" is the empty one
// (a shop without a JBA number). False where a quote is not closed.
bool AcceptanceWords(const std::string& text, std::vector<std::string>* words) {
    for (size_t at = 0; at < text.size();) {
        if (text[at] == ' ' || text[at] == '\t') {
            ++at;
            continue;
        }
        if (text[at] == '#') break;
        if (text[at] == '"') {
            const size_t close = text.find('"', at + 1);
            if (close == std::string::npos) return false;
            words->push_back(text.substr(at + 1, close - at - 1));
            at = close + 1;
            continue;
        }
        const size_t end = std::min(text.find_first_of(" \t", at), text.size());
        words->push_back(text.substr(at, end - at));
        at = end;
    }
    return true;
}

}  // namespace

namespace fs = std::filesystem;

void JudgeDeliveries(CheckResult* result, const Acceptance& acceptance) {
    // A folder given twice is read once: the later one is named as the same folder.
    std::vector<DeliveryResult>& deliveries = result->deliveries;
    for (size_t i = 0; i < deliveries.size(); ++i) {
        if (!deliveries[i].folderFound) continue;
        for (size_t j = 0; j < i; ++j) {
            const DeliveryResult& other = deliveries[j];
            std::error_code error;
            if (other.unreadable() ||
                !fs::equivalent(fs::path(deliveries[i].folder), fs::path(other.folder), error))
                continue;
            DeliveryResult twice;
            twice.index = deliveries[i].index;
            twice.folder = deliveries[i].folder;
            MarkUnreadable(&twice.findings,
                           "the same folder as " + DeliveryName(other.index, {}) + " (" + other.folder +
                               "): a folder is given twice",
                           twice.index);
            deliveries[i] = std::move(twice);
            break;
        }
    }
    ReadOpenFirstLines(result);
    CheckHistory(result, acceptance);
}

bool ReadAcceptance(const std::string& path, Acceptance* acceptance, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot be opened";
        return false;
    }
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::vector<std::string> words;
        const bool read = AcceptanceWords(text, &words);
        if (read && words.empty()) continue;
        const std::string source = path + ":" + std::to_string(number);
        const auto number10 = [](const std::string& word) { return AllDigits(word) && word.size() <= 10; };
        if (read && words.size() == 5 && words[1] == "gap" &&
            (words[2] == exportfile::kSalesLeafName || words[2] == exportfile::kInventoryLeafName) &&
            number10(words[3]) && number10(words[4])) {
            acceptance->gaps.push_back(
                {words[0], words[2], std::stoll(words[3]), std::stoll(words[4]), source});
            continue;
        }
        if (read && words.size() == 4 && words[1] == "resent" && IsDate(words[2]) && AllDigits(words[3])) {
            acceptance->resent.push_back({words[0], words[2], words[3], source});
            continue;
        }
        *error = source +
                 ": not \"JBA gap SALES.TXT|INVENTORY.TXT FIRST LAST\" nor \"JBA resent YYYYMMDD DOCUMENT\"";
        return false;
    }
    return true;
}

}  // namespace exportcheck
