// velmora-desk's command line (see desk_command.h).
#include "tools/desk/desk_command.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "tools/check/history_check.h"
#include "tools/desk/desk_status.h"
#include "tools/desk/load.h"
#include "tools/desk/reports.h"
#include "tools/desk/schema.h"
#ifdef VELMORA_DESK_PAGE
#include "tools/desk/page_command.h"
#endif

namespace desk {

namespace {

constexpr char kUsage[] =
    "usage: velmora-desk load ROOT [--db URL] [--accept FILE] [--jobs N]\n"
    "       velmora-desk status [--month YYYY-MM] [--db URL]\n"
    "       velmora-desk export sales|inventory|findings|deliveries|status [--format csv|json] [--db URL]\n"
    "       velmora-desk page --out DIR [--db URL]\n"
    "  --db URL  an SQLite file (default: desk.sqlite here) or postgresql://...\n";

// Returns the status as well as printing, so that a caller can refuse a command line in one return
// statement.
int Usage(FILE* err, const std::string& why) {
    fprintf(err, "velmora-desk: %s\n%s", why.c_str(), kUsage);
    return kDeskUsage;
}

bool IsMonth(const std::string& text) {
    // The length is tested first, so the indexes after it exist. The month is compared as text,
    // which works for two digits: "2024-00" and "2024-13" fail, "2024-12" passes. The casts are
    // there because isdigit is undefined for negative characters.
    return text.size() == 7 && text[4] == '-' && std::isdigit(static_cast<unsigned char>(text[0])) &&
           std::isdigit(static_cast<unsigned char>(text[1])) &&
           std::isdigit(static_cast<unsigned char>(text[2])) &&
           std::isdigit(static_cast<unsigned char>(text[3])) &&
           std::isdigit(static_cast<unsigned char>(text[5])) &&
           std::isdigit(static_cast<unsigned char>(text[6])) && text.substr(5) >= "01" &&
           text.substr(5) <= "12";
}

// The command itself; what it wrote to `out` is checked by the caller.
int RunCommand(const std::vector<std::string>& arguments, FILE* out, FILE* err) {
    if (arguments.empty()) return Usage(err, "no command");
    const std::string command = arguments[0];
    // Recognised only in the command's place; "load --help" is refused as an option that load does
    // not take.
    if (command == "--help" || command == "-h") {
        fputs(kUsage, out);
        return kDeskClean;
    }
    // The options each command takes (all with a value), and its plain arguments.
    static const std::map<std::string, std::vector<std::string>> kOptions = {
        {"load", {"--db", "--accept", "--jobs"}},
        {"status", {"--db", "--month"}},
        {"export", {"--db", "--format"}},
        {"page", {"--db", "--out"}},
    };
    auto known = kOptions.find(command);
    if (known == kOptions.end()) return Usage(err, "unknown command \"" + command + "\"");
    std::map<std::string, std::string> options;
    std::vector<std::string> plain;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Options and plain arguments may come in any order. The name must match whole, so
        // "--db=x" is refused. The value is taken as it stands, even if it begins with "--", and a
        // repeated option keeps its last value.
        if (argument.rfind("--", 0) == 0) {
            bool takes = false;
            for (const std::string& option : known->second) takes = takes || option == argument;
            if (!takes) return Usage(err, command + " takes no option " + argument);
            if (i + 1 >= arguments.size()) return Usage(err, argument + " needs a value");
            options[argument] = arguments[++i];
        } else {
            plain.push_back(argument);
        }
    }
    // Settled outside the try block because the handler below names it in its message.
    const std::string url = options.count("--db") != 0 ? options["--db"] : "desk.sqlite";
    try {
        if (command == "load") {
            if (plain.size() != 1) return Usage(err, "load takes one ROOT");
            LoadOptions load;
            load.root = plain[0];
            // An acceptance file that does not read is a wrong command line, as it is
            // to velmora-check: refused before any desk is opened.
            if (options.count("--accept") != 0) {
                std::string error;
                if (!exportcheck::ReadAcceptance(options["--accept"], &load.accepted, &error))
                    return Usage(err, error);
            }
            if (options.count("--jobs") != 0) {
                char* end = nullptr;
                const long jobs = std::strtol(options["--jobs"].c_str(), &end, 10);
                // "8x" leaves `end` at the x and is refused. A number too large for a long comes
                // back as the largest long and fails the upper bound.
                if (*end != '\0' || jobs < 0 || jobs > 256) return Usage(err, "--jobs takes 0 to 256");
                load.jobs = static_cast<unsigned>(jobs);
            }
            // A root that is not there leaves no empty desk behind.
            std::error_code missing;
            // The overload with an error code reports a missing path as false where the other one
            // could throw, which the handler for DatabaseError would not catch.
            if (!std::filesystem::is_directory(load.root, missing)) {
                fprintf(err, "velmora-desk: %s: not a folder\n", load.root.c_str());
                return kDeskUnreadable;
            }
            // Opened for writing, and only after the whole command line has been checked, so a
            // refused command does not touch the database.
            std::unique_ptr<Database> db = OpenDesk(url, true);
            return Load(*db, load, out, err);
        }
        if (command == "status") {
            if (!plain.empty()) return Usage(err, "status takes no argument");
            if (options.count("--month") != 0 && !IsMonth(options["--month"]))
                return Usage(err, "--month takes YYYY-MM");
            std::unique_ptr<Database> db = OpenDesk(url, false);
            // Without --month the lookup yields an empty text, and PrintStatus receives that in
            // place of a month.
            PrintStatus(*db, options["--month"], out);
            return kDeskClean;
        }
        if (command == "export") {
            // The plain argument is checked before the format and before opening, so a misspelt
            // name is reported as a wrong command line and not as a database error.
            if (plain.size() != 1 || !IsExport(plain[0]))
                return Usage(err, "export takes one of sales, inventory, findings, deliveries, status");
            const std::string format = options.count("--format") != 0 ? options["--format"] : "csv";
            if (format != "csv" && format != "json") return Usage(err, "--format takes csv or json");
            std::unique_ptr<Database> db = OpenDesk(url, false);
            Export(*db, plain[0], format == "json", out);
            return kDeskClean;
        }
#ifdef VELMORA_DESK_PAGE
        // The option table lists "page" in every build, while this branch exists only with
        // VELMORA_DESK_PAGE. Without it the command passes the lookup and ends at the last return
        // of the block, which says that it is not built in.
        if (command == "page") {
            if (!plain.empty() || options.count("--out") == 0) return Usage(err, "page takes --out DIR");
            std::unique_ptr<Database> db = OpenDesk(url, false);
            return WritePageFile(*db, options["--out"], out, err);
        }
#endif
        return Usage(err, "the command \"" + command + "\" is not built into this velmora-desk");
    } catch (const DatabaseError& error) {
        // Reached from opening as well as from a command already under way, so part of the output
        // may have been written by then.
        fprintf(err, "velmora-desk: %s: %s\n", url.c_str(), error.what());
        return kDeskDatabaseError;
    }
}

}  // namespace

int RunDeskCommand(const std::vector<std::string>& arguments, FILE* out, FILE* err) {
    const int status = RunCommand(arguments, out, err);
    // Its last bytes flushed and every write checked (the error flag stays set after
    // any that failed): an export, a status or a message cut short is no success. A
    // database error or a wrong command line keeps its own status.
    if (status == kDeskDatabaseError || status == kDeskUsage) return status;
    // The flush comes first, since buffered bytes can fail only when they are written out. A
    // failure here replaces the command's other statuses: a load that ended as kDeskDamaged with
    // its lines cut short returns kDeskNotWritten.
    if (fflush(out) == 0 && ferror(out) == 0) return status;
    fprintf(err, "velmora-desk: the output could not be written in full: %s\n", strerror(errno));
    fflush(err);
    return kDeskNotWritten;
}

}  // namespace desk
