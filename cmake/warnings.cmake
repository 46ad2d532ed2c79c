# The warning list of every program of the project: the module, the simulated host,
# the tools, the tests, the bench, and velmora-check built natively on its own.
# Warnings are errors.
set(VELMORA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror)
