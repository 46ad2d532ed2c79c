#!/bin/sh
# Builds and runs the benchmark of the two export writers (see the README's "Speed").
# Installs what is missing first. Arguments go to velmora_bench: [--repeat PAIRS] [LINES...].
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake --build --preset mingw --target velmora_bench >/dev/null
exec sh bench/run.sh build "$@"
