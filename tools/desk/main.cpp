// velmora-desk: the receiving party's import desk (see desk_command.h).
#include <csignal>
#include <string>
#include <vector>

#include "tools/desk/desk_command.h"

int main(int argc, char** argv) {
    // A reader that goes away is a write that fails, reported as such, not a signal.
    signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return desk::RunDeskCommand(arguments, stdout, stderr);
}
