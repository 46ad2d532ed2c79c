// velmora-check's command line (see check_report.h).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/check/check_report.h"

namespace exportcheck {

namespace {

constexpr char kUsage[] =
    "usage: velmora-check [--format text|json|csv] [--json] [--accept FILE] FOLDER...\n"
    "  one folder: checks its export files; several: a shop's deliveries in the order sent\n"
    "  --accept FILE: gaps and re-sent documents that the shop announced, one a line:\n"
    "    JBA gap SALES.TXT|INVENTORY.TXT FIRST LAST\n"
    "    JBA resent YYYYMMDD DOCUMENT\n";

enum class Format { kText, kJson, kCsv };

}  // namespace

int RunCheckCommand(const std::vector<std::string>& arguments, FILE* out, FILE* err) {
    Format format = Format::kText;
    bool options = true;
    std::vector<std::string> folders;
    Acceptance acceptance;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (options && argument == "--") {
            options = false;
        } else if (options && argument == "--json") {
            format = Format::kJson;
        } else if (options && (argument == "--format" || argument == "--accept")) {
            if (i + 1 == arguments.size()) {
                fprintf(err, "velmora-check: %s needs a value\n%s", argument.c_str(), kUsage);
                return kCheckUnreadable;
            }
            const std::string& value = arguments[++i];
            if (argument == "--accept") {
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
    if (folders.empty()) {
        fputs(kUsage, err);
        return kCheckUnreadable;
    }
    const CheckResult result = CheckDeliveries(folders, acceptance);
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
