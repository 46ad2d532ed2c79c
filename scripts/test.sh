#!/bin/sh
# Builds everything and runs every test: velmora-check's natively, the rest under Wine.
# Installs what is missing first.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
# velmora-check, built and tested natively (no Wine).
cmake --build build-native
ctest --test-dir build-native --output-on-failure -j8
cmake --build --preset mingw
build/wine-run.sh --init
ctest --preset mingw "$@"
