#!/bin/sh
# Runs velmora_bench in a memory-backed folder when the machine has one, so that the
# figures measure the writers rather than the disk's write-back of some 400 MB of
# export files, and removes those files afterwards.
# The bench runs on one processor when taskset is there (VELMORA_BENCH_CPU, the last
# one unless set; empty: no pinning), so that its thread does not move between cores.
#   bench/run.sh BUILD_DIR [velmora_bench arguments]
set -eu
build=$(cd "$1" && pwd)
shift
work=/dev/shm/velmora-bench.$$
mkdir -p "$work" 2>/dev/null || work="$build/bin/bench-run.$$"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cd "$work"
# Wine's server starts first, unpinned: it serves the bench from a processor of its own.
"$build/wine-run.sh" --init
machine="$(nproc) processors, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
cpu=${VELMORA_BENCH_CPU-$(($(nproc) - 1))}
pin=""
if [ -n "$cpu" ] && command -v taskset >/dev/null; then
  pin="taskset -c $cpu"
  echo "bench: pinned to processor $cpu of $machine; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
else
  echo "bench: not pinned, $machine; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
fi
# shellcheck disable=SC2086
$pin "$build/wine-run.sh" "$build/bin/velmora_bench.exe" "$@"
echo "bench: load after: $(cut -d' ' -f1-3 /proc/loadavg)"
