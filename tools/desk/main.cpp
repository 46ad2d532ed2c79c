// velmora-desk: the receiving party's import desk (see desk_command.h).
#include <string>
#include <vector>

#include "tools/desk/desk_command.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return desk::RunDeskCommand(arguments, stdout, stderr);
}
