// velmora-check's two reports of one check: text for a person, JSON for an import
// pipeline (its keys are listed in the README).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/check/delivery_check.h"

namespace exportcheck {

// The report as UTF-8 text.
void PrintText(const CheckResult& result, FILE* out);
// The same findings as one JSON object.
void PrintJson(const CheckResult& result, FILE* out);

// The whole command: velmora-check [--json] FOLDER...; returns the exit status. Usage
// errors go to err.
int RunCheckCommand(const std::vector<std::string>& arguments, FILE* out, FILE* err);

}  // namespace exportcheck
