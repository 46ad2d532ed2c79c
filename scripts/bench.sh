#!/bin/sh
# Builds and runs the benchmark of the two export writers (see the README's command table;
# the figures measured so far are in docs/measurements.md).
# Installs what is missing first. Arguments go to velmora_bench: [--repeat PAIRS] [LINES...].
# With --instructions first, counts each writer's instructions under valgrind's callgrind
# instead (bench/instructions.sh: [--repeat PAIRS] [LINES]).
# Stops its own Wine server when it ends.
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
say "bench: setting up and building velmora_bench"
sh scripts/setup.sh
stop_wine_server_at_exit build
cmake --build --preset mingw --target velmora_bench >&2
if [ "${1:-}" = --instructions ]; then
  shift
  sh bench/instructions.sh build "$@"
else
  sh bench/run.sh build "$@"
fi
