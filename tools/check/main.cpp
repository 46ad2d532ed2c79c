// velmora-check [--json] FOLDER...: checks the export files of one delivery, or of a
// shop's deliveries given in the order they were sent (see docs/velmora-check.md).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/check/check_report.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return exportcheck::RunCheckCommand(arguments, stdout, stderr);
}
