#!/bin/sh
# Builds everything and runs every test under Wine. Installs what is missing first.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
cmake --build --preset mingw
build/wine-run.sh --init
ctest --preset mingw "$@"
