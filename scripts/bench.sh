#!/bin/sh
# Builds and runs the benchmark of the two export writers (see the README's command table;
# the figures measured so far are in docs/measurements.md).
# Installs what is missing first. Arguments go to velmora_bench: [--repeat PAIRS] [LINES...].
# Stops its own Wine server when it ends.
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
say "bench: setting up and building velmora_bench"
sh scripts/setup.sh
stop_wine_server_at_exit build
cmake --build --preset mingw --target velmora_bench >&2
sh bench/run.sh build "$@"
