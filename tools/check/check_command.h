// velmora-check's command line: the arguments parsed into one struct (or a usage
// error), then the check run and its report written; every way it ends maps to one of
// the statuses of exit_status.h.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/check/check_report.h"

namespace exportcheck {

// What a command line asks for.
struct CheckCommand {
    enum class Action { kCheck, kHelp, kVersion };
    Action action = Action::kCheck;
    const ReportFormat* format = nullptr;  // a row of kReportFormats; text where none is given
    std::vector<std::string> folders;      // the deliveries in the order sent
    std::string shops;                     // a tree's root, where `tree`
    bool tree = false;
    unsigned jobs = 0;                     // 0: one per core
    std::vector<std::string> acceptFiles;  // read when the check runs
    bool languageGiven = false;            // else the system's language decides
    Language language = Language::kEnglish;
};

// Parses the arguments; false with the usage error's message (without the usage text).
bool ParseCheckCommand(const std::vector<std::string>& arguments, CheckCommand* command, std::string* error);

// Runs a parsed command: the report to `out`, messages (and the progress of a long
// check where `err` is a terminal) to `err`; returns the exit status.
int RunParsedCommand(const CheckCommand& command, FILE* out, FILE* err);

// The whole command: velmora-check [--format text|json|csv] [--json] [--accept FILE]
// [--jobs N] [--lang pl|en] (FOLDER... | --shops ROOT); returns the exit status.
int RunCheckCommand(const std::vector<std::string>& arguments, FILE* out, FILE* err);

// The language of the system's user interface, from the environment (LC_ALL,
// LC_MESSAGES, LANG) or, on Windows, the user's UI language: Polish where it is Polish.
Language SystemLanguage();

}  // namespace exportcheck
