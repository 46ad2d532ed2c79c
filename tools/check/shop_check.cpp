// velmora-check on every core (see shop_check.h).
#include "tools/check/shop_check.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace exportcheck {

namespace fs = std::filesystem;

// Counts from `check`, so call it before CheckShops empties the shop; afterwards the sum is 0.
int64_t ShopResult::Lines() const {
    int64_t lines = 0;
    for (const DeliveryResult& delivery : check.deliveries)
        lines += delivery.sales.dataLines + delivery.inventory.dataLines;
    return lines;
}

// Report order is the deliveries first, then the history across them. The pointer refers into the
// shop's check, so use it before that check is emptied.
const Finding* ShopResult::FirstDamage() const {
    for (const DeliveryResult& delivery : check.deliveries) {
        for (const Finding* finding : delivery.AllFindings()) {
            if (finding->severity() == Severity::kDamage) return finding;
        }
    }
    for (const Finding& finding : check.history) {
        if (finding.severity() == Severity::kDamage) return &finding;
    }
    return nullptr;
}

// Taking the maximum relies on the status codes rising with how bad they are. A shop not yet
// handed over still has its default summary and counts as clean.
int TreeResult::Status() const {
    int status = kCheckClean;
    for (const ShopResult& shop : shops) status = std::max(status, shop.summary.status);
    return status;
}

int64_t TreeResult::Problems() const {
    int64_t problems = 0;
    for (const ShopResult& shop : shops) problems += shop.summary.problems;
    return problems;
}

int64_t TreeResult::Warnings() const {
    int64_t warnings = 0;
    for (const ShopResult& shop : shops) warnings += shop.summary.warnings;
    return warnings;
}

int64_t TreeResult::ShopsWithStatus(int status) const {
    return std::count_if(shops.begin(), shops.end(),
                         [&](const ShopResult& shop) { return shop.summary.status == status; });
}

unsigned JobsFor(unsigned jobs) {
    if (jobs > 0) return jobs;
    // hardware_concurrency() may return 0 where the number of cores is unknown; one thread is then
    // used.
    return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

// Checks the deliveries of every shop (each result's folders are set): one task per
// delivery, handed out in order; the thread that finishes a shop's last delivery
// judges that shop.
void CheckInParallel(std::vector<CheckResult*> shops, const Acceptance& acceptance, unsigned jobs,
                     const std::function<void(size_t shop)>& judged, CheckProgress* progress) {
    struct Task {
        CheckResult* shop;
        size_t index;  // of the shop in `shops`
        size_t delivery;
        std::atomic<size_t>* left;
    };
    // Sized once and not resized, because atomics cannot be moved and the tasks keep pointers to
    // these counters.
    std::vector<std::atomic<size_t>> left(shops.size());
    std::vector<Task> tasks;
    for (size_t s = 0; s < shops.size(); ++s) {
        CheckResult* shop = shops[s];
        // Room for every result is made before a thread starts, so that each task writes to its
        // own element and none is moved meanwhile.
        shop->deliveries.resize(shop->folders.size());
        left[s] = shop->folders.size();
        for (size_t d = 0; d < shop->folders.size(); ++d) tasks.push_back({shop, s, d, &left[s]});
    }
    std::atomic<size_t> next{0};
    auto work = [&]() {
        // fetch_add gives each index to one thread only; a thread stops at the first index past
        // the end.
        for (size_t t = next.fetch_add(1); t < tasks.size(); t = next.fetch_add(1)) {
            const Task& task = tasks[t];
            DeliveryResult& delivery = task.shop->deliveries[task.delivery];
            delivery = CheckDelivery(static_cast<int>(task.delivery) + 1, task.shop->folders[task.delivery]);
            if (progress != nullptr) {
                progress->filesDone +=
                    (delivery.sales.present ? 1 : 0) + (delivery.inventory.present ? 1 : 0);
                progress->linesDone += delivery.sales.dataLines + delivery.inventory.dataLines;
            }
            // fetch_sub returns the count before the subtraction: with three deliveries the
            // threads see 3, 2 and 1, and the one that sees 1 goes on to judge. acq_rel lets that
            // thread see the results the others wrote.
            if (task.left->fetch_sub(1, std::memory_order_acq_rel) != 1) continue;
            JudgeDeliveries(task.shop, acceptance);
            if (judged) {
                // Dropped before the hand-over, since judged() may wait for a lock and a judged
                // shop can wait long for those before it. Without a callback the caller gets the
                // full result.
                DropWhatWasJudged(task.shop);
                judged(task.index);
            }
            if (progress != nullptr) ++progress->shopsDone;
        }
    };
    // No more threads than tasks. The calling thread works too, so the pool starts at 1, and one
    // job starts no thread at all.
    const size_t threads = std::min<size_t>(JobsFor(jobs), tasks.size());
    std::vector<std::thread> pool;
    for (size_t i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
    // The threads use this function's locals by reference, so they must end before it returns.
    for (std::thread& thread : pool) thread.join();
}

// The folders directly in `folder`, in the byte order of their names.
bool FoldersIn(const fs::path& folder, std::vector<std::string>* names, std::error_code* error) {
    fs::directory_iterator it(folder, *error);
    if (*error) return false;
    // After an error the iterator equals the end, so the loop just stops; the check after it tells
    // a failed listing from a finished one.
    for (; it != fs::directory_iterator(); it.increment(*error)) {
        std::error_code ignored;
        // An entry whose type cannot be read is left out, without failing the listing.
        if (it->is_directory(ignored)) names->push_back(it->path().filename().string());
    }
    if (*error) return false;
    std::sort(names->begin(), names->end());
    return true;
}

// A folder's path and a name in it, joined with '/'.
std::string JoinPath(const std::string& folder, const std::string& name) {
    // "tree/" and "a" give "tree/a", not "tree//a".
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + name;
    return folder + "/" + name;
}

// A shop that has no delivery to check: one that cannot be read, named by its folder.
void NoDeliveries(const std::string& folder, const std::string& reason, CheckResult* shop) {
    DeliveryResult delivery;
    delivery.index = 1;
    delivery.folder = folder;
    MarkUnreadable(&delivery.findings, reason, 1);
    shop->folders = {folder};
    shop->deliveries = {std::move(delivery)};
}

}  // namespace

CheckResult CheckDeliveries(const std::vector<std::string>& folders, const Acceptance& acceptance,
                            unsigned jobs) {
    CheckResult result;
    result.folders = folders;
    CheckInParallel({&result}, acceptance, jobs, nullptr, nullptr);
    return result;
}

bool CheckShops(const std::string& root, const Acceptance& acceptance, unsigned jobs, CheckProgress* progress,
                const std::function<void(const ShopResult&)>& judged, TreeResult* result,
                std::string* error) {
    result->root = root;
    std::vector<std::string> names;
    std::error_code listing;
    if (!FoldersIn(fs::path(root), &names, &listing)) {
        *error = root + ": cannot be listed: " + listing.message();
        return false;
    }
    if (names.empty()) {
        *error = root + ": no shop's folder in it";
        return false;
    }
    // Sized before the loop, because pointers to the shops' checks are taken below and must stay
    // valid.
    result->shops.resize(names.size());
    std::vector<CheckResult*> shops;
    // For folders a, b, c where b holds no delivery, `shops` has a and c, and this has 0 and 2.
    std::vector<size_t> shopIndex;  // of each of `shops` in the tree
    for (size_t s = 0; s < names.size(); ++s) {
        ShopResult& shop = result->shops[s];
        shop.name = names[s];
        // Paths are joined with '/' on every build, so that every report names them alike.
        const std::string shopFolder = JoinPath(root, names[s]);
        const fs::path folder(shopFolder);
        std::vector<std::string> deliveries;
        std::error_code shopError;
        if (!FoldersIn(folder, &deliveries, &shopError)) {
            NoDeliveries(shopFolder, "the shop's folder cannot be listed: " + shopError.message(),
                         &shop.check);
        } else if (deliveries.empty()) {
            NoDeliveries(shopFolder, "no delivery folder in the shop's folder", &shop.check);
            shop.noDeliveries = true;
        } else {
            for (const std::string& delivery : deliveries)
                shop.check.folders.push_back(JoinPath(shopFolder, delivery));
            shops.push_back(&shop.check);
            shopIndex.push_back(s);
        }
        if (progress != nullptr) {
            ++progress->shops;
            for (const std::string& path : shop.check.folders) progress->files += ExportFilesIn(path);
        }
    }
    // Shops without a task are done already: 5 names with 4 shops to check add 1.
    if (progress != nullptr) progress->shopsDone += static_cast<int64_t>(names.size() - shops.size());
    // The shops are handed over in order: one judged early waits for those before it.
    std::mutex mutex;
    std::vector<bool> ready(names.size(), true);
    for (size_t index : shopIndex) ready[index] = false;
    size_t next = 0;
    // Hands over from `next` up to the first shop that is not ready. If shop 2 is judged first,
    // nothing happens; shop 0 then goes alone, and shop 1 takes shop 2 with it.
    auto handOver = [&]() {
        for (; next < ready.size() && ready[next]; ++next) {
            ShopResult& shop = result->shops[next];
            // Taken before the check is emptied below, since the tree's totals come from the
            // summaries.
            shop.summary = {shop.check.Status(), shop.check.Problems(), shop.check.Warnings()};
            if (judged) judged(shop);
            shop.check = CheckResult();
        }
    };
    // Hands over leading shops that have no task. Where no shop has a delivery, this is the only
    // call, as the threads then call nothing back.
    handOver();
    CheckInParallel(
        std::move(shops), acceptance, jobs,
        [&](size_t shop) {
            // Guards `ready`, `next` and the callback, so that shops are handed over one at a
            // time. vector<bool> packs its flags, so even writes to different shops need the lock.
            const std::lock_guard<std::mutex> lock(mutex);
            ready[shopIndex[shop]] = true;
            handOver();
        },
        progress);
    return true;
}

}  // namespace exportcheck
