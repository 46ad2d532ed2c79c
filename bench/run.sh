#!/bin/sh
# Runs velmora_bench in a memory-backed folder when the machine has one, so that the
# figures measure the writers rather than the disk's write-back of some 400 MB of
# export files, and removes those files afterwards.
#   bench/run.sh BUILD_DIR [velmora_bench arguments]
set -eu
build=$(cd "$1" && pwd)
shift
work=/dev/shm/velmora-bench.$$
mkdir -p "$work" 2>/dev/null || work="$build/bin/bench-run.$$"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/wine-run.sh" "$build/bin/velmora_bench.exe" "$@"
