// velmora-check's command line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace exportcheck {

// The whole command: velmora-check [--format text|json|csv] [--json] [--accept FILE]
// [--jobs N] (FOLDER... | --shops ROOT); returns the exit status. Usage errors go to
// err, and so does the progress of a long check where err is a terminal.
int RunCheckCommand(const std::vector<std::string>& arguments, FILE* out, FILE* err);

}  // namespace exportcheck
