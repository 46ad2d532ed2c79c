// velmora-check: checks the export files of one delivery, of a shop's deliveries given
// in the order they were sent, or of a tree of shops (see docs/velmora-check.md).
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "tools/check/check_command.h"

int main(int argc, char** argv) {
#ifdef _WIN32
    // The reports choose their own line ends: no CR put in before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#else
    // A reader that goes away is a write that fails, reported as such, not a signal.
    signal(SIGPIPE, SIG_IGN);
#endif
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return exportcheck::RunCheckCommand(arguments, stdout, stderr);
}
