// velmora-check on every core: a shop's deliveries, or a whole tree of shops, each
// delivery read on its own on one of up to `jobs` threads, each shop then judged in
// the order of its deliveries (history_check.h) once its last delivery is read. The
// deliveries are taken in order, so that only the shops at work hold their documents;
// a judged shop keeps its report and drops the rest. The result is the same for every
// number of jobs.
//
// A tree: each folder directly under its root is a shop, each folder in a shop's
// folder one delivery; both are taken in the byte order of their names, so that
// deliveries named by date (2026-09, 2026-10) are taken in the order sent.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/check/delivery_check.h"
#include "tools/check/history_check.h"

namespace exportcheck {

// How far a check has come, read by a thread that shows it while the check runs.
struct CheckProgress {
    int64_t shops = 0;  // in all
    int64_t files = 0;  // export files in all
    std::atomic<int64_t> shopsDone{0};
    std::atomic<int64_t> filesDone{0};
    std::atomic<int64_t> linesDone{0};
};

// What a tree keeps of a shop once its report is written.
struct ShopSummary {
    int status = kCheckClean;
    int64_t problems = 0;
    int64_t warnings = 0;
};

// One shop of a tree: the name of its folder below the root, and its check (emptied
// once the shop's report is written, its summary kept).
struct ShopResult {
    std::string name;
    CheckResult check;  // where the shop has no delivery: the shop's folder as one that cannot be read
    bool noDeliveries = false;
    ShopSummary summary;

    int64_t Lines() const;  // the data lines of all its export files
    // The shop's first damage (what cannot be read included) in report order; null
    // when there is none.
    const Finding* FirstDamage() const;
};

// The check of a tree of shops.
struct TreeResult {
    std::string root;
    std::vector<ShopResult> shops;

    // From the shops' summaries.
    int Status() const;  // the worst of the shops'
    int64_t Problems() const;
    int64_t Warnings() const;
    int64_t ShopsWithStatus(int status) const;
};

// The number of threads for `jobs`: 0 is one per core.
unsigned JobsFor(unsigned jobs);

// Checks the folders as deliveries in the order given, reading them on up to `jobs`
// threads (0: one per core); the result is the same for every number of jobs.
CheckResult CheckDeliveries(const std::vector<std::string>& folders, const Acceptance& acceptance = {},
                            unsigned jobs = 1);

// Checks the tree below `root` on up to `jobs` threads, handing each shop to `judged`
// once it is judged, one at a time and in the order of the shops' names; the shop
// then keeps only its summary. False, with `error`, where the root cannot be listed
// or holds no shop's folder (then no shop is handed over).
bool CheckShops(const std::string& root, const Acceptance& acceptance, unsigned jobs, CheckProgress* progress,
                const std::function<void(const ShopResult&)>& judged, TreeResult* result, std::string* error);

}  // namespace exportcheck
