// velmora-check's command line (see check_command.h).
#include "tools/check/check_command.h"

#include <cerrno>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "tools/check/check_command.h"

namespace exportcheck {

namespace {

// Goes to `out` for --help and to `err` after a command line that does not parse. The option
// names, the exit status numbers and the upper limit of --jobs are spelled out here by hand, so a
// change to the parser's tables or to the status constants has to be repeated in this text.
constexpr char kUsage[] =
    "usage: velmora-check [--format text|json|csv] [--accept FILE] [--jobs N] [--lang pl|en] FOLDER...\n"
    "       velmora-check [--format text|json|csv] [--accept FILE] [--jobs N] [--lang pl|en] --shops ROOT\n"
    "       velmora-check --help | --version\n"
    "  one folder: checks its export files; several: a shop's deliveries in the order sent\n"
    "  --shops ROOT: each folder in ROOT is a shop, each folder in a shop one delivery,\n"
    "    taken in the order of their names\n"
    "  --format FORMAT (or --format=FORMAT; --json is --format json): the report\n"
    "  --jobs N: folders read at the same time (default: one per core)\n"
    "  --lang pl|en: the language of the text report (default: the system's)\n"
    "  --accept FILE: gaps and re-sent documents that the shop announced, one a line:\n"
    "    JBA gap SALES.TXT|INVENTORY.TXT FIRST LAST\n"
    "    JBA resent YYYYMMDD DOCUMENT\n"
    "exit status: 0 undamaged, 1 damaged, 3 a delivery cannot be read, 4 a wrong command\n"
    "  line, 5 the report could not be written\n";

#ifndef VELMORA_CHECK_VERSION
// Has to be a string literal when the build defines it, because --version joins it to the
// neighbouring literals at compile time.
#define VELMORA_CHECK_VERSION "unknown"
#endif

// The options that take a value, and what the value is.
struct ValueOption {
    // Compared with the whole argument, so the leading dashes belong to the name.
    const char* name;
    const char* value;  // for the message when it is missing
};
constexpr ValueOption kValueOptions[] = {
    {"--format", "text, json or csv"},
    {"--accept", "an acceptance file"},
    {"--jobs", "a number from 1 to 4096"},
    {"--shops", "the root folder of the shops"},
    {"--lang", "pl or en"},
};

// Progress is shown only once a check has run this long.
constexpr auto kQuietTime = std::chrono::seconds(2);
// Also how often the quiet time is tested: the first line appears at the first step that ends two
// seconds or more after the start, about the eighth.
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
    // The thread starts in the body, when all members already exist. Without a terminal it is
    // never started, and the destructor recognises that by a thread that is not joinable.
    // `progress` is kept as a pointer and must outlive this object.
    ProgressLine(FILE* err, const CheckProgress* progress) : err_(err), progress_(progress) {
        if (IsTerminal(err)) thread_ = std::thread([this] { Show(); });
    }
    ~ProgressLine() {
        if (!thread_.joinable()) return;
        {
            // The flag changes under the mutex so that Show cannot test it, find it false and then
            // miss the notification before it sleeps.
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        // Show uses the members and `err_` until it returns, so they may not go away before the
        // join. After it nothing more is printed, and the caller can write to the same stream
        // without mixing lines.
        thread_.join();
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

  private:
    void Show() {
        const auto start = std::chrono::steady_clock::now();
        bool shown = false;
        std::unique_lock<std::mutex> lock(mutex_);
        // A timeout with `done_` still false gives false and runs the body; a set flag ends the
        // loop at once, even if it was set before the wait began. The destructor therefore does
        // not sit out the rest of a step.
        while (!wake_.wait_for(lock, kProgressStep, [this] { return done_; })) {
            const auto now = std::chrono::steady_clock::now();
            if (now - start < kQuietTime) continue;
            Print(std::chrono::duration<double>(now - start).count());
            shown = true;
        }
        // A last print shows the final counts, and the newline leaves the line standing for
        // whatever is written next. A short check has shown nothing and gets no empty line either.
        if (shown) {
            Print(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            fputc('\n', err_);
            fflush(err_);
        }
    }
    // Called once at least kQuietTime has passed, so `seconds` is never near zero in the division.
    // For example, 30000000 lines in 4 seconds show as 7.50 million lines/s.
    void Print(double seconds) const {
        const double lines = static_cast<double>(progress_->linesDone.load());
        fprintf(err_, "\rvelmora-check: shops %lld of %lld, files %lld of %lld, %.2f million lines/s ",
                static_cast<long long>(progress_->shopsDone.load()), static_cast<long long>(progress_->shops),
                static_cast<long long>(progress_->filesDone.load()), static_cast<long long>(progress_->files),
                lines / seconds / 1e6);
        // The text ends without a newline, so a buffered stream could hold it back without this
        // flush.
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
    // Four digits at most keep the value at 9999 or below, so the sum cannot overflow. Leading
    // zeros count as digits: "0008" gives 8, "00008" is refused. Signs and spaces fail in the
    // loop, and `*jobs` is left alone on failure.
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

// The order matters: the parser takes row 0 as the default and row 1 for --json. In each row the
// first function prints a check of given folders, the second makes the report that --shops fills
// shop by shop.
const ReportFormat kReportFormats[3] = {
    {"text", PrintText, TextTreeReport},
    {"json", PrintJson, JsonTreeReport},
    {"csv", PrintCsv, CsvTreeReport},
};

// Works from left to right and stops at the first error, with `*error` set and `*command` possibly
// half filled. A later --jobs, --format or --lang replaces an earlier one, --accept collects its
// files, and a second --shops is refused.
bool ParseCheckCommand(const std::vector<std::string>& arguments, CheckCommand* command, std::string* error) {
    *command = CheckCommand();
    command->format = &kReportFormats[0];
    bool options = true;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // A copy, because the --name=VALUE form is cut down to its name below while messages about
        // unknown options quote the argument as it was typed.
        std::string argument = arguments[i];
        // A lone "-" and an empty argument count as folders, as does everything after "--", which
        // lets a folder's name begin with a dash.
        if (!options || argument.size() < 2 || argument[0] != '-') {
            command->folders.push_back(argument);
            continue;
        }
        if (argument == "--") {
            options = false;
            continue;
        }
        // Returns before the checks at the end, so help needs no folder, and mistakes further
        // right go unnoticed. An error further left is still reported first.
        if (argument == "--help" || argument == "-h") {
            command->action = CheckCommand::Action::kHelp;
            return true;
        }
        if (argument == "--version") {
            command->action = CheckCommand::Action::kVersion;
            return true;
        }
        if (argument == "--json") {
            command->format = &kReportFormats[1];
            continue;
        }
        // --name VALUE or --name=VALUE.
        std::string value;
        bool inline_value = false;
        // The first equals sign splits, so "--accept=a=b" names the file "a=b". An argument with a
        // single dash stays whole. "--json=x" becomes "--json" here, which is not in the table,
        // and so ends as an unknown option.
        if (const size_t equals = argument.find('=');
            equals != std::string::npos && argument.rfind("--", 0) == 0) {
            value = argument.substr(equals + 1);
            argument.resize(equals);
            inline_value = true;
        }
        const ValueOption* option = nullptr;
        for (const ValueOption& row : kValueOptions) {
            if (argument == row.name) option = &row;
        }
        if (option == nullptr) {
            *error = "unknown option " + arguments[i];
            return false;
        }
        if (!inline_value) {
            if (i + 1 == arguments.size()) {
                *error = argument + " needs a value: " + option->value;
                return false;
            }
            // The next argument is taken whatever it looks like: "--accept --json" reads a file
            // named "--json". Moving `i` on keeps the value from being parsed again as a folder or
            // an option.
            value = arguments[++i];
        }
        // Catches both "--format=" and an empty argument after the name.
        if (value.empty()) {
            *error = argument + " needs a value: " + option->value;
            return false;
        }
        if (argument == "--jobs") {
            if (!ReadJobs(value, &command->jobs)) {
                *error = "--jobs " + value + ": not a number from 1 to 4096";
                return false;
            }
        } else if (argument == "--shops") {
            if (command->tree) {
                *error = "--shops is given twice";
                return false;
            }
            command->tree = true;
            command->shops = value;
        } else if (argument == "--accept") {
            command->acceptFiles.push_back(value);
        } else if (argument == "--lang") {
            if (value != "pl" && value != "en") {
                *error = "--lang " + value + ": not pl or en";
                return false;
            }
            command->languageGiven = true;
            command->language = value == "pl" ? Language::kPolish : Language::kEnglish;
        } else {
            // What remains here is --format, the one name in kValueOptions without a branch above.
            // A new row there needs its own branch before this one, or its value would be looked
            // up as a format.
            const ReportFormat* format = nullptr;
            for (const ReportFormat& row : kReportFormats) {
                if (value == row.name) format = &row;
            }
            if (format == nullptr) {
                *error = "unknown format " + value;
                return false;
            }
            command->format = format;
        }
    }
    // Tested after the loop because folders may stand before or after --shops.
    if (command->tree && !command->folders.empty()) {
        *error = "--shops takes no folders besides its ROOT";
        return false;
    }
    if (!command->tree && command->folders.empty()) {
        *error = "no folder given";
        return false;
    }
    return true;
}

namespace {

// How a run ends, before its status.
enum class Ending {
    kChecked,       // the check's own status
    kWrongCommand,  // a wrong command line
    kNotWritten,    // the report could not be written
};

// The one place that maps an ending to the exit status.
int ExitStatus(Ending ending, int checkStatus) {
    switch (ending) {
        case Ending::kWrongCommand:
            return kCheckUsage;
        case Ending::kNotWritten:
            return kCheckNotWritten;
        default:
            return checkStatus;
    }
}

// The end of a run that wrote to `out`: its last bytes flushed and every write
// checked (the error flag stays set after any that failed).
int Finish(FILE* out, FILE* err, int checkStatus) {
    // The flush comes before the error flag is read: on a full disk, for instance, small writes
    // can succeed into the buffer and fail only here. A failed write outweighs the result, so a
    // damaged delivery with a cut-off report ends as kCheckNotWritten.
    const bool flushed = fflush(out) == 0;
    if (flushed && ferror(out) == 0) return ExitStatus(Ending::kChecked, checkStatus);
    fprintf(err, "velmora-check: the report could not be written in full: %s\n", strerror(errno));
    fflush(err);
    return ExitStatus(Ending::kNotWritten, checkStatus);
}

// The usage text follows errors in the command line itself; for an acceptance file that cannot be
// read, the message stands alone.
int UsageError(FILE* err, const std::string& message, bool withUsage) {
    fprintf(err, "velmora-check: %s\n%s", message.c_str(), withUsage ? kUsage : "");
    return ExitStatus(Ending::kWrongCommand, 0);
}

}  // namespace

Language SystemLanguage() {
#ifdef _WIN32
    // Polish as the Windows display language decides at once; any other language leaves the choice
    // to the environment variables below.
    if (PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_POLISH) return Language::kPolish;
#endif
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(name);
        // An unset or empty variable passes the choice on. The first one with a value decides even
        // if it is not Polish: LC_ALL=C with LANG=pl_PL.UTF-8 gives English.
        if (value == nullptr || *value == '\0') continue;
        return strncmp(value, "pl", 2) == 0 ? Language::kPolish : Language::kEnglish;
    }
    return Language::kEnglish;
}

int RunParsedCommand(const CheckCommand& command, FILE* out, FILE* err) {
    if (command.action == CheckCommand::Action::kHelp) {
        fputs(kUsage, out);
        return Finish(out, err, kCheckClean);
    }
    if (command.action == CheckCommand::Action::kVersion) {
        fputs("velmora-check " VELMORA_CHECK_VERSION "\n", out);
        return Finish(out, err, kCheckClean);
    }
    Acceptance acceptance;
    // All files add to one Acceptance, and they are read before any delivery, so a bad one ends
    // the run before the check starts and before anything is written to `out`.
    for (const std::string& file : command.acceptFiles) {
        std::string error;
        if (!ReadAcceptance(file, &acceptance, &error)) return UsageError(err, "--accept " + error, false);
    }
    ReportContext context;
    context.language = command.languageGiven ? command.language : SystemLanguage();
#ifdef _WIN32
    // On the console in its code page; into a file or a pipe as UTF-8, like JSON and CSV.
    context.consoleCodePage = IsTerminal(out);
#endif
    if (!command.tree) {
        const CheckResult result = CheckDeliveries(command.folders, acceptance, command.jobs);
        command.format->check(result, out, context);
        return Finish(out, err, result.Status());
    }
    // Declared outside the block below because the progress thread reads it until `line` is
    // destroyed.
    CheckProgress progress;
    TreeResult result;
    std::string error;
    // Begun with the first shop, so that a root that cannot be listed writes no report.
    std::unique_ptr<TreeReport> report;
    bool listed = false;
    {
        // The block ends the progress line before anything below writes to `err`.
        const ProgressLine line(err, &progress);
        listed = CheckShops(
            command.shops, acceptance, command.jobs, &progress,
            [&](const ShopResult& shop) {
                // Stays null if no shop is handed over, and then the End call below is skipped.
                if (!report) report = command.format->tree(command.shops, out, context);
                report->Shop(shop);
            },
            &result, &error);
    }
    if (!listed) {
        fprintf(err, "velmora-check: --shops %s\n", error.c_str());
        // The unreadable status passes through as the check's own status, since nothing went wrong
        // with writing.
        return ExitStatus(Ending::kChecked, kCheckUnreadable);
    }
    // End has to run before Finish, whose flush and error check then cover what End wrote too.
    if (report && !report->End(result)) {
        fputs("velmora-check: a part of the report kept in a temporary file cannot be read back\n", err);
        return ExitStatus(Ending::kNotWritten, result.Status());
    }
    return Finish(out, err, result.Status());
}

int RunCheckCommand(const std::vector<std::string>& arguments, FILE* out, FILE* err) {
    CheckCommand command;
    std::string error;
    if (!ParseCheckCommand(arguments, &command, &error)) return UsageError(err, error, true);
    return RunParsedCommand(command, out, err);
}

}  // namespace exportcheck
