// velmora-check [--format text|json|csv] [--json] [--accept FILE] [--jobs N]
// (FOLDER... | --shops ROOT): checks the export files of one delivery, of a shop's
// deliveries given in the order they were sent, or of a tree of shops.
#include <string>
#include <vector>

#include "tools/check/check_command.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return exportcheck::RunCheckCommand(arguments, stdout, stderr);
}
