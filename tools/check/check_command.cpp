// velmora-check's command line (see check_command.h).
#include "tools/check/check_command.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "tools/check/check_report.h"

namespace exportcheck {

namespace {

constexpr char kUsage[] =
    "usage: velmora-check [--format text|json|csv] [--json] [--accept FILE] [--jobs N] FOLDER...\n"
    "       velmora-check [--format text|json|csv] [--json] [--accept FILE] [--jobs N] --shops ROOT\n"
    "  one folder: checks its export files; several: a shop's deliveries in the order sent\n"
    "  --shops ROOT: each folder in ROOT is a shop, each folder in a shop one delivery,\n"
    "    taken in the order of their names\n"
    "  --jobs N: folders read at the same time (default: one per core)\n"
    "  --accept FILE: gaps and re-sent documents that the shop announced, one a line:\n"
    "    JBA gap SALES.TXT|INVENTORY.TXT FIRST LAST\n"
    "    JBA resent YYYYMMDD DOCUMENT\n";

enum class Format { kText, kJson, kCsv };

// Progress is shown only once a check has run this long.
constexpr auto kQuietTime = std::chrono::seconds(2);
constexpr auto kProgressStep = std::chrono::milliseconds(250);

bool IsTerminal(FILE* file) {
#ifdef _WIN32
    return _isatty(_fileno(file)) != 0;
#else
    return isatty(fileno(file)) != 0;
#endif
}

// The progress of a check on a terminal, on one line rewritten in place: shops and
// files done of all, and lines per second. Nothing where `err` is not a terminal or
// the check ends within kQuietTime.
class ProgressLine {
  public:
    ProgressLine(FILE* err, const CheckProgress* progress) : err_(err), progress_(progress) {
        if (IsTerminal(err)) thread_ = std::thread([this] { Show(); });
    }
    ~ProgressLine() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

  private:
    void Show() {
        const auto start = std::chrono::steady_clock::now();
        bool shown = false;
        std::unique_lock<std::mutex> lock(mutex_);
        while (!wake_.wait_for(lock, kProgressStep, [this] { return done_; })) {
            const auto now = std::chrono::steady_clock::now();
            if (now - start < kQuietTime) continue;
            Print(std::chrono::duration<double>(now - start).count());
            shown = true;
        }
        if (shown) {
            Print(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            fputc('\n', err_);
            fflush(err_);
        }
    }
    void Print(double seconds) const {
        const double lines = static_cast<double>(progress_->linesDone.load());
        fprintf(err_, "\rvelmora-check: shops %lld of %lld, files %lld of %lld, %.2f million lines/s ",
                static_cast<long long>(progress_->shopsDone.load()), static_cast<long long>(progress_->shops),
                static_cast<long long>(progress_->filesDone.load()), static_cast<long long>(progress_->files),
                lines / seconds / 1e6);
        fflush(err_);
    }

    FILE* err_;
    const CheckProgress* progress_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

// A number of jobs: 1 to 4096.
bool ReadJobs(const std::string& text, unsigned* jobs) {
    if (text.empty() || text.size() > 4) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value < 1 || value > 4096) return false;
    *jobs = value;
    return true;
}

}  // namespace

int RunCheckCommand(const std::vector<std::string>& arguments, FILE* out, FILE* err) {
    Format format = Format::kText;
    bool options = true;
    std::vector<std::string> folders;
    std::string shops;
    bool tree = false;
    unsigned jobs = 0;
    Acceptance acceptance;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (options && argument == "--") {
            options = false;
        } else if (options && argument == "--json") {
            format = Format::kJson;
        } else if (options && (argument == "--format" || argument == "--accept" || argument == "--jobs" ||
                               argument == "--shops")) {
            if (i + 1 == arguments.size()) {
                fprintf(err, "velmora-check: %s needs a value\n%s", argument.c_str(), kUsage);
                return kCheckUnreadable;
            }
            const std::string& value = arguments[++i];
            if (argument == "--jobs") {
                if (!ReadJobs(value, &jobs)) {
                    fprintf(err, "velmora-check: --jobs %s: not a number from 1 to 4096\n%s", value.c_str(),
                            kUsage);
                    return kCheckUnreadable;
                }
            } else if (argument == "--shops") {
                if (tree) {
                    fprintf(err, "velmora-check: --shops is given twice\n%s", kUsage);
                    return kCheckUnreadable;
                }
                tree = true;
                shops = value;
            } else if (argument == "--accept") {
                std::string error;
                if (!ReadAcceptance(value, &acceptance, &error)) {
                    fprintf(err, "velmora-check: --accept %s\n", error.c_str());
                    return kCheckUnreadable;
                }
            } else if (value == "text" || value == "json" || value == "csv") {
                format = value == "text" ? Format::kText : value == "json" ? Format::kJson : Format::kCsv;
            } else {
                fprintf(err, "velmora-check: unknown format %s\n%s", value.c_str(), kUsage);
                return kCheckUnreadable;
            }
        } else if (options && (argument == "--help" || argument == "-h")) {
            fputs(kUsage, out);
            return kCheckClean;
        } else if (options && argument.size() > 1 && argument[0] == '-') {
            fprintf(err, "velmora-check: unknown option %s\n%s", argument.c_str(), kUsage);
            return kCheckUnreadable;
        } else {
            folders.push_back(argument);
        }
    }
    if (tree && !folders.empty()) {
        fprintf(err, "velmora-check: --shops takes no folders besides its ROOT\n%s", kUsage);
        return kCheckUnreadable;
    }
    if (tree) {
        CheckProgress progress;
        TreeResult result;
        std::string error;
        bool listed = false;
        {
            const ProgressLine line(err, &progress);
            listed = CheckShops(shops, acceptance, jobs, &progress, &result, &error);
        }
        if (!listed) {
            fprintf(err, "velmora-check: --shops %s\n", error.c_str());
            return kCheckUnreadable;
        }
        switch (format) {
            case Format::kJson:
                PrintTreeJson(result, out);
                break;
            case Format::kCsv:
                PrintTreeCsv(result, out);
                break;
            default:
                PrintTreeText(result, out);
                break;
        }
        return result.Status();
    }
    if (folders.empty()) {
        fputs(kUsage, err);
        return kCheckUnreadable;
    }
    const CheckResult result = CheckDeliveries(folders, acceptance, jobs);
    switch (format) {
        case Format::kJson:
            PrintJson(result, out);
            break;
        case Format::kCsv:
            PrintCsv(result, out);
            break;
        default:
            PrintText(result, out);
            break;
    }
    return result.Status();
}

}  // namespace exportcheck
