#!/bin/sh
# Checks the layout of the sources and the shell scripts (scripts/lint.sh), builds
# everything and runs every test: velmora-check's and velmora-desk's natively (the
# desk's on SQLite and on a throwaway PostgreSQL cluster), the rest under Wine.
# Installs what is missing first. Without arguments (as CI runs it) it then builds the
# release twice and checks that the two packages are identical and that the released
# DLL passes its checks (scripts/release.sh --verify); arguments go to the Wine tests'
# ctest and leave that out.
# Stops its own Wine server when it ends.
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
say "test: setting up and building; then velmora-check's tests, the Wine tests and the release check"
sh scripts/setup.sh
stop_wine_server_at_exit build
# The habits first: the layout of every C/C++ file and shellcheck over every script.
sh scripts/lint.sh
# velmora-check, built and tested natively (no Wine).
cmake --build build-native
ctest --test-dir build-native --output-on-failure -j8
# velmora-desk, natively, on SQLite and on a throwaway PostgreSQL cluster of its own;
# its build takes in the page's unit tests and its check in headless Chromium.
sh scripts/desk-test.sh
cmake --build --preset mingw
say_before_new_wine_prefix build test
build/wine-run.sh --init
ctest --preset mingw "$@"
if [ $# -eq 0 ]; then
  sh scripts/release.sh --verify
fi
